#include "Platform/AtomicFile.h"

#include "Platform/NativeName.h"
#include "Platform/PlatformError.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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
// The random part that ends a temporary name.
constexpr qsizetype kSuffixLength = 6;

[[noreturn]] void fail(int code)
{
    throw PlatformError::posix(code);
}

QByteArray randomSuffix()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(kSuffixLength, Qt::Uninitialized);
    for (char& c : suffix)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return suffix;
}

// Whether the entry `name` of `folder` is still the file open as `fd`.
bool isEntry(int folder, const QByteArray& name, int fd)
{
    struct stat entry {};
    struct stat open {};
    return ::fstatat(folder, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0
        && entry.st_dev == open.st_dev && entry.st_ino == open.st_ino;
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
        const int fd = ::openat(m_folder.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                m_mode ? kPrivateMode : kDefaultMode);
        if (fd < 0) {
            if (errno != EEXIST)
                fail(errno);
            continue;
        }
        // Locked, the file is ours until it is renamed or removed: the
        // start-up sweep leaves a locked temporary alone. The sweep may have
        // taken it between its creation and the lock: the name is then gone
        // (or another file's), and a fresh one is made.
        UniqueFd lock(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!lock.isOpen() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(fd);
            if (code == EWOULDBLOCK)
                continue;
            fail(code);
        }
        if (!isEntry(m_folder.get(), name, fd)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_lock = std::move(lock);
        m_temporary = name;
        return;
    }
    fail(EEXIST);
}

Writer::~Writer()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Removed while the lock is held; the lock goes with m_lock after it.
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
    // m_lock still holds the flock here, so no sweep takes the file before
    // it has its name.
    if (::renameat(m_folder.get(), m_temporary.constData(), m_folder.get(), m_name.constData()) != 0)
        fail(errno);
    m_placed = true;
    m_lock.reset();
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

void replaceAt(int folder, const QByteArray& name, const QByteArray& bytes, std::optional<mode_t> mode)
{
    Writer writer(folder, name, mode);
    writer.write(bytes);
    writer.commit();
}

namespace {

void checkStoredInfo(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        fail(ELOOP);
    if (S_ISDIR(info.st_mode))
        fail(EISDIR);
    if (!S_ISREG(info.st_mode))
        fail(EINVAL);
    if (info.st_uid != ::geteuid())
        fail(EACCES);
}

} // namespace

void checkStoredTarget(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT)
            return;
        fail(errno);
    }
    checkStoredInfo(info);
}

void checkStoredTargetAt(int folder, const QByteArray& name)
{
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        fail(errno);
    }
    checkStoredInfo(info);
}

bool isTemporaryName(const QByteArray& name)
{
    // "." + at least one byte of the name + "." + the random part.
    if (name.size() < 3 + kSuffixLength || !name.startsWith('.') || name.at(name.size() - kSuffixLength - 1) != '.')
        return false;
    for (qsizetype at = name.size() - kSuffixLength; at < name.size(); ++at) {
        const char c = name.at(at);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

int removeAbandonedTemporaries(const QString& folder)
{
    const int folderFd = ::open(NativeName::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    const UniqueFd owned(folderFd);
    QList<QByteArray> names;
    {
        const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
        DIR* listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
        if (listing == nullptr) {
            if (listFd >= 0)
                ::close(listFd);
            return 0;
        }
        while (const dirent* entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (isTemporaryName(name))
                names.append(name);
        }
        ::closedir(listing);
    }
    int removed = 0;
    for (const QByteArray& name : names) {
        const UniqueFd fd(::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        // A writer holds its lock until the file is renamed or removed; a
        // lock taken here means none is writing it. Still the same entry
        // under the lock: not renamed into place meanwhile.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !isEntry(folderFd, name, fd.get()))
            continue;
        if (::unlinkat(folderFd, name.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace velmora::AtomicFile
