#pragma once

#include "Organizer/JunkItem.h"

#include <QList>
#include <QStringList>

namespace velmora {

// The items of one group of a junk report, largest first.
struct JunkGroup {
    JunkKind kind = JunkKind::appCache;
    QList<JunkItem> items;

    bool operator==(const JunkGroup&) const = default;
};

// Where the items of one group lie in a junk report's items, largest first.
struct JunkGroupIndexes {
    JunkKind kind = JunkKind::appCache;
    QList<qsizetype> items;
};

// The result of one junk scan. A plain value; safe to read from any thread.
struct JunkReport {
    QList<JunkItem> items;    // largest first
    QStringList inaccessible; // ready-to-show texts about locations that could not be listed
    qint64 trashBytes = 0;    // allocated size of the Trash; 0 when it could not be measured

    // Sum of the items' sizes; the Trash is not included.
    qint64 totalBytes() const;
    // One group per kind that has items, in kind order; inside a group the
    // items are sorted largest first, equal sizes keeping their order.
    QList<JunkGroup> byKind() const;
    // The same groups as indexes into `items`: nothing is copied.
    QList<JunkGroupIndexes> indexesByKind() const;

    bool operator==(const JunkReport&) const = default;
};

} // namespace velmora
