#include "Platform/AtomicFile.h"

#include "Platform/PlatformError.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::AtomicFile {

namespace {

// Removes the temporary file unless it was renamed into place.
struct TemporaryFile {
    QByteArray path;
    int fd = -1;
    bool placed = false;

    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!placed && !path.isEmpty())
            ::unlink(path.constData());
    }
};

[[noreturn]] void fail(int code)
{
    throw PlatformError::posix(code);
}

// Writes all of `bytes` to the open temporary file, gives it `mode` and
// syncs it to the disk; every step checked.
void writeSynced(int fd, const QByteArray& bytes, mode_t mode)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail(errno);
        data += written;
        left -= written;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        fail(errno);
}

// The temporary entry of replaceAt: removed from its folder unless it was
// renamed into place.
struct TemporaryEntry {
    int folder = -1;
    QByteArray name;
    int fd = -1;
    bool placed = false;

    ~TemporaryEntry()
    {
        if (fd >= 0)
            ::close(fd);
        if (!placed && !name.isEmpty())
            ::unlinkat(folder, name.constData(), 0);
    }
};

} // namespace

void replace(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const QByteArray target = QFile::encodeName(path);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash + 1);
    const QByteArray name = slash < 0 ? target : target.mid(slash + 1);

    TemporaryFile temporary;
    QByteArray pattern = folder + '.' + name.left(200) + ".XXXXXX";
    temporary.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (temporary.fd < 0)
        fail(errno);
    temporary.path = pattern;

    writeSynced(temporary.fd, bytes, mode);
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    // rename() replaces a link at the target instead of following it.
    if (::rename(temporary.path.constData(), target.constData()) != 0)
        fail(errno);
    temporary.placed = true;
}

void replaceAt(int folder, const QByteArray& name, const QByteArray& bytes, mode_t mode)
{
    constexpr int attempts = 100;
    TemporaryEntry temporary;
    temporary.folder = folder;
    for (int attempt = 0; attempt < attempts && temporary.fd < 0; ++attempt) {
        const QByteArray candidate = '.' + name.left(200) + '.'
            + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::openat(folder, candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            temporary.fd = fd;
            temporary.name = candidate;
        } else if (errno != EEXIST) {
            fail(errno);
        }
    }
    if (temporary.fd < 0)
        fail(EEXIST);
    writeSynced(temporary.fd, bytes, mode);
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    // renameat() replaces a link at the target instead of following it.
    if (::renameat(folder, temporary.name.constData(), folder, name.constData()) != 0)
        fail(errno);
    temporary.placed = true;
}

void checkStoredTarget(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT)
            return;
        fail(errno);
    }
    if (S_ISLNK(info.st_mode))
        fail(ELOOP);
    if (S_ISDIR(info.st_mode))
        fail(EISDIR);
    if (!S_ISREG(info.st_mode))
        fail(EINVAL);
    if (info.st_uid != ::geteuid())
        fail(EACCES);
}

} // namespace velmora::AtomicFile
