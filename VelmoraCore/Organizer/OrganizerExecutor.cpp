#include "Organizer/OrganizerExecutor.h"
#include "Organizer/OwnChanges.h"

#include "Files/PlannedMove.h"
#include "Files/ScannedFile.h"
#include "Organizer/AuthorizedFolders.h"
#include "Organizer/OpenFolders.h"
#include "Platform/Directories.h"
#include "Platform/FileTrashing.h"
#include "Platform/NativeName.h"
#include "Platform/PlatformError.h"
#include "Platform/SafeMove.h"
#include "Platform/TreeWalker.h"
#include "Store/DataFolder.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FileErrorMapper.h"
#include "Store/Localization.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>

namespace velmora {

namespace {

// Folders made for a move get the permissions a file manager gives them.
constexpr mode_t kCreatedFolderMode = 0777;
constexpr mode_t kJournalFolderMode = 0700;

// The folder of `path` as DataFolder::folderOf answers it, without a copy.
QStringView folderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringView(u"/") : QStringView(path).left(slash);
}

} // namespace

OrganizerExecutor::OrganizerExecutor(DirectoryAuthorizer authorizer, FileScanner scanner, QString journalPath,
                                     std::shared_ptr<const FileTrashing> trasher, DiagnosticsLog& log)
    : m_authorizer(std::move(authorizer))
    , m_scanner(std::move(scanner))
    , m_journal(std::move(journalPath), log)
    , m_trasher(std::move(trasher))
    , m_log(log)
    , m_lock(UndoJournal::lockFor(m_journal.path()))
{
    Q_ASSERT(m_trasher);
}

OrganizerExecutor::ApplyResult OrganizerExecutor::applyMoves(const QList<PlannedMove>& moves, const std::stop_token& stop)
{
    const std::lock_guard guard(*m_lock);
    m_journalError.reset();
    // The journal keeps whole seconds; the batch handed back is the one read back later.
    MoveBatch batch{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC), {}, {}};
    std::optional<PendingBatchLog> pending;
    std::optional<OrganizerItemStatus> logFailure;
    try {
        startLog(pending, batch, PendingBatchLog::Kind::sort);
    } catch (const std::exception& error) {
        // Without the log no move is made: none could be undone after a crash.
        logFailure = this->logFailure();
        m_log.error(QLatin1String(logCategory), QStringLiteral("Could not start the undo log: ") + QString::fromUtf8(error.what()));
    }
    ApplyResult result;
    result.outcomes.reserve(moves.size());
    batch.entries.reserve(moves.size());
    AuthorizedFolders authorized(m_authorizer, m_scanner.protectedPaths(), m_scanner.openedPaths());
    OpenFolders folders;
    const auto refused = [&](OrganizerItemStatus status) { return GatedMove{{}, {}, std::move(status)}; };
    inLogGroups(
        moves.size(), logFailure ? nullptr : &*pending,
        [&](qsizetype index) {
            const PlannedMove& move = moves[index];
            if (stop.stop_requested())
                return refused(OrganizerItemStatus::cancelled());
            if (logFailure)
                return refused(*logFailure);
            return gate(move.source, move.destination, SkipReason::noLongerExists, SkipReason::destinationExists,
                        authorized);
        },
        [&](qsizetype index) { return moves[index].source; },
        [&](qsizetype index, const GatedMove& gated) {
            const PlannedMove& move = moves[index];
            if (gated.refusal)
                result.outcomes.append({move.source, *gated.refusal});
            else if (stop.stop_requested())
                result.outcomes.append({move.source, OrganizerItemStatus::cancelled()});
            else
                result.outcomes.append(applyOne(move, gated, batch, folders, authorized, &*pending));
        });
    const qsizetype notMoved = result.outcomes.size() - doneCount(result.outcomes);
    m_log.info(QLatin1String(logCategory), QStringLiteral("Moved %1 file(s); %2 not moved").arg(batch.entries.size()).arg(notMoved));
    if (batch.entries.isEmpty()) {
        if (pending)
            pending->discard();
        return result;
    }

    try {
        // The log goes only once the journal holds the batch: the writer
        // throws on a full disk instead of leaving a short file.
        m_journal.add(batch);
    } catch (const std::exception& error) {
        // The files are moved all the same; the caller still gets the batch and
        // can undo it, and the log stays for the next operation to journal.
        m_journalError = FileErrorMapper::map(error, m_journal.path()).errorDescription();
        m_log.error(QLatin1String(logCategory), QStringLiteral("Could not save the undo journal: ") + QString::fromUtf8(error.what()));
        result.batch = batch;
        return result;
    }
    pending->discard();
    result.batch = batch;
    return result;
}

