#pragma once

#include "Files/MailAccount.h"
#include "Mail/IMAPParser.h"
#include "Mail/MailError.h"
#include "Mail/MailMessage.h"
#include "Mail/MailScanReport.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class DiagnosticsLog;
class IMAPClient;
class PasswordStore;

// The mail engine's entry point for the mail screen: each operation is one
// short IMAP connection for `account`, signed in with the password from the
// password store. Starred messages are never moved or erased, and nothing is
// changed unless the mailbox has a Trash folder.
//
// One instance per user action, used and destroyed on one worker thread:
// an operation returns its result while the connection is still open, and
// the LOGOUT runs when the instance is destroyed (or finish() is called),
// so a slow LOGOUT never delays the result. The operations are virtual only
// so that screenshots and tests can stand in for a server. `stop` is checked before every
// folder, slice and chunk (ToolError::cancelled). Operations throw
// MailError, or ToolError::cancelled.
class MailCleaner {
public:
    static constexpr std::chrono::seconds connectionTimeout{30};
    static constexpr int previewBytes = 300000;
    static constexpr int screenBatchSize = 400;

    struct Progress {
        QString mailbox; // decoded for display
        int done = 0;
        int total = 0;
        bool operator==(const Progress&) const = default;
    };
    using ProgressCallback = std::function<void(const Progress&)>;

    // What a move or an erasure did. `failure` is set when an error or a
    // cancellation stopped it after some messages were already done; the
    // operation throws instead when nothing was done.
    struct Removal {
        int done = 0;
        int skippedFlagged = 0;
        // MailMessage::id() of every message now where it should be: moved
        // or erased, and for a move those that lay in the Trash already.
        QSet<QString> doneIDs;
        std::optional<MailError> failure;
    };

    MailCleaner(MailAccount account, std::shared_ptr<const PasswordStore> passwords, DiagnosticsLog* log,
                int batchSize = screenBatchSize, std::stop_token stop = {});
    virtual ~MailCleaner();
    MailCleaner(const MailCleaner&) = delete;
    MailCleaner& operator=(const MailCleaner&) = delete;

    const MailAccount& account() const { return m_account; }

    // Signs in to the (new) account with `password`, lists its folders and
    // only then stores the password. Nothing is stored when any step fails.
    virtual QList<IMAPParser::Mailbox> verifyAndSave(const QString& password);
    // The account's folders, unfiltered, in the server's order.
    virtual QList<IMAPParser::Mailbox> mailboxes();
    // Headers, flags and sizes of every message in `mailboxes` (raw names),
    // in slices of the batch size; progress before the first slice of each
    // folder and after each slice.
    virtual MailScanReport scan(const QStringList& mailboxes, const ProgressCallback& progress = {});
    // The readable text of one message (at most previewBytes are read).
    // MailError::unsupported when its folder's UIDVALIDITY is no longer the
    // scan's.
    virtual QString preview(const MailMessage& message);
    virtual std::optional<IMAPParser::Mailbox> trashMailbox();
    // A scan of the Trash folder alone; MailError::noTrashFolder without one.
    virtual MailScanReport scanTrash(const ProgressCallback& progress = {});
    // Moves the unflagged messages to the Trash, folder by folder. A folder
    // whose UIDVALIDITY changed since the scan, or whose messages were
    // scanned without one, is refused (MailError::unsupported).
    virtual Removal moveToTrash(const QList<MailMessage>& messages);
    // Erases the unflagged messages, which must all lie in the Trash folder
    // as it was scanned (same UIDVALIDITY, and one known); MailError::
    // unsupported (nothing erased) otherwise.
    virtual Removal deletePermanentlyFromTrash(const QList<MailMessage>& messages);

    // Logs out of the connection the last operation left open. Never throws.
    void finish() noexcept;

protected:
    const std::stop_token& stopToken() const { return m_stop; }

private:
    IMAPClient& connectedClient();
    IMAPParser::Mailbox requireTrash(IMAPClient& client);
    // Selects `mailbox` for changing `messages`, all scanned in it. Throws
    // MailError::unsupported, before anything is changed, when one of them
    // came without the folder's UIDVALIDITY or the folder's is another now.
    void selectChecked(IMAPClient& client, const QString& mailbox, const QList<const MailMessage*>& messages);
    void checkStop() const;

    MailAccount m_account;
    std::shared_ptr<const PasswordStore> m_passwords;
    DiagnosticsLog* m_log;
    int m_batchSize;
    std::stop_token m_stop;
    std::unique_ptr<IMAPClient> m_client;
};

} // namespace velmora
