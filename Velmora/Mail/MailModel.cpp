/*
 * Runs mail operations off the main thread and holds the state their views show. A background
 * action hands start() a work function, which uses a MailCleaner on a pool thread and returns a
 * second function; that one is queued back to the main thread, where members change and signals
 * fire. Exceptions become a Failure inside the work function, so success and failure return by the
 * same route. Except for previews, such an action sets a phase first and goes back to idle at its
 * end, for removals only once the activity record is written. The account, chosen folders and kept
 * senders are read from the settings each time.
 */
#include "Mail/MailModel.h"

#include "AppModel/AppServices.h"
#include "Mail/KeychainPasswordStore.h"
#include "Mail/MailError.h"
#include "Platform/SleepInhibitor.h"
#include "Store/CountedText.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmora::app {

namespace {

const QString kCategory = QStringLiteral("mail");
// Tool ids for the activity record: applyRemoval() picks one by its trash flag, and the two delete
// actions use them directly when the cleaner throws.
const QString kMoveTool = QStringLiteral("mail_move_to_trash");
const QString kEraseTool = QStringLiteral("mail_delete_permanently");

// Trims only spaces and tabs, so a line break or no-break space at either end stays. Two tabs and
// "imap" followed by a space give start 2 and end 6, hence "imap". For blank text the first loop
// runs start up to end, the second has nothing to do, and the result is empty.
QString trimSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// What went wrong in a worker, in the terms the model shows.
struct Failure {
    // Set for a user's cancel, which callers may report more mildly than an error, or not at all.
    bool cancelled = false;
    // Filled only when the worker threw a MailError; signIn() needs its kind and the server's text
    // to tell a refused password from other failures.
    std::optional<MailError> mail;
    QString description;
};

// Rethrows the stored exception to sort it by type. The std::exception handler has to stay last,
// as handlers are tried in order and it would also take any more specific type derived from it,
// losing the cancelled flag and the MailError.
Failure failureOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MailError& mail) {
        return {mail.kind() == MailError::Kind::cancelled, mail, mail.errorDescription()};
    } catch (const ToolError& tool) {
        return {tool.kind() == ToolError::Kind::cancelled, std::nullopt, tool.errorDescription()};
    } catch (const std::exception& other) {
        return {false, std::nullopt, failureDescription(other)};
    }
}

// Starts with a space because it is appended straight to a finished sentence; with nothing skipped
// it is empty and the sentence stays as it was.
QString keptSentence(int skipped)
{
    return skipped > 0 ? u' ' + Ln("%@ starred e-mail(s) were kept.", skipped, {skipped}) : QString();
}

// Builds the report that is left after a removal without asking the server again. The account,
// mailboxes and scan time are carried over, so the time still tells when the mailbox was read, not
// when messages were removed. Ids that are not in the report have no effect.
MailScanReport without(const MailScanReport& report, const QSet<QString>& ids)
{
    QList<MailMessage> kept;
    kept.reserve(report.messages().size());
    for (const MailMessage& message : report.messages()) {
        if (!ids.contains(message.id()))
            kept.append(message);
    }
    return MailScanReport(report.account(), report.mailboxes(), std::move(kept), report.scannedAt());
}

} // namespace

// Passes an empty factory, which makes the other constructor install its default one.
MailModel::MailModel(AppServices& app, QObject* parent)
    : MailModel(app,
                std::make_shared<KeychainPasswordStore>(QString::fromLatin1(KeychainPasswordStore::mailService),
                                                        &app.log()),
                {}, parent)
{
}

MailModel::MailModel(AppServices& app, std::shared_ptr<const PasswordStore> passwords, CleanerFactory factory,
                     QObject* parent)
    : QObject(parent), m_app(app), m_passwords(std::move(passwords)), m_factory(std::move(factory))
{
    if (!m_factory) {
        // The default factory runs on pool threads, so it captures the store and the log rather
        // than reading members through this. The store is shared and stays alive with the factory;
        // the log is a plain pointer, so the AppServices must outlive the workers.
        auto store = m_passwords;
        DiagnosticsLog* log = &app.log();
        m_factory = [store, log](const MailAccount& account, std::stop_token stop) {
            return std::make_unique<MailCleaner>(account, store, log, batchSize, std::move(stop));
        };
    }
}

