#pragma once

#include "Files/DiskSpace.h"
#include "Files/ScannedFile.h"
#include "Organizer/CleanupConfidence.h"
#include "Organizer/CleanupReason.h"

#include <QString>

#include <optional>

namespace velmora {

// One scanned file proposed for clean-up, with why, how safe and a sentence
// for the user. A plain value, freely copied between threads; identified by
// the file's path. `duplicateOf` is set only for duplicates (the copy that
// stays), `relatedTo` only for numbered copies and similar photos.
// `footprint` is the file on disk as the analysis left it, absent when it
// could not be looked at.
struct CleanupCandidate {
    ScannedFile file;
    CleanupReason reason = CleanupReason::duplicate;
    CleanupConfidence confidence = CleanupConfidence::low;
    QString detail;
    std::optional<QString> duplicateOf;
    std::optional<QString> relatedTo;
    std::optional<DiskFootprint> footprint;

    QString id() const { return file.path(); }
    // What moving the file to the Trash frees, for every figure of space:
    // its footprint, or its size as a file of its own when none was taken.
    // Sum with DiskSpaceTally, so that names of one file count once.
    DiskFootprint space() const { return footprint.value_or(DiskFootprint::ofSize(file.sizeBytes)); }
    bool operator==(const CleanupCandidate&) const = default;
};

} // namespace velmora

// A clean-up analysis can offer tens of thousands of files: let the list grow
// in place.
Q_DECLARE_TYPEINFO(velmora::CleanupCandidate, Q_RELOCATABLE_TYPE);
