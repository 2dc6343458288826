#pragma once

#include "Store/EnumText.h"

#include <QString>

namespace velmora {

// Why a file is proposed for clean-up. The declared order is the order of
// the report's groups and the second key of the candidate order; there is
// no ordering operator, the position in allCases() is used instead.
enum class CleanupReason {
    duplicate,
    similarImage,
    numberedCopy,
    partialDownload,
    officeLockFile,
    emptyFile,
    oldInstaller,
    extractedArchive,
    oldArchiveInDownloads,
    staleDownload,
    unwatchedVideo,
    largeUnused,
};

// The stored form: the case name.
QString toRaw(CleanupReason reason);
template <>
QList<CleanupReason> allCases<CleanupReason>();

// The section title shown for the reason, through L.
QString title(CleanupReason reason);

// Position of the reason in allCases(), for sorting.
int position(CleanupReason reason);

} // namespace velmora