MailModel::~MailModel()
{
    // Stops the current task and then waits, as workers still hold this and post to it. A preview
    // has a stop source of its own that is not reached here, so it is waited for until it ends by
    // itself. Results already queued are dropped with the object.
    m_task.request_stop();
    m_pool.waitForDone();
}

void MailModel::setCleanerFactory(CleanerFactory factory)
{
    // An empty function is ignored, so that m_factory can be called at any time without a check in
    // start().
    if (factory)
        m_factory = std::move(factory);
}

std::optional<MailAccount> MailModel::account() const { return m_app.settings().mailAccount; }

void MailModel::setPhase(Phase phase)
{
    // An equal phase sends no signal. The comparison covers the counters too, so scan progress
    // from 40 to 41 of 200 is a change and does signal.
    if (phase == m_phase)
        return;
    m_phase = std::move(phase);
    emit phaseChanged();
}

void MailModel::setErrorMessage(std::optional<QString> text)
{
    if (text == m_errorMessage)
        return;
    m_errorMessage = std::move(text);
    emit messagesChanged();
}

void MailModel::setMessage(std::optional<QString> text)
{
    if (text == m_message)
        return;
    m_message = std::move(text);
    emit messagesChanged();
}

void MailModel::setSelectedIDs(QSet<QString> ids)
{
    // Replaces the whole set and signals even if it is the same as before, unlike the phase and
    // message setters.
    m_selected = std::move(ids);
    emit selectionChanged();
}

void MailModel::setTrashSelectedIDs(QSet<QString> ids)
{
    m_trashSelected = std::move(ids);
    emit trashChanged();
}

void MailModel::clearPreview()
{
    // Does not stop a running preview. Its result finds no preview message when it arrives and is
    // discarded.
    m_previewMessage.reset();
    m_previewText.reset();
    emit previewChanged();
}

// Reaches only the operation started last as a task. The request cannot be taken back on a stop
// source, which is why start() makes a new one for each run.
void MailModel::cancelTask() { m_task.request_stop(); }

void MailModel::waitForTasks() { m_pool.waitForDone(); }

// The work function runs on a pool thread and must leave the model's members alone; changes belong
// in the function it returns. It must also catch its own exceptions, since nothing here does. The
// account is copied into the job, so a later change in the settings does not affect a run that has
// begun.
void MailModel::start(const MailAccount& account, Work work, bool isTask)
{
    std::stop_source source;
    // Copies of a stop source share one state, so m_task controls the token given to this job.
    // Without isTask the handle keeps pointing at the earlier task, and Cancel still stops that
    // one.
    if (isTask)
        m_task = source;
    // Copied on the main thread, so that a setCleanerFactory() call during the run cannot change
    // the function the worker is using.
    auto factory = m_factory;
    m_pool.start([this, factory, account, work = std::move(work), stop = source.get_token()] {
        std::unique_ptr<MailCleaner> cleaner = factory(account, stop);
        std::function<void()> apply = work(*cleaner);
        // The result goes back first; the LOGOUT follows on this thread when
        // the cleaner goes.
        QMetaObject::invokeMethod(this, std::move(apply), Qt::QueuedConnection);
        cleaner.reset();
    });
}

// ---- account, folders, scan ----------------------------------------------

