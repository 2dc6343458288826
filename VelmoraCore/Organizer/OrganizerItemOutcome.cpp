/*
 * Builds the skip statuses whose text comes from a fixed key, maps status kinds to raw text and
 * lists them, and counts finished items.
 */
#include "Organizer/OrganizerItemOutcome.h"

#include "Store/Localization.h"

#include <algorithm>

namespace velmora {

OrganizerItemStatus OrganizerItemStatus::cancelled()
{
    // Bypasses L, so the text equals the key whatever language is in use.
    return skipped(QString::fromLatin1(SkipReason::cancelled));
}

OrganizerItemStatus OrganizerItemStatus::skippedFor(const char* reasonKey)
{
    return skipped(L(reasonKey));
}

QString toRaw(OrganizerItemStatus::Kind kind)
{
    switch (kind) {
    case OrganizerItemStatus::Kind::skipped:
        return QStringLiteral("skipped");
    case OrganizerItemStatus::Kind::failed:
        return QStringLiteral("failed");
    case OrganizerItemStatus::Kind::done:
        return QStringLiteral("done");
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return {};
}

template <>
QList<OrganizerItemStatus::Kind> allCases<OrganizerItemStatus::Kind>()
{
    // Kept by hand: a new enumerator must be added here and in toRaw.
    return {OrganizerItemStatus::Kind::skipped, OrganizerItemStatus::Kind::failed, OrganizerItemStatus::Kind::done};
}

qsizetype doneCount(const QList<OrganizerItemOutcome>& outcomes)
{
    return std::count_if(outcomes.cbegin(), outcomes.cend(),
                         [](const OrganizerItemOutcome& outcome) { return outcome.status.isDone(); });
}

} // namespace velmora
