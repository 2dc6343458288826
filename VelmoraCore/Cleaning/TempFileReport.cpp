/*
 * Sums and groups the items of a finished scan without changing them, passing over the whole list
 * once per kind so that the groups follow the order of allCases.
 */
#include "Cleaning/TempFileReport.h"

#include <algorithm>

namespace velmora {

qint64 TempFileReport::totalBytes() const
{
    qint64 total = 0;
    for (const TempFileItem& item : items)
        total += item.sizeBytes;
    return total;
}

QList<TempFileGroup> TempFileReport::byKind() const
{
    QList<TempFileGroup> groups;
    for (TempFileKind kind : allCases<TempFileKind>()) {
        TempFileGroup group{kind, {}};
        for (const TempFileItem& item : items) {
            if (item.kind == kind)
                group.items.append(item);
        }
        if (group.items.isEmpty())
            continue;
        // Sizes 5, 9, 5 become 9, 5, 5, with the two fives still in walk order.
        std::stable_sort(group.items.begin(), group.items.end(),
                         [](const TempFileItem& a, const TempFileItem& b) { return a.sizeBytes > b.sizeBytes; });
        groups.append(std::move(group));
    }
    return groups;
}

} // namespace velmora