OrganizerItemOutcome OrganizerExecutor::applyOne(const PlannedMove& move, const GatedMove& gated, MoveBatch& batch,
                                                 OpenFolders& folders, AuthorizedFolders& authorized,
                                                 PendingBatchLog* pending) const
{
    const auto outcome = [&move](OrganizerItemStatus status) { return OrganizerItemOutcome{move.source, std::move(status)}; };
    QStringList created;
    const std::optional<OrganizerItemStatus> refusal =
        moveWithoutReplacing(gated, SkipReason::noLongerExists, SkipReason::destinationExists, gated.source, folders,
                             authorized, &created, pending);
    for (const QString& folder : created) {
        if (!batch.createdFolders.contains(folder))
            batch.createdFolders.append(folder);
    }
    if (refusal)
        return outcome(*refusal);
    batch.entries.append({gated.source, gated.destination});
    return outcome(OrganizerItemStatus::done());
}

void OrganizerExecutor::inLogGroups(qsizetype count, PendingBatchLog* pending,
                                    const std::function<GatedMove(qsizetype)>& gateAt,
                                    const std::function<QString(qsizetype)>& failurePathAt,
                                    const std::function<void(qsizetype, const GatedMove&)>& makeAt) const
{
    qsizetype index = 0;
    while (index < count) {
        const qsizetype start = index;
        QList<GatedMove> group;
        QSet<QString> touched;
        touched.reserve(2 * logGroup);
        QList<MoveBatch::Entry> logged;
        logged.reserve(logGroup);
        while (index < count && group.size() < logGroup) {
            GatedMove gated = gateAt(index);
            // A refused move counts too: a move before it may be what refused it.
            if (touched.contains(gated.source) || touched.contains(gated.destination))
                break; // gated again in the next group, after this group's moves
            if (!gated.source.isEmpty())
                touched.insert(gated.source);
            if (!gated.destination.isEmpty())
                touched.insert(gated.destination);
            if (!gated.refusal)
                logged.append({gated.source, gated.destination});
            group.append(std::move(gated));
            ++index;
        }
        // Every move is in the log before the first of its group is made.
        if (pending) {
            try {
                pending->recordMoves(logged);
            } catch (...) {
                for (qsizetype at = 0; at < group.size(); ++at) {
                    if (!group[at].refusal)
                        group[at].refusal = failure(failurePathAt(start + at));
                }
            }
        }
        for (qsizetype at = 0; at < group.size(); ++at)
            makeAt(start + at, group[at]);
    }
}

OrganizerExecutor::GatedMove OrganizerExecutor::gate(const QString& source, const QString& destination,
                                                     const char* sourceGone, const char* destinationTaken,
                                                     AuthorizedFolders& authorized) const
{
    // The source is looked at right before its move in any case: when its
    // folder is authorised, that look is the only one. The destination is
    // not looked at when its folder is authorised: the move refuses to
    // replace anything, and a refused move goes through the gate that looks
    // at both entries (moveWithoutReplacing), so that it gets the same answer
    // either way. Looking for a name that is not there searches the folder
    // as the move does: it was the most costly part of a move after the
    // move itself.
    const std::optional<AuthorizedFolders::Look> from = authorized.lookAtFolder(source);
    if (from && from->uncheckedOn && !authorized.isProtected(source)) {
        const std::optional<AuthorizedFolders::Look> to = authorized.lookAtFolder(destination);
        if (to && !authorized.isProtected(to->canonical))
            return GatedMove{source, to->canonical, std::nullopt, from->uncheckedOn, false};
    }
    return gateLooking(source, destination, sourceGone, destinationTaken, authorized);
}

