#include "Organizer/OrganizerExecutor.h"

#include "Files/PlannedMove.h"
#include "Files/TreeWalker.h"
#include "Platform/Directories.h"
#include "Platform/FileTrashing.h"
#include "Platform/PlatformError.h"
#include "Platform/SafeMove.h"
#include "Store/DataFolder.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FileErrorMapper.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <exception>
#include <sys/stat.h>

namespace velmora {

namespace {

// Folders made for a move get the permissions a file manager gives them.
constexpr mode_t kCreatedFolderMode = 0777;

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
    // The journal keeps whole seconds; the batch handed back is the one read back later.
    MoveBatch batch{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC), {}, {}};
    ApplyResult result;
    for (const PlannedMove& move : moves) {
        if (stop.stop_requested())
            result.outcomes.append({move.source, OrganizerItemStatus::cancelled()});
        else
            result.outcomes.append(applyOne(move, batch));
    }
    const qsizetype notMoved = result.outcomes.size() - doneCount(result.outcomes);
    m_log.info(QLatin1String(logCategory), QStringLiteral("Moved %1 file(s); %2 not moved").arg(batch.entries.size()).arg(notMoved));
    if (batch.entries.isEmpty())
        return result;

    QList<MoveBatch> batches = m_journal.read();
    batches.append(batch);
    try {
        m_journal.save(batches);
    } catch (const std::exception& error) {
        // The files are moved all the same; the caller still gets the batch and can undo it.
        m_log.error(QLatin1String(logCategory), QStringLiteral("Could not save the undo journal: ") + QString::fromUtf8(error.what()));
    }
    result.batch = batch;
    return result;
}

OrganizerItemOutcome OrganizerExecutor::applyOne(const PlannedMove& move, MoveBatch& batch) const
{
    const auto outcome = [&move](OrganizerItemStatus status) { return OrganizerItemOutcome{move.source, std::move(status)}; };
    const GatedMove gated = gate(move.source, move.destination, SkipReason::noLongerExists, SkipReason::destinationExists);
    if (gated.refusal)
        return outcome(*gated.refusal);

    const QString folder = DataFolder::folderOf(gated.destination);
    try {
        for (const QString& created : createFolder(folder)) {
            if (!batch.createdFolders.contains(created))
                batch.createdFolders.append(created);
        }
    } catch (...) {
        return outcome(failure(folder));
    }
    if (std::optional<OrganizerItemStatus> refusal =
            moveWithoutReplacing(gated.source, gated.destination, SkipReason::destinationExists, gated.source))
        return outcome(*refusal);
    batch.entries.append({gated.source, gated.destination});
    return outcome(OrganizerItemStatus::done());
}

OrganizerExecutor::GatedMove OrganizerExecutor::gate(const QString& source, const QString& destination,
                                                     const char* sourceGone, const char* destinationTaken) const
{
    GatedMove gated;
    try {
        gated.source = m_authorizer.authorize(source);
    } catch (...) {
        gated.refusal = failure(source);
        return gated;
    }
    try {
        gated.destination = m_authorizer.authorize(destination);
    } catch (...) {
        gated.refusal = failure(destination);
        return gated;
    }
    if (m_scanner.isProtected(gated.source) || m_scanner.isProtected(gated.destination)) {
        gated.refusal = OrganizerItemStatus::skippedFor(SkipReason::protectedLocation);
        return gated;
    }
    // A source given in its canonical form was looked at by the first check.
    if (missingOrLink(source) || (gated.source != source && !somethingAt(gated.source)))
        gated.refusal = OrganizerItemStatus::skippedFor(sourceGone);
    else if (somethingAt(gated.destination))
        gated.refusal = OrganizerItemStatus::skippedFor(destinationTaken);
    return gated;
}

std::optional<OrganizerItemStatus> OrganizerExecutor::moveWithoutReplacing(const QString& source, const QString& destination,
                                                                           const char* takenReason,
                                                                           const QString& failurePath) const
{
    beforeChange(source, destination);
    try {
        SafeMove::move(source, destination);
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

std::optional<MoveBatch> OrganizerExecutor::lastBatch() const
{
    const std::lock_guard guard(*m_lock);
    const QList<MoveBatch> batches = m_journal.read();
    if (batches.isEmpty())
        return std::nullopt;
    return batches.last();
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
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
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
