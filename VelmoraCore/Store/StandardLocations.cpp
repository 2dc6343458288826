#include "Store/StandardLocations.h"

#include <QHash>

#include <algorithm>

namespace velmora::StandardLocations {

namespace {

bool isUnderVolumeFolder(const QString& mountPoint)
{
    for (const char* folder : volumeFolders) {
        const QLatin1String prefix(folder);
        if (mountPoint.startsWith(prefix) && mountPoint.size() > prefix.size())
            return true;
    }
    return false;
}

} // namespace

QStringList externalVolumes(const QList<MountEntry>& mounts)
{
    // Of mounts stacked on one point only the last listed is visible.
    QHash<QString, const MountEntry*> visible;
    for (const MountEntry& entry : mounts)
        visible.insert(entry.mountPoint, &entry);
    QStringList out;
    for (const MountEntry* entry : std::as_const(visible)) {
        if (entry->isWritable() && !entry->isPseudo() && isUnderVolumeFolder(entry->mountPoint))
            out.append(entry->mountPoint);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QStringList externalVolumes()
{
    return externalVolumes(MountInfo::readSelf());
}

QStringList allUserLocations(const QString& home, const std::optional<QStringList>& volumes)
{
    QStringList out{home};
    out.append(volumes ? *volumes : externalVolumes());
    return out;
}

} // namespace velmora::StandardLocations