void MailModel::signIn(MailProvider provider, const QString& email, const QString& password, const QString& host,
                       quint16 port)
{
    // The password is deliberately left out of this trimming: a space at its end may belong to it.
    const QString address = trimSpacesAndTabs(email);
    const QString server = trimSpacesAndTabs(host);
    const MailAccount newAccount(QUuid::createUuid(), address, server, port, address);
    QString secret = password;
    // For the Gmail host all white space goes, inside the password as well, since Google displays
    // app passwords in groups: "abcd efgh" is sent as "abcdefgh". The test looks at the server
    // typed, not at the provider argument.
    if (server.toLower() == MailProviders::host(MailProvider::gmail))
        secret.remove(QRegularExpression(QStringLiteral("\\s")));
    setErrorMessage(std::nullopt);
    setPhase(Phase::of(Phase::Kind::signingIn));
    start(newAccount, [this, newAccount, secret, provider, server](MailCleaner& cleaner) -> std::function<void()> {
        try {
            // Nothing is written to the settings until this has returned, so a failed sign-in
            // leaves the earlier account and its folder choice in place.
            auto boxes = cleaner.verifyAndSave(secret);
            return [this, newAccount, boxes, server] {
                m_app.updateSettings([&](AppSettings& settings) {
                    settings.mailAccount = newAccount;
                    // The chosen folder names belong to the mailbox used before and may not exist
                    // in the new one.
                    settings.mailFolders.clear();
                });
                m_folders = boxes;
                emit foldersChanged();
                m_app.log().log(LogLevel::info, kCategory, QStringLiteral("Signed in to a mail account on ") + server);
                // Idle comes before signInEnded, so a slot that starts the next action, such as
                // scan(), is not turned away by the idle check.
                setPhase(Phase::idle());
                emit signInEnded(true);
            };
        } catch (...) {
            const Failure failure = failureOf(std::current_exception());
            return [this, failure, provider, server] {
                // Only a refusal by the server counts as settled. For other failures, such as a
                // lost connection, signInEnded carries false and the typed password can be used
                // again.
                const bool refused = failure.mail && failure.mail->kind() == MailError::Kind::authenticationFailed;
                if (refused) {
                    setErrorMessage(L("The mail server rejected the e-mail address or password.") + u' '
                                    + MailProviders::passwordHelp(provider) + u'\n'
                                    + L("Server reply: %@", {failure.mail->text()}));
                    m_app.log().log(LogLevel::warning, kCategory, QStringLiteral("Mail sign-in rejected by ") + server);
                } else {
                    setErrorMessage(failure.description);
                    m_app.log().log(LogLevel::warning, kCategory, QStringLiteral("Mail sign-in failed: ") + failure.description);
                }
                setPhase(Phase::idle());
                emit signInEnded(refused);
            };
        }
    });
}

void MailModel::signOut()
{
    // The password is removed first because account() reads the settings, and after the reset
    // below there would be no account to look it up by.
    if (const auto saved = account()) {
        try {
            m_passwords->deletePassword(*saved);
        } catch (const MailError& error) {
            // Signed out all the same; the user must know the password stayed.
            setErrorMessage(error.errorDescription());
            m_app.log().log(LogLevel::warning, kCategory,
                            QStringLiteral("Could not remove the mail password: ") + error.errorDescription());
        }
    }
    m_app.updateSettings([](AppSettings& settings) {
        settings.mailAccount.reset();
        settings.mailFolders.clear();
    });
    // Everything read from the mailbox goes along with the account. An empty folder list also lets
    // loadFolders() fetch again for the next account, as it returns early while the list has
    // entries.
    m_folders.clear();
    m_report.reset();
    m_selected.clear();
    m_trashReport.reset();
    m_trashSelected.clear();
    emit foldersChanged();
    emit reportChanged();
    emit selectionChanged();
    emit trashChanged();
    setMessage(std::nullopt);
}

// Fetches the list once per sign-in at most: signIn() already fills it, so this mainly serves an
// account saved in an earlier session. A failure leaves the list empty, and the next call tries
// again.
void MailModel::loadFolders()
{
    const auto saved = account();
    if (!saved || !m_folders.isEmpty() || !m_phase.isIdle())
        return;
    setPhase(Phase::of(Phase::Kind::loadingFolders));
    start(*saved, [this](MailCleaner& cleaner) -> std::function<void()> {
        try {
            auto boxes = cleaner.mailboxes();
            return [this, boxes] {
                m_folders = boxes;
                emit foldersChanged();
                setPhase(Phase::idle());
            };
        } catch (...) {
            const Failure failure = failureOf(std::current_exception());
            return [this, failure] {
                setErrorMessage(failure.description);
                setPhase(Phase::idle());
            };
        }
    });
}

