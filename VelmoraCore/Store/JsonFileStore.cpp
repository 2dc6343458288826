#include "Store/JsonFileStore.h"

#include "Platform/AtomicFile.h"
#include "Platform/Directories.h"
#include "Platform/PlatformError.h"
#include "Platform/UniqueFd.h"
#include "Store/DataFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::JsonFileStore {

namespace {

constexpr qsizetype kReadChunk = 64 * 1024;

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
    // The folder is reached without following a link slipped in below the
    // user's data folder, and held open: written through that descriptor,
    // nothing lands outside however the path changes meanwhile.
    const UniqueFd folder = Directories::openStoreFolder(DataFolder::folderOf(path), true, DataFolder::folderMode);
    const QByteArray name = QFile::encodeName(path.mid(path.lastIndexOf(u'/') + 1));
    // A link planted at the name is refused; one planted after this look
    // is replaced by the rename, never written through.
    AtomicFile::checkStoredTargetAt(folder.get(), name);
    AtomicFile::replaceAt(folder.get(), name, bytes);
}

} // namespace velmora::JsonFileStore
