#pragma once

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
struct CleanupCandidate {
    ScannedFile file;
    CleanupReason reason = CleanupReason::duplicate;
    CleanupConfidence confidence = CleanupConfidence::low;
    QString detail;
    std::optional<QString> duplicateOf;
    std::optional<QString> relatedTo;

    QString id() const { return file.path(); }
    bool operator==(const CleanupCandidate&) const = default;
};

} // namespace velmora

// A clean-up analysis can offer tens of thousands of files: let the list grow
// in place.
Q_DECLARE_TYPEINFO(velmora::CleanupCandidate, Q_RELOCATABLE_TYPE);