// Gives the saved folders that the server still offers. Until the folder list is loaded there is
// nothing to check against, so the saved names pass unchecked. The result is never empty: with
// nothing left it falls back to the inbox.
QStringList MailModel::foldersToScan() const
{
    QStringList result;
    for (const QString& name : m_app.settings().mailFolders) {
        const bool offered = m_folders.isEmpty()
            || std::any_of(m_folders.cbegin(), m_folders.cend(), [&](const auto& box) { return box.rawName == name; });
        if (offered)
            result.append(name);
    }
    if (!result.isEmpty())
        return result;
    for (const auto& box : m_folders) {
        // IMAP treats the name INBOX without regard to case, so a server listing "Inbox" matches,
        // and its own spelling is returned to compare equal with rawName elsewhere.
        if (box.rawName.toUpper() == QLatin1String("INBOX"))
            return {box.rawName};
    }
    return {QStringLiteral("INBOX")};
}

void MailModel::setFolder(const QString& rawName, bool included)
{
    // Starts from the effective folders, not the saved ones, so the implied inbox is kept: with
    // nothing saved, adding "Archive" stores "Archive" and "INBOX". Removing the last folder
    // stores an empty list, which foldersToScan() turns into the inbox again.
    const QStringList current = foldersToScan();
    QSet<QString> chosen(current.cbegin(), current.cend());
    if (included)
        chosen.insert(rawName);
    else
        chosen.remove(rawName);
    QStringList sorted(chosen.cbegin(), chosen.cend());
    // A set has no fixed order; sorting makes the same choice give the same stored list.
    std::sort(sorted.begin(), sorted.end());
    m_app.updateSettings([&](AppSettings& settings) { settings.mailFolders = sorted; });
}

void MailModel::scan()
{
    const auto saved = account();
    if (!saved || !m_phase.isIdle())
        return;
    const QStringList names = foldersToScan();
    setErrorMessage(std::nullopt);
    setMessage(std::nullopt);
    setPhase(Phase::scanning({}, 0, 0));
    // Marks this scan. Progress carries the number it was started with, so a queued step from scan
    // 3 is ignored once scan 4 has begun, even though the phase is scanning again.
    const quint64 generation = ++m_generation;
    start(*saved, [this, names, generation](MailCleaner& cleaner) -> std::function<void()> {
        // A local, so it lasts for the whole scan and ends when the work returns, also after an
        // exception.
        SleepInhibitor activity(QStringLiteral("Scanning mail"));
        try {
            // The callback may run off the main thread, so it only posts a copy of the progress.
            // The checks on generation and phase are made later, on the main thread, where those
            // members are changed.
            auto report = cleaner.scan(names, [this, generation](const MailCleaner::Progress& progress) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, progress] {
                        // Progress after the scan ended is dropped.
                        if (generation == m_generation && m_phase.kind == Phase::Kind::scanning)
                            setPhase(Phase::scanning(progress.mailbox, progress.done, progress.total));
                    },
                    Qt::QueuedConnection);
            });
            return [this, report] {
                m_report = report;
                // The old ids refer to the report just replaced. When a scan fails or is
                // cancelled, the former report and its selection both stay.
                m_selected.clear();
                emit reportChanged();
                emit selectionChanged();
                setPhase(Phase::idle());
            };
        } catch (...) {
            const Failure failure = failureOf(std::current_exception());
            return [this, failure] {
                if (failure.cancelled) {
                    setMessage(L("Scan cancelled."));
                } else {
                    setErrorMessage(failure.description);
                    m_app.log().log(LogLevel::error, kCategory, QStringLiteral("Mail scan failed: ") + failure.description);
                }
                setPhase(Phase::idle());
            };
        }
    });
}

// ---- selection, kept senders, preview ------------------------------------

bool MailModel::isKept(const QString& email) const { return m_app.settings().mailKeptSenders.contains(email); }

