#pragma once

#include "Platform/MountInfo.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::StandardLocations {

// Where removable and extra disks are mounted on Linux.
inline constexpr const char* volumeFolders[] = {"/media/", "/run/media/", "/mnt/"};

// The writable disk volumes among `mounts`: no kernel or memory file system,
// mounted below one of volumeFolders; each mount point once, in ascending order.
// Mounts the file manager hides are left out: those marked x-gvfs-hide, snap
// and other squashfs images, anything below a hidden ("."-named) folder, and
// the system's own places (/boot…, gvfs under /run/user/).
QStringList externalVolumes(const QList<MountEntry>& mounts);

// The same for this process's mounts, with the user-space options of fstab
// and libmount's table (where x-gvfs-hide is written).
QStringList externalVolumes();

// `home` first, then `volumes`, or the connected external volumes when absent.
QStringList allUserLocations(const QString& home, const std::optional<QStringList>& volumes = std::nullopt);

} // namespace velmora::StandardLocations
