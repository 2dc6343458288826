#pragma once

#include "Design/UserFoldersAuthorizer.h"

#include <QPushButton>
#include <QStringList>

namespace velmora::app {

class MessageDialog;

// "Add All Folders": asks for confirmation, listing the home folder and the
// connected drives, then authorises them through `authorizer` and
// shows the answer in the alert "Folders".
class AddAllFoldersButton : public QPushButton {
    Q_OBJECT
public:
    explicit AddAllFoldersButton(UserFoldersAuthorizer& authorizer, QWidget* parent = nullptr);

    // The confirmation's message for these locations (home folder first).
    static QString confirmationMessage(const QString& home, const QStringList& locations);

    // The dialog currently shown (confirmation or result); null when none.
    MessageDialog* dialog() const { return m_dialog; }

private:
    void confirm();
    void showResult(const QString& result);

    UserFoldersAuthorizer& m_authorizer;
    MessageDialog* m_dialog = nullptr;
};

} // namespace velmora::app
