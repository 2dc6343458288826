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
    for (JunkKind kind : allCases<JunkKind>()) {
        JunkGroup group{kind, {}};
        for (const JunkItem& item : items) {
            if (item.kind == kind)
                group.items.append(item);
        }
        if (group.items.isEmpty())
            continue;
        std::stable_sort(group.items.begin(), group.items.end(),
                         [](const JunkItem& a, const JunkItem& b) { return a.sizeBytes > b.sizeBytes; });
        groups.append(std::move(group));
    }
    return groups;
}

} // namespace velmora
