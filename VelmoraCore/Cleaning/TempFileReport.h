#pragma once

#include "Cleaning/TempFileItem.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace velmora {

// The items of one kind of a report, largest first.
struct TempFileGroup {
    TempFileKind kind = TempFileKind::temporaryFile;
    QList<TempFileItem> items;

    bool operator==(const TempFileGroup&) const = default;
};

// The result of one temporary-file scan. A plain value; safe to read from
// any thread.
struct TempFileReport {
    // The outermost authorised roots in ascending order (a protected one is
    // listed but was not walked).
    QStringList roots;
    QList<TempFileItem> items; // in the order the walk found them
    qint64 skippedRecent = 0;
    qint64 skippedNotOwned = 0;
    qint64 unreadableCount = 0;
    bool reachedLimit = false;
    QDateTime scannedAt;

    qint64 totalBytes() const;
    // One group per kind that has items, in kind order; inside a group the
    // items are sorted largest first, equal sizes keeping their order.
    QList<TempFileGroup> byKind() const;

    bool operator==(const TempFileReport&) const = default;
};

} // namespace velmora
