/*
 * Loads a property list from disk in one bounded read and hands the bytes to the parser. The file
 * is opened first and then examined through its descriptor, so the type and size checks concern
 * the very file that is read.
 */
#include "Store/PropertyListFile.h"

#include "Platform/PropertyList.h"
#include "Platform/UniqueFd.h"
#include "Store/FileErrorMapper.h"
#include "Store/ToolError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::PropertyListFile {

QVariant read(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps a FIFO in place of the file from blocking the open;
    // only regular files are read.
    const UniqueFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isOpen())
        throw FileErrorMapper::mapPOSIX(errno, path);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw FileErrorMapper::mapPOSIX(errno, path);
    if (S_ISDIR(info.st_mode))
        throw ToolError::isADirectory(path);
    if (!S_ISREG(info.st_mode))
        throw PropertyListError(QStringLiteral("not a regular file"));
    // Checked before the buffer is allocated, so the limit also bounds memory use.
    if (info.st_size > maxFileBytes)
        throw ToolError::fileTooLarge(path, info.st_size, maxFileBytes);

    QByteArray data(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    // A read may return fewer bytes than asked, so it repeats until the size seen by fstat is
    // reached; bytes appended later are ignored.
    while (filled < data.size()) {
        const ssize_t got = ::read(fd.get(), data.data() + filled, size_t(data.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw FileErrorMapper::mapPOSIX(errno, path);
        if (got == 0)
            break; // the file shrank while being read
        filled += got;
    }
    // Drops the uninitialised tail left when the file ended early.
    data.truncate(filled);
    return PropertyList::parse(data);
}

} // namespace velmora::PropertyListFile
