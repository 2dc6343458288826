#include "Platform/AtomicFile.h"

#include "Platform/PlatformError.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::AtomicFile {

namespace {

// How many fresh temporary names are tried before giving up.
constexpr int kNameAttempts = 100;
// The longest part of the file's name the temporary name repeats.
constexpr qsizetype kNamePart = 200;
// What a temporary file is created with when the final mode is set later:
// nobody else reads a half-written file.
constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kDefaultMode = 0666;

[[noreturn]] void fail(int code)
{
    throw PlatformError::posix(code);
}

QByteArray randomSuffix()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char& c : suffix)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return suffix;
}

} // namespace

Writer::Writer(const QString& path, std::optional<mode_t> mode) : m_mode(mode)
{
    const QByteArray target = QFile::encodeName(path);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    m_name = slash < 0 ? target : target.mid(slash + 1);
    if (m_name.isEmpty())
        fail(EISDIR);
    m_folder.reset(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder.isOpen())
        fail(errno);
    open();
}

Writer::Writer(int folder, const QByteArray& name, std::optional<mode_t> mode) : m_name(name), m_mode(mode)
{
    if (m_name.isEmpty() || m_name.contains('/'))
        fail(EINVAL);
    m_folder.reset(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!m_folder.isOpen())
        fail(errno);
    open();
}

void Writer::open()
{
    if (!m_mode) {
        // The file keeps its permissions, as an editor saving it would keep them.
        struct stat info {};
        if (::fstatat(m_folder.get(), m_name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            m_mode = info.st_mode & 07777;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QByteArray name = '.' + m_name.left(kNamePart) + '.' + randomSuffix();
        m_fd = ::openat(m_folder.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        m_mode ? kPrivateMode : kDefaultMode);
        if (m_fd >= 0) {
            m_temporary = name;
            return;
        }
        if (errno != EEXIST)
            fail(errno);
    }
    fail(EEXIST);
}

Writer::~Writer()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_placed && !m_temporary.isEmpty())
        ::unlinkat(m_folder.get(), m_temporary.constData(), 0);
}

void Writer::write(const char* data, qsizetype size)
{
    if (m_fd < 0)
        fail(EBADF);
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int code = written < 0 ? errno : EIO;
            ::close(std::exchange(m_fd, -1));
            fail(code);
        }
        data += written;
        size -= written;
    }
}

void Writer::commit()
{
    if (m_fd < 0)
        fail(EBADF);
    const int fd = std::exchange(m_fd, -1);
    if ((m_mode && ::fchmod(fd, *m_mode) != 0) || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        fail(code);
    }
    if (::close(fd) != 0)
        fail(errno);
    if (::renameat(m_folder.get(), m_temporary.constData(), m_folder.get(), m_name.constData()) != 0)
        fail(errno);
    m_placed = true;
    // Without it the rename may not outlive a power cut. A file system that
    // cannot sync a folder says EINVAL; it has nothing to sync.
    if (::fsync(m_folder.get()) != 0 && errno != EINVAL)
        fail(errno);
}

void replace(const QString& path, const QByteArray& bytes, std::optional<mode_t> mode)
{
    Writer writer(path, mode);
    writer.write(bytes);
    writer.commit();
}

void replaceAt(int folder, const QByteArray& name, const QByteArray& bytes, mode_t mode)
{
    Writer writer(folder, name, mode);
    writer.write(bytes);
    writer.commit();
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
