/*
 * Runs each mail operation over its own IMAP connection and leaves that connection open until the
 * next operation, finish() or the destructor closes it. Scans gather summaries slice by slice into
 * a report. Moves and erasures first drop flagged messages, then find the Trash, check that each
 * folder is still the scanned one, and pass the UIDs to the client. The client reports finished
 * chunks through a callback that fills the Removal, and that count decides whether a later error
 * is thrown or returned with the result.
 */
#include "Mail/MailCleaner.h"

#include "Mail/IMAPClient.h"
#include "Mail/PasswordStore.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

namespace velmora {

namespace {

const QString kCategory = QStringLiteral("mail");

// Mailbox names are kept raw, in IMAP's modified UTF-7, for commands and comparisons, and are
// decoded just for display, as here.
QString changedFolderSentence(const QString& mailbox)
{
    return L("The folder %@ changed on the server since the scan, so nothing in it was removed. Scan again.",
             {IMAPParser::decodeModifiedUTF7(mailbox)});
}

QString unprovableFolderSentence(const QString& mailbox)
{
    return L("The mail server did not say whether the folder %@ is still the one that was scanned, so nothing in "
             "it was removed.",
             {IMAPParser::decodeModifiedUTF7(mailbox)});
}

// Notes the FETCH answers `client` ignored because they were for messages
// it had not asked for: a sign of a confused or hostile server.
void logIgnoredAnswers(DiagnosticsLog* log, const IMAPClient& client)
{
    if (log && client.ignoredAnswers() > 0)
        log->log(LogLevel::warning, kCategory,
                 QStringLiteral("Ignored %1 FETCH answer(s) for messages that were not asked for")
                     .arg(client.ignoredAnswers()));
}

// Counts each finished chunk of `mailbox` into `result`.
IMAPClient::ChunkDone chunkRecorder(MailCleaner::Removal& result, const QString& mailbox)
{
    // Holds `result` by reference, so the Removal must outlive the callback, but its own copy of
    // the mailbox name. Flagged messages reported with a chunk add to those the caller already
    // skipped by the scan's flags.
    return [&result, mailbox](const QList<quint32>& done, const QList<quint32>& flagged) {
        result.done += int(done.size());
        result.skippedFlagged += int(flagged.size());
        // Must build the same text as MailMessage::id(), such as "INBOX#42", or callers could not
        // match the done IDs to their messages.
        for (const quint32 uid : done)
            result.doneIDs.insert(mailbox + u'#' + QString::number(uid));
    };
}

// Runs the chunk commands of a move or an erasure. A failure or a
// cancellation before any message was done propagates (nothing changed);
// after that it ends the run and stays in `result.failure`, so the caller
// learns what was done. A complete run writes its `summary` line to `log`,
// filled with the count done, the Trash's name and the flagged count.
void runChunks(MailCleaner::Removal& result, const std::function<void()>& chunks, DiagnosticsLog* log,
               const QString& summary, const QString& trashName)
{
    try {
        chunks();
    } catch (const MailError& error) {
        // The test is on `done`, which leaves out messages that already lay in the Trash: a
        // failure after just those still throws.
        if (result.done == 0)
            throw;
        result.failure = error;
    } catch (const ToolError& error) {
        // Of the ToolErrors, just a cancellation can become a partial result; another kind
        // propagates even after some messages were done. The kept cancellation is turned into a
        // MailError because `failure` holds that type.
        if (result.done == 0 || error.kind() != ToolError::Kind::cancelled)
            throw;
        result.failure = MailError::cancelled();
    }
    if (log && !result.failure)
        log->log(LogLevel::info, kCategory, summary.arg(result.done).arg(trashName).arg(result.skippedFlagged));
}

} // namespace

// A batch size of zero or less becomes 1, so that each slice has at least one message.
MailCleaner::MailCleaner(MailAccount account, std::shared_ptr<const PasswordStore> passwords, DiagnosticsLog* log,
                         int batchSize, std::stop_token stop)
    : m_account(std::move(account)), m_passwords(std::move(passwords)), m_log(log),
      m_batchSize(std::max(1, batchSize)), m_stop(std::move(stop))
{
}

MailCleaner::~MailCleaner() { finish(); }

// Does nothing without an open connection, so it can be called repeatedly. Being noexcept, it
// would end the program if logout() let an exception out.
void MailCleaner::finish() noexcept
{
    if (m_client) {
        m_client->logout();
        m_client.reset();
    }
}

void MailCleaner::checkStop() const
{
    if (m_stop.stop_requested())
        throw ToolError::cancelled();
}

// Closes the previous connection before opening another, which also ends the life of the reference
// handed out earlier. The returned one is valid until the next finish() or operation.
IMAPClient& MailCleaner::connectedClient()
{
    finish();
    const std::optional<QString> password = m_passwords->password(m_account);
    if (!password)
        throw MailError::passwordMissing();
    // Kept in a local until the sign-in succeeds, so a failed connect leaves m_client empty.
    auto client = std::make_unique<IMAPClient>(m_account, connectionTimeout, m_stop);
    client->connect(*password);
    m_client = std::move(client);
    return *m_client;
}

// Does not go through connectedClient(), which reads the stored password: here the password comes
// from the caller and is stored last.
QList<IMAPParser::Mailbox> MailCleaner::verifyAndSave(const QString& password)
{
    finish();
    m_client = std::make_unique<IMAPClient>(m_account, connectionTimeout, m_stop);
    m_client->connect(password);
    const QList<IMAPParser::Mailbox> boxes = m_client->mailboxes();
    m_passwords->setPassword(password, m_account);
    return boxes;
}

QList<IMAPParser::Mailbox> MailCleaner::mailboxes() { return connectedClient().mailboxes(); }

std::optional<IMAPParser::Mailbox> MailCleaner::trashMailbox()
{
    return IMAPClient::trashMailbox(connectedClient().mailboxes());
}

// Asks over the connection already open, where trashMailbox() would sign in anew and invalidate
// `client`.
IMAPParser::Mailbox MailCleaner::requireTrash(IMAPClient& client)
{
    const auto trash = IMAPClient::trashMailbox(client.mailboxes());
    if (!trash)
        throw MailError::noTrashFolder();
    return *trash;
}

MailScanReport MailCleaner::scan(const QStringList& mailboxes, const ProgressCallback& progress)
{
    IMAPClient& client = connectedClient();
    QList<MailMessage> messages;
    for (const QString& mailbox : mailboxes) {
        checkStop();
        client.select(mailbox);
        // The UIDs are listed once per folder, so mail arriving after this point is not in the
        // report.
        const QList<quint32> uids = client.allUIDs();
        // An empty folder still reports one step, 0 of 0. With 900 UIDs and a batch size of 400,
        // the steps are 0, 400, 800 and 900.
        Progress step{IMAPParser::decodeModifiedUTF7(mailbox), 0, int(uids.size())};
        if (progress)
            progress(step);
        messages.reserve(messages.size() + uids.size());
        // The client checks the stop token before each slice.
        client.fetchSummaries(uids, m_batchSize, [&](QList<MailMessage>&& slice, qsizetype uidCount) {
            messages.append(std::move(slice));
            // Counts the UIDs of the slice and not the summaries received, which may be fewer.
            step.done += int(uidCount);
            if (progress)
                progress(step);
        });
    }
    logIgnoredAnswers(m_log, client);
    if (m_log)
        m_log->log(LogLevel::info, kCategory,
                   QStringLiteral("Scanned %1 message(s) in %2 folder(s)").arg(messages.size()).arg(mailboxes.size()));
    // Comes after the log line, which still needs messages.size() before the list is moved away.
    return MailScanReport(m_account, mailboxes, std::move(messages), QDateTime::currentDateTimeUtc());
}

QString MailCleaner::preview(const MailMessage& message)
{
    IMAPClient& client = connectedClient();
    // The folder must be selected before its UIDVALIDITY is compared. A message scanned without
    // one skips that check and is still shown, since reading changes nothing; moving or erasing it
    // is refused.
    client.select(message.mailbox);
    // A re-created folder gives its UIDs to other messages: the text would
    // be another message's.
    if (message.uidValidity && client.uidValidity() != message.uidValidity)
        throw MailError::unsupported(
            L("The folder %@ changed on the server since the scan. Scan again to see this e-mail.",
              {IMAPParser::decodeModifiedUTF7(message.mailbox)}));
    QString text = client.previewText(message.uid, previewBytes);
    logIgnoredAnswers(m_log, client);
    return text;
}

MailScanReport MailCleaner::scanTrash(const ProgressCallback& progress)
{
    const auto trash = trashMailbox();
    // Ends the connection used for the lookup before scan() opens its own. `trash` is a separate
    // value and stays usable.
    finish();
    if (!trash)
        throw MailError::noTrashFolder();
    return scan({trash->rawName}, progress);
}

// One message that fails either check refuses the whole folder. The first check needs no server,
// so it runs before the folder is selected.
void MailCleaner::selectChecked(IMAPClient& client, const QString& mailbox, const QList<const MailMessage*>& messages)
{
    // Without the scan's UIDVALIDITY nothing proves that a UID still names
    // the message that was scanned, and an erasure cannot be taken back.
    for (const MailMessage* message : messages) {
        if (!message->uidValidity)
            throw MailError::unsupported(unprovableFolderSentence(mailbox));
    }
    client.select(mailbox);
    // Another UIDVALIDITY means the folder was re-created: its UIDs may now
    // name other messages.
    for (const MailMessage* message : messages) {
        if (client.uidValidity() != message->uidValidity)
            throw MailError::unsupported(changedFolderSentence(mailbox));
    }
}

MailCleaner::Removal MailCleaner::moveToTrash(const QList<MailMessage>& messages)
{
    Removal result;
    QList<QString> order;
    // Holds pointers into `messages`, which the caller keeps alive for the whole call.
    QHash<QString, QList<const MailMessage*>> byMailbox;
    for (const MailMessage& message : messages) {
        if (message.isFlagged) {
            ++result.skippedFlagged;
            continue;
        }
        // Remembers folders in order of first appearance, because a QHash has no defined order.
        // Messages from A, B and A give the order A, B.
        if (!byMailbox.contains(message.mailbox))
            order.append(message.mailbox);
        byMailbox[message.mailbox].append(&message);
    }
    // With no messages, or just flagged ones, the call returns without connecting.
    if (order.isEmpty())
        return result;

    IMAPClient& client = connectedClient();
    const IMAPParser::Mailbox trash = requireTrash(client);
    runChunks(
        result,
        [&] {
            for (const QString& mailbox : order) {
                if (mailbox == trash.rawName) {
                    // Already there: not counted, yet no longer in the scan.
                    for (const MailMessage* message : byMailbox[mailbox])
                        result.doneIDs.insert(message->id());
                    continue;
                }
                // A stop between folders throws here, and runChunks keeps it as `failure` if
                // messages were already moved.
                checkStop();
                const auto& group = byMailbox[mailbox];
                // A refused folder ends the run, and later folders are not tried. If five messages
                // moved from the first folder and the second has changed, the result has `done` 5
                // and the refusal in `failure`.
                selectChecked(client, mailbox, group);
                QList<quint32> uids;
                for (const MailMessage* message : group)
                    uids.append(message->uid);
                client.moveToTrash(uids, trash.rawName, chunkRecorder(result, mailbox));
            }
        },
        m_log, QStringLiteral("Moved %1 message(s) to %2; %3 flagged message(s) skipped"), trash.name);
    return result;
}

MailCleaner::Removal MailCleaner::deletePermanentlyFromTrash(const QList<MailMessage>& messages)
{
    Removal result;
    QList<const MailMessage*> candidates;
    for (const MailMessage& message : messages) {
        if (message.isFlagged)
            ++result.skippedFlagged;
        else
            candidates.append(&message);
    }
    if (candidates.isEmpty())
        return result;

    IMAPClient& client = connectedClient();
    const IMAPParser::Mailbox trash = requireTrash(client);
    // Checks every candidate before the first erasure, so one message from another folder stops
    // the whole call. The Trash is the one the server lists now.
    for (const MailMessage* message : candidates) {
        if (message->mailbox != trash.rawName)
            throw MailError::unsupported(
                L("Only e-mails in the Trash folder can be deleted permanently. Nothing was deleted."));
    }
    runChunks(
        result,
        [&] {
            // Throws while `done` is still 0, so runChunks passes a refusal on to the caller as an
            // exception.
            selectChecked(client, trash.rawName, candidates);
            QList<quint32> uids;
            for (const MailMessage* message : candidates)
                uids.append(message->uid);
            client.deletePermanently(uids, chunkRecorder(result, trash.rawName));
        },
        m_log, QStringLiteral("Permanently deleted %1 message(s) from %2; %3 flagged message(s) skipped"), trash.name);
    return result;
}

} // namespace velmora