OrganizerExecutor::GatedMove OrganizerExecutor::gateLooking(const QString& source, const QString& destination,
                                                            const char* sourceGone, const char* destinationTaken,
                                                            AuthorizedFolders& authorized) const
{
    // The paths as given until they are authorised: a refused move still
    // names what it touches.
    GatedMove gated{source, destination, std::nullopt};
    // Paths in folders authorised earlier in the operation take one look at
    // the entry; the others go through the authorizer and are looked at again.
    const std::optional<AuthorizedFolders::Look> from = authorized.look(source);
    try {
        gated.source = from ? from->canonical : m_authorizer.authorize(source, DirectoryAuthorizer::PathOrigin::program);
    } catch (...) {
        gated.refusal = failure(source);
        return gated;
    }
    const std::optional<AuthorizedFolders::Look> to = authorized.look(destination);
    try {
        gated.destination =
            to ? to->canonical : m_authorizer.authorize(destination, DirectoryAuthorizer::PathOrigin::program);
    } catch (...) {
        gated.refusal = failure(destination);
        return gated;
    }
    if (authorized.isProtected(gated.source) || authorized.isProtected(gated.destination)) {
        gated.refusal = OrganizerItemStatus::skippedFor(SkipReason::protectedLocation);
        return gated;
    }
    // A source given in its canonical form was looked at by the first check.
    const bool sourceMissing =
        from ? !from->exists : missingOrLink(source) || (gated.source != source && !somethingAt(gated.source));
    if (sourceMissing)
        gated.refusal = OrganizerItemStatus::skippedFor(sourceGone);
    else if (to ? to->exists : somethingAt(gated.destination))
        gated.refusal = OrganizerItemStatus::skippedFor(destinationTaken);
    return gated;
}

std::optional<OrganizerItemStatus> OrganizerExecutor::moveWithoutReplacing(const GatedMove& move, const char* sourceGone,
                                                                           const char* takenReason,
                                                                           const QString& failurePath, OpenFolders& folders,
                                                                           AuthorizedFolders& authorized,
                                                                           QStringList* created,
                                                                           PendingBatchLog* pending) const
{
    int from = -1;
    try {
        from = folders.open(rootOf(move.source), folderPart(move.source));
    } catch (...) {
        return failure(failurePath);
    }
    const QByteArray fromName = NativeName::encode(lastPathComponent(move.source));
    // Looked at again in the folder itself, before anything is made for the
    // move: the scan records no links, so a link here replaced the file.
    struct statx info {};
    const bool standing = ::statx(from, fromName.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                                  STATX_TYPE | STATX_MNT_ID, &info)
            == 0
        && !S_ISLNK(info.stx_mode);
    if (!move.sourceMount && !standing)
        return OrganizerItemStatus::skippedFor(sourceGone);
    if (move.sourceMount && (!standing || !(info.stx_mask & STATX_MNT_ID) || info.stx_mnt_id != *move.sourceMount)) {
        // The gate's look at the source, made now: the answer it would have given.
        const GatedMove looked = gateLooking(move.source, move.destination, sourceGone, takenReason, authorized);
        if (looked.refusal)
            return looked.refusal;
        if (!standing)
            return OrganizerItemStatus::skippedFor(sourceGone);
    }
    const QStringView destinationFolder = folderPart(move.destination);
    int to = -1;
    try {
        to = folders.open(rootOf(move.destination), destinationFolder, true, created);
    } catch (...) {
        return failure(destinationFolder.toString());
    }
    if (pending) {
        for (const QString& folder : *created)
            pending->recordFolder(folder);
    }
    const QByteArray toName = NativeName::encode(lastPathComponent(move.destination));
    beforeChange(move.source, move.destination);
    // Registered before the move so that no check of the folder watcher can
    // see the file without knowing it as this program's own.
    if (m_ownChanges)
        m_ownChanges->add(move.destination);
    std::optional<OrganizerItemStatus> refusal = moveAt(from, fromName, to, toName, takenReason, failurePath);
    if (refusal && !move.destinationLooked) {
        // The gate's answer, had it looked at the destination: a link there
        // that it would have followed is refused as the move refused it.
        const GatedMove looked = gateLooking(move.source, move.destination, sourceGone, takenReason, authorized);
        if (looked.refusal)
            refusal = looked.refusal;
    }
    if (m_ownChanges) {
        // Moved on: an own arrival at the source is over, whether or not a
        // check saw it. Not moved: nothing arrives at the destination.
        m_ownChanges->remove(refusal ? move.destination : move.source);
    }
    return refusal;
}

