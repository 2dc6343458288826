#include "Store/JsonFileStore.h"

#include "Platform/AtomicFile.h"
#include "Platform/Directories.h"
#include "Platform/PlatformError.h"
#include "Platform/UniqueFd.h"
#include "Store/DataFolder.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::JsonFileStore {

namespace {

constexpr qsizetype kReadChunk = 64 * 1024;

// QSaveFile reports only a text; the errno of the failing call is usually
// still set, and EIO stands in when it is not.
[[noreturn]] void throwWriteFailure(const QSaveFile& file)
{
    const int code = errno != 0 ? errno : EIO;
    throw PlatformError(QString::fromLatin1(PlatformError::posixErrorDomain), code, file.errorString());
}

} // namespace

std::optional<QByteArray> read(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const UniqueFd fd(::open(encoded.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw PlatformError::posix(errno);
    }
    QByteArray bytes;
    for (;;) {
        const qsizetype used = bytes.size();
        bytes.resize(used + kReadChunk);
        const ssize_t count = ::read(fd.get(), bytes.data() + used, size_t(kReadChunk));
        if (count < 0 && errno == EINTR) {
            bytes.resize(used);
            continue;
        }
        if (count < 0)
            throw PlatformError::posix(errno);
        bytes.resize(used + qsizetype(count));
        if (count == 0)
            return bytes;
    }
}

void write(const QString& path, const QByteArray& bytes)
{
    Directories::makePath(DataFolder::folderOf(path), DataFolder::folderMode);
    // QSaveFile writes through a link to its target: a link planted here
    // would have the program overwrite a file elsewhere.
    AtomicFile::checkStoredTarget(path);
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throwWriteFailure(file);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throwWriteFailure(file);
}

} // namespace velmora::JsonFileStore
