#include "Shell/FolderChooser.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>

namespace velmora::app {

void prepareFolderPanel(QFileDialog& dialog, const QString& message, const QString& acceptText)
{
    dialog.setWindowTitle(message);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Only Qt's own panel can be made to select several folders at once: its
    // folder mode selects one, so its list and detail views are widened here.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>(QStringLiteral("listView")))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>(QStringLiteral("treeView")))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dialog.setLabelText(QFileDialog::Accept, acceptText);
    dialog.setDirectory(QDir::homePath());
}

QStringList chooseFolders(QWidget* parent, const QString& message, const QString& acceptText)
{
    QFileDialog dialog(parent);
    prepareFolderPanel(dialog, message, acceptText);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace velmora::app
