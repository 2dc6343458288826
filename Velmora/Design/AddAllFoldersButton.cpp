/*
 * Leads a click through two dialogs in turn: a confirmation listing the locations and, after
 * consent, the authorizer's answer. Both use the same member, which also marks that a dialog is
 * up.
 */
#include "Design/AddAllFoldersButton.h"

#include "Design/MessageDialog.h"
#include "Design/SymbolIcon.h"
#include "Store/Localization.h"
#include "Store/StandardLocations.h"

#include <QDir>

namespace velmora::app {

AddAllFoldersButton::AddAllFoldersButton(UserFoldersAuthorizer& authorizer, QWidget* parent)
    : QPushButton(L("Add All Folders"), parent)
    , m_authorizer(authorizer)
{
    setIcon(SymbolIcon::icon(QStringLiteral("folder.badge.plus"), palette().color(QPalette::ButtonText)));
    setToolTip(L("Authorize your whole home folder and all connected drives"));
    connect(this, &QPushButton::clicked, this, &AddAllFoldersButton::confirm);
}

QString AddAllFoldersButton::confirmationMessage(const QString& home, const QStringList& locations)
{
    QStringList lines;
    // The location equal to `home` gets the folder line and others a drive line, so the comparison
    // needs both paths written the same way.
    for (const QString& location : locations)
        lines.append(location == home ? L("• Your home folder (%@)", {location}) : L("• Drive: %@", {location}));
    return L("This adds:") + u'\n' + lines.join(u'\n') + QStringLiteral("\n\n")
        + L("That covers all your files (Desktop, Documents, Downloads, Pictures, …). Quenfold can scan files "
            "anywhere in these folders; every change still needs your OK. System folders, ~/Library, apps and "
            "software projects are never reorganized or cleaned up.");
}

void AddAllFoldersButton::confirm()
{
    // A click while either dialog is up does nothing.
    if (m_dialog)
        return;
    const QString home = QDir::homePath();
    const QString message = confirmationMessage(home, StandardLocations::allUserLocations(home));
    const QString add = L("Add All Folders");
    m_dialog = new MessageDialog(L("Authorize all your folders?"), message,
                                 {{L("Cancel"), QDialogButtonBox::RejectRole}, {add, QDialogButtonBox::AcceptRole}},
                                 window());
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &MessageDialog::answered, this, [this, add](const QString& answer) {
        // Cleared before showResult(), which stores its own dialog here; clearing afterwards would
        // lose that pointer.
        m_dialog = nullptr;
        // The answer is compared with the button's translated text, so button and test share one
        // string. Cancel ends here without a result.
        if (answer == add)
            showResult(m_authorizer.addAllUserFolders());
    });
    // open() returns at once, so the answer arrives through the signal connected above.
    m_dialog->open();
}

void AddAllFoldersButton::showResult(const QString& result)
{
    m_dialog = new MessageDialog(L("Folders"), result, {{L("OK"), QDialogButtonBox::AcceptRole}}, window());
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &MessageDialog::answered, this, [this] { m_dialog = nullptr; });
    m_dialog->open();
}

} // namespace velmora::app
