#include "Platform/AtomicFile.h"

#include "Platform/PlatformError.h"

#include <QFile>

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

    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(temporary.fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail(errno);
        data += written;
        left -= written;
    }
    if (::fchmod(temporary.fd, mode) != 0 || ::fsync(temporary.fd) != 0)
        fail(errno);
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    // rename() replaces a link at the target instead of following it.
    if (::rename(temporary.path.constData(), target.constData()) != 0)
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
