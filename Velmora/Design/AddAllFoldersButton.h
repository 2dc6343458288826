#pragma once

#include <QPushButton>
#include <QStringList>

namespace velmora::app {

class AppModel;
class MessageDialog;

// "Add All Folders": asks for confirmation, listing the home folder and the
// connected drives, then authorises them through the application model and
// shows the model's answer in the alert "Folders".
class AddAllFoldersButton : public QPushButton {
    Q_OBJECT
public:
    explicit AddAllFoldersButton(AppModel& model, QWidget* parent = nullptr);

    // The confirmation's message for these locations (home folder first).
    static QString confirmationMessage(const QString& home, const QStringList& locations);

    // The dialog currently shown (confirmation or result); null when none.
    MessageDialog* dialog() const { return m_dialog; }

private:
    void confirm();
    void showResult(const QString& result);

    AppModel& m_model;
    MessageDialog* m_dialog = nullptr;
};

} // namespace velmora::app
