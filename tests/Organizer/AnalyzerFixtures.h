#pragma once

#include "Files/ScannedFile.h"
#include "Organizer/CleanupCandidate.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::test {

// The fixed "now" of the analyzer tests.
inline QDateTime fixedNow()
{
    return QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
}

inline std::optional<QDateTime> daysAgo(std::optional<int> days)
{
    if (!days)
        return std::nullopt;
    return fixedNow().addDays(-*days);
}

// A scanned file at `path`, its category taken from the name, its parent
// folder from the path.
inline ScannedFile scanned(const QString& path, qint64 size, std::optional<QDateTime> modified = std::nullopt,
                           std::optional<QDateTime> created = std::nullopt, bool isPackage = false)
{
    const QString parent = path.left(path.lastIndexOf(u'/'));
    return ScannedFile(path, size, isPackage ? FileCategory::other : FileCategories::classify(path), created,
                       modified, parent, parent, isPackage);
}

inline const CleanupCandidate* candidateFor(const QList<CleanupCandidate>& candidates, const QString& path)
{
    for (const CleanupCandidate& candidate : candidates) {
        if (candidate.file.path() == path)
            return &candidate;
    }
    return nullptr;
}

} // namespace velmora::test
