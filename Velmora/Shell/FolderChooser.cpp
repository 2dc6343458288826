#include "Shell/FolderChooser.h"

#include <QFileDialog>

namespace velmora::app {

QStringList chooseFolders(QWidget* parent, const QString& message, const QString& acceptText)
{
    QFileDialog dialog(parent, message);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Only Qt's own panel lets the user select several folders at once.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::Accept, acceptText);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace velmora::app
