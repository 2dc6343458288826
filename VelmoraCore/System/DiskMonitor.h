#pragma once

#include "Platform/VolumeSpace.h"
#include "System/VolumeInfo.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace velmora {

struct MountEntry;

// Bytes one disk has read and written since boot.
struct DiskIO {
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    bool operator==(const DiskIO&) const = default;
};

// Disk traffic from /proc/diskstats and the mounted volumes from mountinfo
// and statvfs, under `root`. Stateless; safe from any thread; never throws.
namespace DiskMonitor {

using SpaceReader = std::function<std::optional<VolumeCapacity>(const QString& mountPoint)>;

// Folders whose read-only mounts (installation media, images) are not shown.
inline constexpr const char* removableMediaFolders[] = {"/media/", "/run/media/", "/mnt/"};

// Bytes read and written per whole disk of BlockDevices (sectors of 512 bytes).
QMap<QString, DiskIO> ioCounters(const QString& root = QStringLiteral("/"));
// The counters of a /proc/diskstats text for the named disks.
QMap<QString, DiskIO> parseDiskstats(const QByteArray& text, const QStringList& disks);
// Sum over the disks.
DiskIO ioTotals(const QMap<QString, DiskIO>& counters);

// The mounted volumes in mount order, without pseudo file systems, bind
// mounts of sub-folders, read-only mounts under the removable-media folders
// and volumes of no size. `space` defaults to VolumeSpace::of.
QList<VolumeInfo> volumes(const QString& root = QStringLiteral("/"), const SpaceReader& space = {});
QList<VolumeInfo> volumes(const QList<MountEntry>& mounts, const QString& root, const SpaceReader& space);

// A udev link name with its "\xHH" escapes decoded ("My\x20Disk").
QString decodeUdevName(const QString& name);

} // namespace DiskMonitor

} // namespace velmora