std::optional<OrganizerItemStatus> OrganizerExecutor::moveAt(int from, const QByteArray& fromName, int to,
                                                             const QByteArray& toName, const char* takenReason,
                                                             const QString& failurePath)
{
    try {
        if (SafeMove::moveAt(from, fromName, to, toName) == SafeMove::Outcome::sourceChanged)
            return OrganizerItemStatus::skippedFor(SkipReason::changedSinceAnalysis);
    } catch (const PlatformError& error) {
        // Something took the destination after the check: it stays untouched.
        if (error.isPosix() && error.code() == EEXIST)
            return OrganizerItemStatus::skippedFor(takenReason);
        return failure(failurePath);
    } catch (...) {
        return failure(failurePath);
    }
    return std::nullopt;
}

QString OrganizerExecutor::rootOf(const QString& path) const
{
    return m_authorizer.rootOf(path);
}

void OrganizerExecutor::startLog(std::optional<PendingBatchLog>& log, const MoveBatch& batch,
                                 PendingBatchLog::Kind kind) const
{
    Directories::makePath(DataFolder::folderOf(m_journal.path()), kJournalFolderMode);
    log.emplace(PendingBatchLog::pathFor(m_journal.path()));
    try {
        // A log whose batch could not be journaled stays as it is: starting
        // the new batch over it would leave its moves with no way back. The
        // journal's own error says why (most often a full disk).
        reconcile(*log);
        log->start(batch.id, batch.date, kind);
    } catch (...) {
        log.reset(); // let go, never removed: what it holds is for the next operation
        throw;
    }
}

OrganizerItemStatus OrganizerExecutor::logFailure()
{
    try {
        throw;
    } catch (const PlatformError& error) {
        if (error.isPosix() && error.code() == PendingBatchLog::busyCode)
            return OrganizerItemStatus::failed(L("Another window is sorting or undoing; try again when it has finished."));
    } catch (...) {
    }
    // The journal or its log cannot be written (a full disk, most often):
    // the caller says so besides the items' failures.
    const OrganizerItemStatus status = failure(m_journal.path());
    m_journalError = status.text();
    return status;
}

std::optional<MoveBatch> OrganizerExecutor::lastBatch() const
{
    const std::lock_guard guard(*m_lock);
    reconcile();
    // A sort that could not be journaled is newer than every batch of the
    // journal: an undo must take it back first, never an older sort.
    if (std::optional<MoveBatch> unjournaled = unjournaledSort())
        return unjournaled;
    return m_journal.newest();
}

QStringList OrganizerExecutor::createFolder(const QString& path)
{
    QStringList missing;
    for (QString folder = path; !folder.isEmpty() && folder != QStringLiteral("/") && !somethingAt(folder);
         folder = DataFolder::folderOf(folder))
        missing.prepend(folder);
    if (missing.isEmpty())
        return missing;
    Directories::makePath(path, kCreatedFolderMode);
    return missing;
}

void OrganizerExecutor::beforeChange(const QString& source, const QString& destination) const
{
    if (m_beforeChange)
        m_beforeChange(source, destination);
}

OrganizerItemStatus OrganizerExecutor::failure(const QString& path)
{
    return OrganizerItemStatus::failed(FileErrorMapper::map(std::current_exception(), path).errorDescription());
}

bool OrganizerExecutor::somethingAt(const QString& path)
{
    struct stat info {};
    if (::lstat(NativeName::encode(path).constData(), &info) == 0)
        return true;
    // A path that cannot be looked at may still hold something.
    return errno != ENOENT && errno != ENOTDIR;
}

bool OrganizerExecutor::missingOrLink(const QString& path)
{
    const std::optional<EntryInfo> entry = TreeWalker::stat(path);
    return !entry || entry->type == EntryType::symlink;
}

} // namespace velmora