// Starred messages and those from kept senders are protected. The address must match the stored
// one exactly, including upper and lower case.
bool MailModel::canDelete(const MailMessage& message) const
{
    return !message.isFlagged && !isKept(message.from.email);
}

void MailModel::setSelected(const QList<MailMessage>& messages, bool on)
{
    const QStringList keptList = m_app.settings().mailKeptSenders;
    // The kept list is turned into a set once, so a large group does not search the whole list
    // again for each message.
    const QSet<QString> kept(keptList.cbegin(), keptList.cend());
    for (const MailMessage& message : messages) {
        // Protected messages are passed over in both directions, so clearing a group does not
        // remove them from the selection either.
        if (message.isFlagged || kept.contains(message.from.email))
            continue;
        if (on)
            m_selected.insert(message.id());
        else
            m_selected.remove(message.id());
    }
    emit selectionChanged();
}

// Counts only messages that may be selected. Of five with one starred, four are allowed: four
// chosen give true, two give no value and none gives false. An empty or fully protected group
// gives false, so the zero test must come before the comparison, where 0 == 0 would read as all
// chosen.
std::optional<bool> MailModel::groupState(const QList<MailMessage>& messages) const
{
    const QStringList keptList = m_app.settings().mailKeptSenders;
    const QSet<QString> kept(keptList.cbegin(), keptList.cend());
    qsizetype allowed = 0;
    qsizetype chosen = 0;
    for (const MailMessage& message : messages) {
        if (message.isFlagged || kept.contains(message.from.email))
            continue;
        ++allowed;
        if (m_selected.contains(message.id()))
            ++chosen;
    }
    if (allowed == 0 || chosen == 0)
        return false;
    if (chosen == allowed)
        return true;
    return std::nullopt;
}

// Adds up sizes by walking the report, so ids without a message there count for nothing, and
// without a report the sum is 0.
qint64 MailModel::selectedBytes() const
{
    qint64 total = 0;
    if (m_report) {
        for (const MailMessage& message : m_report->messages()) {
            if (m_selected.contains(message.id()))
                total += message.sizeBytes;
        }
    }
    return total;
}

void MailModel::keepSender(const QString& email, bool keep)
{
    m_app.updateSettings([&](AppSettings& settings) {
        // Removing before appending keeps the address in the list once, however often it is kept.
        settings.mailKeptSenders.removeAll(email);
        if (keep)
            settings.mailKeptSenders.append(email);
    });
    // A newly kept sender's messages leave the selection at once, as deleteSelected() goes by the
    // ids alone and does not look at the kept list. Ending the protection does not select them
    // again.
    if (keep && m_report) {
        for (const MailMessage& message : m_report->messages()) {
            if (message.from.email == email)
                m_selected.remove(message.id());
        }
        emit selectionChanged();
    }
}

// May run beside a scan or removal: it leaves the phase alone and starts with isTask false, so
// Cancel stays tied to the other operation. A failure is shown in place of the text, not as the
// page's error.
void MailModel::preview(const MailMessage& message)
{
    const auto saved = account();
    if (!saved)
        return;
    m_previewMessage = message;
    // Empty text means still loading, so the former message's text has to go before the signal.
    m_previewText.reset();
    emit previewChanged();
    const QString id = message.id();
    start(*saved, [this, message, id](MailCleaner& cleaner) -> std::function<void()> {
        std::optional<QString> text;
        QString failure;
        try {
            text = cleaner.preview(message);
        } catch (...) {
            failure = failureOf(std::current_exception()).description;
        }
        return [this, id, text, failure] {
            // A sheet closed or switched meanwhile drops the late text.
            if (!m_previewMessage || m_previewMessage->id() != id)
                return;
            if (text)
                m_previewText = text->isEmpty() ? L("(This e-mail has no readable text.)") : *text;
            else
                m_previewText = L("Could not load the e-mail: %@", {failure});
            emit previewChanged();
        };
    }, false);
}

// ---- removal and the Trash -------------------------------------------------

