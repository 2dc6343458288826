/*
 * Moves scanned temporary items to the Trash one by one, checking each again just before it goes
 * because the disk may have changed since the scan. A lambda run for each item makes the checks in
 * turn; the first that fails decides a skipped status, and an exception from the move itself
 * becomes a failed one. A refused item therefore does not end the loop, and the result holds one
 * outcome per item in input order.
 */
#include "Cleaning/TempFileCleaner.h"

#include "Organizer/FolderTrash.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FileErrorMapper.h"
#include "Store/ToolError.h"

namespace velmora {

namespace {

// Whole seconds; two absent times are equal, one absent and one present not.
bool sameModification(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->toSecsSinceEpoch() == b->toSecsSinceEpoch();
}

} // namespace

QList<OrganizerItemOutcome> TempFileCleaner::moveToTrash(const QList<TempFileItem>& items, const QDateTime& now,
                                                         const std::stop_token& stop) const
{
    QList<OrganizerItemOutcome> outcomes;
    outcomes.reserve(items.size());
    qsizetype moved = 0;
    FolderTrash folders(m_trasher);
    for (const TempFileItem& item : items) {
        const auto status = [&]() -> OrganizerItemStatus {
            // Looked at before each item, not during a move. After a stop the loop still runs on,
            // so that the remaining items get a cancelled outcome.
            if (stop.stop_requested())
                return OrganizerItemStatus::cancelled();
            // A folder on the way or the item itself replaced by a link
            // gives another canonical path.
            const QString canonical = DirectoryAuthorizer::normalize(item.path);
            if (canonical != item.path || !m_authorizer.isAuthorized(canonical)
                || m_protection.isProtected(canonical))
                return OrganizerItemStatus::skippedFor(TempFileSkipReason::outsideAuthorized);
            // The file the checks below look at, so that another one put in
            // its place before the move is not the one that goes.
            const std::optional<FolderTrash::Identity> identity = FolderTrash::identityOf(canonical);
            const Evaluation fresh = evaluate(canonical, now);
            if (fresh.kind() != Evaluation::Kind::offered)
                return OrganizerItemStatus::skippedFor(TempFileSkipReason::noLongerSafe);
            const TempFileItem& current = *fresh.item();
            // A file seen at 10:00:00.2 and now at 10:00:00.9 counts as unchanged, one at
            // 10:00:01.0 as changed. For a folder the time is not compared, only kind and type.
            if (current.kind != item.kind || current.isDirectory != item.isDirectory
                || (!item.isDirectory && !sameModification(current.modified, item.modified)))
                return OrganizerItemStatus::skippedFor(TempFileSkipReason::changedSinceScan);
            // Tested after the comparison, so a changed item is reported as changed even when its
            // identity could not be read.
            if (!identity)
                return OrganizerItemStatus::skippedFor(TempFileSkipReason::noLongerSafe);
            try {
                // A returned refusal becomes a skip with its text; an empty result goes on to
                // done.
                if (const auto refusal = folders.trash(m_authorizer.rootOf(canonical), canonical, {identity}, [&] {
                        if (m_beforeChange)
                            m_beforeChange(canonical);
                    }))
                    return OrganizerItemStatus::skipped(FolderTrash::reasonText(*refusal));
            } catch (const std::exception& error) {
                return OrganizerItemStatus::failed(FileErrorMapper::map(error, item.path).errorDescription());
            }
            return OrganizerItemStatus::done();
        }();
        moved += status.isDone();
        outcomes.append(OrganizerItemOutcome{item.path, status});
    }
    m_log->log(LogLevel::info, QStringLiteral("cleaner"),
               QStringLiteral("Moved %1 of %2 temporary/cache item(s) to the Trash").arg(moved).arg(items.size()));
    return outcomes;
}

} // namespace velmora
