#include "Platform/Directories.h"

#include "Platform/PlatformError.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace velmora::Directories {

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
    // Another process may create the folder between the check and here.
    if (::mkdir(encoded.constData(), mode) != 0 && errno != EEXIST)
        throw PlatformError::posix(errno);
    if (::stat(encoded.constData(), &info) != 0)
        throw PlatformError::posix(errno);
    if (!S_ISDIR(info.st_mode))
        throw PlatformError::posix(ENOTDIR);
}

} // namespace velmora::Directories
