#pragma once

#include "Organizer/CleanupConfidence.h"
#include "Organizer/JunkKind.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// One folder or file of caches, logs, backups or developer leftovers offered
// for removal; identified by its path. A plain value, never stored.
struct JunkItem {
    QString path;
    JunkKind kind = JunkKind::appCache;
    QString title;
    qint64 sizeBytes = 0; // bytes allocated on disk
    CleanupConfidence confidence = CleanupConfidence::low;
    QString detail;
    std::optional<QDateTime> lastModified; // for a device backup: the backup date

    const QString& id() const { return path; }
    bool operator==(const JunkItem&) const = default;
};

} // namespace velmora
