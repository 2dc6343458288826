/*
 * Asks statvfs about the volume that holds a path and turns its block counts into bytes.
 */
#include "Platform/VolumeSpace.h"

#include <QFile>

#include <sys/statvfs.h>

namespace velmora::VolumeSpace {

std::optional<VolumeCapacity> of(const QString& path)
{
    struct statvfs info {};
    if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Block counts are in units of f_frsize; where that is zero, f_bsize stands in.
    const auto unit = static_cast<qint64>(info.f_frsize ? info.f_frsize : info.f_bsize);
    return VolumeCapacity{static_cast<qint64>(info.f_bavail) * unit, static_cast<qint64>(info.f_blocks) * unit};
}

} // namespace velmora::VolumeSpace
