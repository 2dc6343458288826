#include "Platform/Directories.h"

#include "Platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace velmora::Directories {

QString dataHome()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : base;
}

void makePath(const QString& path, mode_t mode)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    if (::stat(encoded.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return;
        throw PlatformError::posix(ENOTDIR);
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash > 0)
        makePath(path.left(slash), mode);
    if (::mkdir(encoded.constData(), mode) == 0)
        return;
    if (errno != EEXIST)
        throw PlatformError::posix(errno);
    // Another process created something there between the check and here.
    if (::stat(encoded.constData(), &info) != 0)
        throw PlatformError::posix(errno);
    if (!S_ISDIR(info.st_mode))
        throw PlatformError::posix(ENOTDIR);
}

} // namespace velmora::Directories
