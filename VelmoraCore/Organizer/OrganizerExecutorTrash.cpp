#include "Organizer/OrganizerExecutor.h"

#include "Files/ScannedFile.h"
#include "Organizer/CleanupCandidate.h"
#include "Organizer/FileHasher.h"
#include "Organizer/JunkItem.h"
#include "Organizer/JunkScanner.h"
#include "Organizer/FolderTrash.h"
#include "Platform/FileTrashing.h"
#include "Platform/TreeWalker.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <vector>

namespace velmora {

namespace {

// A file whose modification time moved further than this since the scan has changed.
constexpr std::chrono::nanoseconds kModifiedTolerance = std::chrono::seconds(1);

bool changedSince(FileTime now, const QDateTime& seen)
{
    const auto seenTime = FileTime(std::chrono::milliseconds(seen.toMSecsSinceEpoch()));
    const auto difference = now > seenTime ? now - seenTime : seenTime - now;
    return difference > kModifiedTolerance;
}

// How the re-check of a duplicate against its kept copy ended.
enum class KeeperCheck {
    matches,       // both hashed equal and stand unchanged at their names
    keeperChanged, // the kept copy is missing, another file, or holds other bytes
    copyChanged,   // the duplicate is not the file that was looked at, or changed while it was read
};

// Re-checks a duplicate against its kept copy: both are opened once, without
// following a final link and without blocking on a FIFO, and hashed only
// when their sizes agree; any error counts as a mismatch. The duplicate must
// be `seen`, the file whose date was checked. After hashing, both open files
// must still be at the version they were opened at and the kept copy's name
// must still lead to the file hashed, so that the kept copy holds the bytes
// that were compared. `afterHashing` runs between the hashes and those
// looks (for tests).
KeeperCheck checkAgainstKeeper(const QString& path, const FileIdentity& seen, const QString& keeper,
                               const OrganizerExecutor::AfterHashing& afterHashing)
{
    try {
        const HashingFile kept(keeper);
        const HashingFile going(path);
        if (!going.identity().sameFile(seen))
            return KeeperCheck::copyChanged;
        // One file under two names: trashing one name would take the "kept" copy with it.
        if (kept.identity().sameFile(going.identity()) || kept.size() != going.size())
            return KeeperCheck::keeperChanged;
        const bool equal = going.sha256() == kept.sha256();
        if (afterHashing)
            afterHashing(path, keeper);
        if (!going.unchangedSinceOpen())
            return KeeperCheck::copyChanged;
        if (!equal)
            return KeeperCheck::keeperChanged;
        const std::optional<FolderTrash::Identity> keptName = FolderTrash::identityOf(keeper);
        if (!kept.unchangedSinceOpen() || !keptName
            || !kept.identity().sameFile(FileIdentity{keptName->device, keptName->inode}))
            return KeeperCheck::keeperChanged;
        return KeeperCheck::matches;
    } catch (const std::exception&) {
        return KeeperCheck::keeperChanged;
    }
}

} // namespace

struct OrganizerExecutor::TrashRequest {
    ScannedFile file;
    std::optional<QString> keeper;
    std::optional<QString> related;
};

QList<OrganizerItemOutcome> OrganizerExecutor::moveToTrash(const QList<CleanupCandidate>& candidates,
                                                           const std::stop_token& stop)
{
    // A kept copy chosen too (offered for another reason) is looked at after
    // the duplicates that rely on it, and stays once one of them went: it
    // holds the last copy of their contents outside the Trash.
    QSet<QString> keepers;
    for (const CleanupCandidate& candidate : candidates) {
        if (candidate.duplicateOf)
            keepers.insert(*candidate.duplicateOf);
    }
    QList<qsizetype> first;
    QList<qsizetype> kept;
    for (qsizetype i = 0; i < candidates.size(); ++i)
        (keepers.contains(candidates[i].file.path()) ? kept : first).append(i);

    std::vector<std::optional<OrganizerItemOutcome>> outcomes(size_t(candidates.size()));
    const auto run = [&](const QList<qsizetype>& indexes) {
        QList<TrashRequest> requests;
        requests.reserve(indexes.size());
        for (const qsizetype i : indexes)
            requests.append({candidates[i].file, candidates[i].duplicateOf, candidates[i].relatedTo});
        const QList<OrganizerItemOutcome> done = trash(requests, stop);
        for (qsizetype n = 0; n < indexes.size(); ++n)
            outcomes[size_t(indexes[n])] = done[n];
    };
    const auto inInputOrder = [&] {
        QList<OrganizerItemOutcome> ordered;
        ordered.reserve(candidates.size());
        for (std::optional<OrganizerItemOutcome>& outcome : outcomes)
            ordered.append(std::move(*outcome));
        return ordered;
    };
    if (!first.isEmpty() || kept.isEmpty())
        run(first);
    if (kept.isEmpty())
        return inInputOrder();

    QHash<QString, QString> trashedCopyOf; // kept copy -> a duplicate of it now in the Trash
    for (const qsizetype i : first) {
        const std::optional<QString>& keeper = candidates[i].duplicateOf;
        if (keeper && outcomes[size_t(i)]->status.isDone() && !trashedCopyOf.contains(*keeper))
            trashedCopyOf.insert(*keeper, candidates[i].file.path());
    }
    QList<qsizetype> rest;
    for (const qsizetype i : kept) {
        const QString path = candidates[i].file.path();
        const auto copy = trashedCopyOf.constFind(path);
        if (copy == trashedCopyOf.constEnd()) {
            rest.append(i);
            continue;
        }
        outcomes[size_t(i)] = OrganizerItemOutcome{
            path, OrganizerItemStatus::skipped(L(SkipReason::keptLastCopy, {DirectoryAuthorizer::abbreviateTilde(*copy)}))};
    }
    if (!rest.isEmpty())
        run(rest);
    return inInputOrder();
}

QList<OrganizerItemOutcome> OrganizerExecutor::moveFilesToTrash(const QList<ScannedFile>& files, const std::stop_token& stop)
{
    QList<TrashRequest> requests;
    requests.reserve(files.size());
    for (const ScannedFile& file : files)
        requests.append({file, std::nullopt, std::nullopt});
    return trash(requests, stop);
}

QList<OrganizerItemOutcome> OrganizerExecutor::trash(const QList<TrashRequest>& requests, const std::stop_token& stop)
{
    const std::lock_guard guard(*m_lock);
    reconcile();
    QList<OrganizerItemOutcome> outcomes;
    outcomes.reserve(requests.size());
    FolderTrash folders(m_trasher);
    for (const TrashRequest& request : requests) {
        if (stop.stop_requested())
            outcomes.append({request.file.path(), OrganizerItemStatus::cancelled()});
        else
            outcomes.append(trashOne(request, folders));
    }
    m_log.info(QLatin1String(logCategory), QStringLiteral("Moved %1 of %2 file(s) to the Trash")
                                               .arg(doneCount(outcomes))
                                               .arg(requests.size()));
    return outcomes;
}

OrganizerItemOutcome OrganizerExecutor::trashOne(const TrashRequest& request, FolderTrash& folders) const
{
    const QString given = request.file.path();
    QString path;
    try {
        path = m_authorizer.authorize(given, DirectoryAuthorizer::PathOrigin::program);
    } catch (...) {
        return {given, failure(given)};
    }
    const auto outcome = [&path](OrganizerItemStatus status) { return OrganizerItemOutcome{path, std::move(status)}; };
    if (m_scanner.isProtected(path))
        return outcome(OrganizerItemStatus::skippedFor(SkipReason::protectedLocation));
    const std::optional<EntryInfo> found = TreeWalker::stat(path);
    if (!found)
        return outcome(OrganizerItemStatus::skippedFor(SkipReason::noLongerExists));
    // The path resolves through a link now standing where the scanned file
    // was; a path given in its canonical form was looked at just now.
    if (given == path ? found->type == EntryType::symlink : missingOrLink(given))
        return outcome(OrganizerItemStatus::skippedFor(SkipReason::changedSinceAnalysis));
    const std::optional<QDateTime> scannedModified = request.file.modified();
    if (scannedModified && changedSince(found->modified, *scannedModified))
        return outcome(OrganizerItemStatus::skippedFor(SkipReason::changedSinceAnalysis));
    if (request.related && !somethingAt(*request.related))
        return outcome(OrganizerItemStatus::skippedFor(SkipReason::relatedMissing));
    // Only the file looked at may go (for a duplicate, the one hashed).
    const FolderTrash::Identity identity{dev_t(found->device), ino_t(found->inode)};
    if (request.keeper) {
        switch (checkAgainstKeeper(path, FileIdentity{identity.device, identity.inode, 0}, *request.keeper,
                                   m_afterHashing)) {
        case KeeperCheck::matches:
            break;
        case KeeperCheck::keeperChanged:
            return outcome(OrganizerItemStatus::skippedFor(SkipReason::keeperChanged));
        case KeeperCheck::copyChanged:
            return outcome(OrganizerItemStatus::skippedFor(SkipReason::changedSinceAnalysis));
        }
    }

    // From here on the file is reached through its folder's descriptor only;
    // whatever it became since the look above (a link, a mount, another
    // file, nothing) is no longer the scanned file.
    try {
        if (folders.trash(rootOf(path), path, {identity}, [&] { beforeChange(path, {}); }))
            return outcome(OrganizerItemStatus::skippedFor(SkipReason::changedSinceAnalysis));
    } catch (...) {
        return {given, failure(given)};
    }
    return outcome(OrganizerItemStatus::done());
}

QList<OrganizerItemOutcome> OrganizerExecutor::moveJunkToTrash(const QList<JunkItem>& items, const JunkScanner& allowedBy,
                                                               const std::stop_token& stop)
{
    const std::lock_guard guard(*m_lock);
    // The junk scanner's places are the only gate here: junk lies in the
    // Library, which the folder authoriser and the protected paths refuse.
    QStringList containers;
    for (const JunkContainer& container : allowedBy.locations().containers)
        containers.append(allowedBy.home() + container.relativePath);
    QStringList singles;
    for (const JunkSingleLocation& single : allowedBy.locations().singles)
        singles.append(allowedBy.home() + single.relativePath);
    // The place an allowed item is reached from: its container, or the
    // home folder for a single location; empty when it is not allowed.
    const auto allowedFrom = [&](const QString& path) {
        if (singles.contains(path))
            return allowedBy.home();
        for (const QString& container : containers) {
            if (path != container && DirectoryAuthorizer::isDescendant(path, container))
                return container;
        }
        return QString();
    };

    reconcile();
    QList<OrganizerItemOutcome> outcomes;
    outcomes.reserve(items.size());
    FolderTrash folders(m_trasher);
    for (const JunkItem& item : items) {
        const auto outcome = [&item](OrganizerItemStatus status) { return OrganizerItemOutcome{item.path, std::move(status)}; };
        if (stop.stop_requested()) {
            outcomes.append(outcome(OrganizerItemStatus::cancelled()));
            continue;
        }
        // Judged by where the path really leads: ".." parts and links are resolved.
        const QString path = DirectoryAuthorizer::normalize(item.path);
        const QString base = allowedFrom(path);
        if (base.isEmpty()) {
            outcomes.append(outcome(OrganizerItemStatus::skippedFor(SkipReason::notJunkLocation)));
            continue;
        }
        if (!somethingAt(path)) {
            outcomes.append(outcome(OrganizerItemStatus::skippedFor(SkipReason::junkMissing)));
            continue;
        }
        try {
            const std::optional<FolderTrash::Refusal> refusal = folders.trash(
                DirectoryAuthorizer::normalize(base), path, {}, [&] { beforeChange(path, {}); });
            outcomes.append(outcome(refusal ? OrganizerItemStatus::skipped(FolderTrash::reasonText(*refusal))
                                            : OrganizerItemStatus::done()));
        } catch (...) {
            outcomes.append(outcome(failure(path)));
        }
    }
    m_log.info(QLatin1String(logCategory), QStringLiteral("Moved %1 of %2 cache/log/backup item(s) to the Trash")
                                               .arg(doneCount(outcomes))
                                               .arg(items.size()));
    return outcomes;
}

} // namespace velmora
