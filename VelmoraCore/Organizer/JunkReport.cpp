/*
 * Derives the total and the per-kind groups from a report's flat item list, which stays unchanged.
 * indexesByKind does the grouping and sorting on positions alone; byKind then copies the items at
 * those positions, so both give the same groups in the same order.
 */
#include "Organizer/JunkReport.h"

#include <algorithm>

namespace velmora {

qint64 JunkReport::totalBytes() const
{
    qint64 total = 0;
    for (const JunkItem& item : items)
        total += item.sizeBytes;
    return total;
}

QList<JunkGroup> JunkReport::byKind() const
{
    QList<JunkGroup> groups;
    for (const JunkGroupIndexes& kind : indexesByKind()) {
        JunkGroup group{kind.kind, {}};
        group.items.reserve(kind.items.size());
        for (const qsizetype index : kind.items)
            group.items.append(items[index]);
        groups.append(std::move(group));
    }
    return groups;
}

QList<JunkGroupIndexes> JunkReport::indexesByKind() const
{
    QList<JunkGroupIndexes> groups;
    for (JunkKind kind : allCases<JunkKind>()) {
        JunkGroupIndexes group{kind, {}};
        // Positions are gathered in ascending order, so the stable sort below keeps report order
        // between equals: sizes 5, 9, 5 give 1, 0, 2.
        for (qsizetype index = 0; index < items.size(); ++index) {
            if (items[index].kind == kind)
                group.items.append(index);
        }
        if (group.items.isEmpty())
            continue;
        std::stable_sort(group.items.begin(), group.items.end(),
                         [this](qsizetype a, qsizetype b) { return items[a].sizeBytes > items[b].sizeBytes; });
        groups.append(std::move(group));
    }
    return groups;
}

} // namespace velmora
