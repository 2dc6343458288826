#include "Shell/DiskSpace.h"

#include <QDir>
#include <QFile>

#include <sys/statvfs.h>

namespace velmora::app {

DiskSpace DiskSpace::current()
{
    return of(QDir::homePath());
}

DiskSpace DiskSpace::of(const QString& path)
{
    struct statvfs info {};
    if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    const auto unit = static_cast<qint64>(info.f_frsize ? info.f_frsize : info.f_bsize);
    return DiskSpace{Values{static_cast<qint64>(info.f_bavail) * unit, static_cast<qint64>(info.f_blocks) * unit}};
}

bool DiskSpace::showsWarning() const
{
    if (!values || values->total < 1)
        return false;
    return static_cast<double>(values->free) / static_cast<double>(values->total) < warningFreeShare;
}

} // namespace velmora::app
