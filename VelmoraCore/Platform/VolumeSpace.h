#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Free and total bytes of one volume. A plain value.
struct VolumeCapacity {
    qint64 free = 0;  // what an unprivileged user may still write
    qint64 total = 0;

    bool operator==(const VolumeCapacity&) const = default;
};

namespace VolumeSpace {

// The capacity of the volume holding `path` (statvfs: f_bavail and f_blocks
// in units of f_frsize); absent when the query fails. Never throws; safe
// from any thread.
std::optional<VolumeCapacity> of(const QString& path);

} // namespace VolumeSpace

} // namespace velmora
