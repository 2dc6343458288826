/*
 * Reads a volume's free and total bytes through VolumeSpace and judges whether too little is free.
 */
#include "Shell/DiskSpace.h"

#include "Platform/VolumeSpace.h"

#include <QDir>

namespace velmora::app {

DiskSpace DiskSpace::current()
{
    return of(QDir::homePath());
}

DiskSpace DiskSpace::of(const QString& path)
{
    const std::optional<VolumeCapacity> capacity = VolumeSpace::of(path);
    if (!capacity)
        return {};
    return DiskSpace{Values{capacity->free, capacity->total}};
}

bool DiskSpace::showsWarning() const
{
    if (!values || values->total < 1)
        return false;
    // The comparison is strict: 10 free of 100 gives no warning, 9 of 100 does.
    return static_cast<double>(values->free) / static_cast<double>(values->total) < warningFreeShare;
}

} // namespace velmora::app