void MailModel::recordActivity(const QString& toolID, const QString& summary, qint64 count, bool failed,
                               const std::optional<QString>& error, const QDateTime& startedAt)
{
    AuditOptions options;
    options.argumentKey = QStringLiteral("emails");
    options.failed = failed;
    options.error = error;
    // The phase stays busy until the record is written, and the continuation then runs on this
    // object's thread. Callers therefore do not set idle themselves.
    QFuture<void> written = m_app.audit(
        toolID, summary, count, 0, startedAt,
        AppServices::AuditFailureLine{kCategory, QStringLiteral("Could not record mail clean-up activity: ")}, options);
    written.then(this, [this] { setPhase(Phase::idle()); });
}

// Shared end of both removals; trash is true for erasing from the Trash and false for moving
// there. It also handles a removal that stopped partway, since the messages done until then are
// gone from the list either way.
void MailModel::applyRemoval(bool trash, const QList<MailMessage>& asked, const MailCleaner::Removal& removal,
                             const QDateTime& startedAt)
{
    const QString& tool = trash ? kEraseTool : kMoveTool;
    const QString doneSentence = trash
        ? Ln("Permanently deleted %@ e-mail(s) from the Trash.", removal.done, {removal.done})
        : Ln("Moved %@ e-mail(s) to the Trash of your mailbox. You can restore them from there.", removal.done,
             {removal.done});
    const QString summary = trash
        ? Ln("Permanently deleted %@ e-mail(s) from the mailbox Trash", removal.done, {removal.done})
        : Ln("Moved %@ e-mail(s) to the mailbox Trash", removal.done, {removal.done});
    if (trash) {
        m_trashReport = without(*m_trashReport, removal.doneIDs);
        // After a partial failure the rest stays selected for another try: with ten asked and six
        // done, four remain. After success the selection is emptied, including starred messages
        // that were skipped.
        if (removal.failure)
            m_trashSelected.subtract(removal.doneIDs);
        else
            m_trashSelected.clear();
        emit trashChanged();
    } else {
        m_report = without(*m_report, removal.doneIDs);
        if (removal.failure)
            m_selected.subtract(removal.doneIDs);
        else
            m_selected.clear();
        // The Trash list was read before this move and lacks the new messages, so it is dropped
        // and has to be loaded again.
        m_trashReport.reset();
        m_trashSelected.clear();
        emit reportChanged();
        emit selectionChanged();
        emit trashChanged();
    }
    setMessage(doneSentence + keptSentence(removal.skippedFlagged));
    if (removal.failure) {
        const QString description = removal.failure->errorDescription();
        setErrorMessage(description);
        // The recorded count is the number asked for, in both cases; the number done appears in
        // the success summary.
        recordActivity(tool, description, asked.size(), true, description, startedAt);
    } else {
        recordActivity(tool, summary, asked.size(), false, std::nullopt, startedAt);
    }
}

void MailModel::deleteSelected()
{
    const auto saved = account();
    if (!saved || !m_report)
        return;
    QList<MailMessage> chosen;
    // Walks the report rather than the id set, which gives the full messages the cleaner needs, in
    // report order, and ignores ids no longer listed.
    for (const MailMessage& message : m_report->messages()) {
        if (m_selected.contains(message.id()))
            chosen.append(message);
    }
    if (chosen.isEmpty())
        return;
    setPhase(Phase::of(Phase::Kind::deleting, int(chosen.size())));
    // Taken before the job is queued, so the recorded duration includes any wait for a pool
    // thread.
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    start(*saved, [this, chosen, startedAt](MailCleaner& cleaner) -> std::function<void()> {
        SleepInhibitor activity(QStringLiteral("Moving mail to Trash"));
        try {
            const MailCleaner::Removal removal = cleaner.moveToTrash(chosen);
            return [this, chosen, removal, startedAt] { applyRemoval(false, chosen, removal, startedAt); };
        } catch (...) {
            // Reached when the cleaner throws instead of returning a Removal. The report and
            // selection are left untouched, and the failed attempt is still recorded, which also
            // brings the phase back to idle.
            const Failure failure = failureOf(std::current_exception());
            return [this, chosen, failure, startedAt] {
                setErrorMessage(L("Nothing was deleted: %@", {failure.description}));
                recordActivity(kMoveTool, failure.description, chosen.size(), true, failure.description, startedAt);
            };
        }
    });
}

