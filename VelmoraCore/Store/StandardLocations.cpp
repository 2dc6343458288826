/*
 * Picks the mounted volumes a user would regard as extra disks and lists them after the home
 * folder. The mount table is reduced to one entry per mount point, filtered, and sorted.
 */
#include "Store/StandardLocations.h"

#include <QHash>

#include <algorithm>

namespace velmora::StandardLocations {

namespace {

bool isUnderVolumeFolder(const QString& mountPoint)
{
    for (const char* folder : volumeFolders) {
        const QLatin1String prefix(folder);
        // The length test demands something after the prefix: "/mnt/disk" passes, "/mnt/" does
        // not.
        if (mountPoint.startsWith(prefix) && mountPoint.size() > prefix.size())
            return true;
    }
    return false;
}

// What the file manager leaves out of its list of volumes.
bool isHidden(const MountEntry& entry)
{
    // The mark may stand in either option list, so both are searched.
    if (entry.mountOptions.contains(QLatin1String("x-gvfs-hide"))
        || entry.superOptions.contains(QLatin1String("x-gvfs-hide")))
        return true;
    if (entry.fsType == QLatin1String("squashfs"))
        return true;
    for (const char* prefix : {"/boot", "/run/user/", "/snap/"}) {
        if (entry.mountPoint.startsWith(QLatin1String(prefix)))
            return true;
    }
    // Checks each part of the path, so "/media/.cache/disk" is hidden although its last part has
    // no dot.
    for (const QStringView part : QStringView(entry.mountPoint).split(u'/', Qt::SkipEmptyParts)) {
        if (part.startsWith(u'.'))
            return true;
    }
    return false;
}

} // namespace

QStringList externalVolumes(const QList<MountEntry>& mounts)
{
    // Of mounts stacked on one point only the last listed is visible.
    QHash<QString, const MountEntry*> visible;
    // Inserting replaces an earlier entry for the same point. The pointers refer into `mounts`,
    // which outlives the map.
    for (const MountEntry& entry : mounts)
        visible.insert(entry.mountPoint, &entry);
    QStringList out;
    for (const MountEntry* entry : std::as_const(visible)) {
        if (entry->isWritable() && !entry->isPseudo() && !isHidden(*entry) && isUnderVolumeFolder(entry->mountPoint))
            out.append(entry->mountPoint);
    }
    // QHash has no defined order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

QStringList externalVolumes()
{
    return externalVolumes(MountInfo::readSelfWithUserOptions());
}

QStringList allUserLocations(const QString& home, const std::optional<QStringList>& volumes)
{
    QStringList out{home};
    // An empty list is not the same as none: it gives the home folder alone, without reading the
    // mounts.
    out.append(volumes ? *volumes : externalVolumes());
    return out;
}

} // namespace velmora::StandardLocations
