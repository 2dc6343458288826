#pragma once

#include "Cleaning/TempFileKind.h"
#include "Organizer/CleanupConfidence.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// One temporary file or rebuildable cache folder offered for removal,
// identified by its path. A plain value, safe to pass between threads.
struct TempFileItem {
    QString path;
    TempFileKind kind = TempFileKind::temporaryFile;
    // Allocated bytes: a file's 512-byte blocks, or every regular file below a folder.
    qint64 sizeBytes = 0;
    // 1 for a file; the regular files counted in sizeBytes for a folder.
    qint64 fileCount = 1;
    // Whole seconds, from the item's own status (links not followed).
    std::optional<QDateTime> modified;
    bool isDirectory = false;
    QString reason; // already through L
    CleanupConfidence confidence = CleanupConfidence::low;

    const QString& id() const { return path; }
    bool operator==(const TempFileItem&) const = default;
};

} // namespace velmora