void MailModel::loadTrash()
{
    const auto saved = account();
    if (!saved || !m_phase.isIdle())
        return;
    setErrorMessage(std::nullopt);
    setPhase(Phase::of(Phase::Kind::loadingTrash));
    start(*saved, [this](MailCleaner& cleaner) -> std::function<void()> {
        try {
            auto report = cleaner.scanTrash();
            return [this, report] {
                m_trashReport = report;
                m_trashSelected.clear();
                emit trashChanged();
                setPhase(Phase::idle());
            };
        } catch (...) {
            const Failure failure = failureOf(std::current_exception());
            return [this, failure] {
                // A cancelled load leaves no message or log line; the former Trash list and
                // selection stay as they were.
                if (!failure.cancelled) {
                    setErrorMessage(failure.description);
                    m_app.log().log(LogLevel::error, kCategory,
                                    QStringLiteral("Could not read the mailbox Trash: ") + failure.description);
                }
                setPhase(Phase::idle());
            };
        }
    });
}

// Newest first. The sort is stable, so messages with equal dates keep the order of the report.
QList<MailMessage> MailModel::trashMessages() const
{
    if (!m_trashReport)
        return {};
    QList<MailMessage> messages = m_trashReport->messages();
    std::stable_sort(messages.begin(), messages.end(), [](const MailMessage& a, const MailMessage& b) {
        // Stands in for a missing date and lies about 146 million years before 1970, so undated
        // messages come last and are equal among themselves.
        const QDateTime earliest = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2, Qt::UTC);
        return a.date.value_or(earliest) > b.date.value_or(earliest);
    });
    return messages;
}

void MailModel::setTrashSelected(const QList<MailMessage>& messages, bool on)
{
    for (const MailMessage& message : messages) {
        // Only the star protects here. Messages from kept senders can be selected in the Trash,
        // unlike in setSelected().
        if (message.isFlagged)
            continue;
        if (on)
            m_trashSelected.insert(message.id());
        else
            m_trashSelected.remove(message.id());
    }
    emit trashChanged();
}

qint64 MailModel::trashSelectedBytes() const
{
    qint64 total = 0;
    if (m_trashReport) {
        for (const MailMessage& message : m_trashReport->messages()) {
            if (m_trashSelected.contains(message.id()))
                total += message.sizeBytes;
        }
    }
    return total;
}

// Takes the same path as deleteSelected(), but chooses from the Trash report and its own
// selection, and erases instead of moving.
void MailModel::deleteTrashSelectedPermanently()
{
    const auto saved = account();
    if (!saved || !m_trashReport)
        return;
    QList<MailMessage> chosen;
    for (const MailMessage& message : m_trashReport->messages()) {
        if (m_trashSelected.contains(message.id()))
            chosen.append(message);
    }
    if (chosen.isEmpty())
        return;
    setErrorMessage(std::nullopt);
    setPhase(Phase::of(Phase::Kind::deletingPermanently, int(chosen.size())));
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    start(*saved, [this, chosen, startedAt](MailCleaner& cleaner) -> std::function<void()> {
        SleepInhibitor activity(QStringLiteral("Deleting mail permanently"));
        try {
            const MailCleaner::Removal removal = cleaner.deletePermanentlyFromTrash(chosen);
            return [this, chosen, removal, startedAt] { applyRemoval(true, chosen, removal, startedAt); };
        } catch (...) {
            const Failure failure = failureOf(std::current_exception());
            return [this, chosen, failure, startedAt] {
                setErrorMessage(L("Nothing was deleted: %@", {failure.description}));
                recordActivity(kEraseTool, failure.description, chosen.size(), true, failure.description, startedAt);
            };
        }
    });
}

} // namespace velmora::app
