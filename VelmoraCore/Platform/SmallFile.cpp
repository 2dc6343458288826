#include "Platform/SmallFile.h"

#include "Platform/UniqueFd.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::SmallFile {

namespace {

std::optional<QByteArray> readOpened(const UniqueFd& fd, qint64 limit)
{
    struct stat info {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit)
        return std::nullopt;
    // Room for one byte more than allowed shows a file that grew past the
    // limit since fstat.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit)
                return std::nullopt;
            bytes.resize(qsizetype(std::min<qint64>(limit + 1, qint64(bytes.size()) * 2)));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

} // namespace

std::optional<QByteArray> read(const QString& path, qint64 limit)
{
    // O_NONBLOCK: a FIFO at the name opens at once instead of waiting for a
    // writer; fstat then refuses it.
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    return readOpened(fd, limit);
}

std::optional<QByteArray> readAt(int folder, const QByteArray& name, qint64 limit)
{
    const UniqueFd fd(::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    return readOpened(fd, limit);
}

} // namespace velmora::SmallFile
