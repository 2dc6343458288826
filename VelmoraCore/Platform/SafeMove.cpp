#include "Platform/SafeMove.h"

#include "Files/TreeWalker.h"
#include "Platform/PlatformError.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::SafeMove {

namespace {

constexpr int kMaxTemporaryNameAttempts = 100;
constexpr mode_t kPrivateMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;
constexpr qsizetype kCopyChunk = 1 << 20;
constexpr auto kTemporaryInfix = ".velmora-move-";

[[noreturn]] void fail(int code)
{
    throw PlatformError::posix(code);
}

// The errors with which rename(2) says that it does not know RENAME_NOREPLACE.
bool refusesNoReplace(int code)
{
    return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == ENOTSUP;
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Renames without replacing; returns 0 or the errno of the rename (EXDEV
// among them). Falls back to linkThenUnlink, which throws, where the flag is
// refused.
int renameWithoutReplacing(const QByteArray& source, const QByteArray& destination)
{
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int code = errno;
    if (!refusesNoReplace(code))
        return code;
    linkThenUnlink(QFile::decodeName(source), QFile::decodeName(destination));
    return 0;
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// A copy of one source tree under a temporary name, with the list of what it
// made, so that a failed copy removes exactly its own entries and a finished
// one removes exactly the source entries it copied.
class TreeCopy {
public:
    explicit TreeCopy(QByteArray source) : m_source(std::move(source)) {}

    // Copies the source beside `destination`; returns the temporary path.
    // Throws PlatformError after removing what it made.
    QByteArray make(const QByteArray& destination)
    {
        try {
            struct stat info {};
            if (::lstat(m_source.constData(), &info) != 0)
                fail(errno);
            m_top = claimTemporary(destination, info);
            if (S_ISDIR(info.st_mode))
                copyChildren();
            finishFolders();
            return m_top;
        } catch (...) {
            discard();
            throw;
        }
    }

    // Removes the copy (after a failure to place it).
    void discard() const
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            remove(it->copy, it->isFolder);
    }

    // Removes the copied entries from the source, deepest first. Entries that
    // cannot be removed, and folders that hold something new, stay.
    void removeSource() const
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            remove(it->source, it->isFolder);
    }

    bool isFolder() const { return !m_made.empty() && m_made.front().isFolder; }

private:
    struct Made {
        QByteArray source;
        QByteArray copy;
        bool isFolder = false;
        struct stat info {};
    };

    static int remove(const QByteArray& path, bool isFolder)
    {
        return isFolder ? ::rmdir(path.constData()) : ::unlink(path.constData());
    }

    QByteArray claimTemporary(const QByteArray& destination, const struct stat& info)
    {
        const QByteArray stem = parentOf(destination) + "/." + nameOf(destination) + kTemporaryInfix;
        for (int attempt = 0; attempt < kMaxTemporaryNameAttempts; ++attempt) {
            const QByteArray candidate = stem + QByteArray::number(QRandomGenerator::global()->generate(), 16);
            try {
                copyEntry(m_source, candidate, info);
                return candidate;
            } catch (const PlatformError& error) {
                if (error.code() != EEXIST)
                    throw;
            }
        }
        fail(EEXIST);
    }

    void copyChildren()
    {
        int error = 0;
        const auto visit = [&](const TreeEntry& entry) {
            const QByteArray path(entry.path.data(), qsizetype(entry.path.size()));
            struct stat info {};
            if (::lstat(path.constData(), &info) != 0) {
                error = errno;
                return WalkAction::stop;
            }
            try {
                copyEntry(path, m_top + path.mid(m_source.size()), info);
            } catch (const PlatformError& failure) {
                error = failure.code();
                return WalkAction::stop;
            }
            return WalkAction::proceed;
        };
        TreeWalker walker;
        walker.onError([&](std::string_view, int code, WalkFailure) {
            if (error == 0)
                error = code == 0 ? EIO : code;
        });
        const TreeWalker::Outcome outcome = walker.walk(std::string_view(m_source.constData(), size_t(m_source.size())), visit);
        if (error == 0 && !outcome.rootOpened)
            error = outcome.rootError == 0 ? EIO : outcome.rootError;
        if (error != 0)
            fail(error);
    }

    // Makes one entry at `copy`; a folder stays private and empty until
    // finishFolders gives it its own permissions and times.
    void copyEntry(const QByteArray& source, const QByteArray& copy, const struct stat& info)
    {
        if (S_ISDIR(info.st_mode)) {
            if (::mkdir(copy.constData(), kPrivateMode) != 0)
                fail(errno);
            m_made.push_back({source, copy, true, info});
        } else if (S_ISLNK(info.st_mode)) {
            copyLink(source, copy, info);
        } else if (S_ISREG(info.st_mode)) {
            copyFile(source, copy);
        } else {
            fail(EOPNOTSUPP);
        }
    }

    void copyLink(const QByteArray& source, const QByteArray& copy, const struct stat& info)
    {
        QByteArray target(qsizetype(info.st_size) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(source.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            fail(errno);
        if (length >= target.size())
            fail(EIO); // the link changed while it was read
        target.truncate(length);
        if (::symlink(target.constData(), copy.constData()) != 0)
            fail(errno);
        m_made.push_back({source, copy, false, info});
        // Owners are kept where the process may set them; otherwise the mover owns the copy.
        [[maybe_unused]] const int owned = ::lchown(copy.constData(), info.st_uid, info.st_gid);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::utimensat(AT_FDCWD, copy.constData(), times, AT_SYMLINK_NOFOLLOW);
    }

    void copyFile(const QByteArray& source, const QByteArray& copy)
    {
        // Non-blocking and without following a link: the entry may have been
        // swapped for a FIFO or a link since it was listed.
        const int in = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (in < 0)
            fail(errno);
        struct stat info {};
        const int statCode = ::fstat(in, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : EOPNOTSUPP);
        if (statCode != 0) {
            ::close(in);
            fail(statCode);
        }
        const int out = ::open(copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
        if (out < 0) {
            const int code = errno;
            ::close(in);
            fail(code);
        }
        m_made.push_back({source, copy, false, info});
        const int code = copyContents(in, out, info);
        ::close(in);
        if (::close(out) != 0 && code == 0)
            fail(errno);
        if (code != 0)
            fail(code);
    }

    // Returns 0 or the errno of the first step that failed.
    static int copyContents(int in, int out, const struct stat& info)
    {
        QByteArray buffer(kCopyChunk, Qt::Uninitialized);
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (got == 0)
                break;
            if (!writeAll(out, buffer.constData(), got))
                return errno;
        }
        // chown before chmod: changing the owner clears set-user-ID bits.
        [[maybe_unused]] const int owned = ::fchown(out, info.st_uid, info.st_gid);
        if (::fchmod(out, info.st_mode & 07777) != 0)
            return errno;
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::futimens(out, times) != 0)
            return errno;
        // The data must be on disk before the source is removed.
        if (::fsync(out) != 0)
            return errno;
        return 0;
    }

    // Gives the copied folders their owners, permissions and times, deepest
    // first, so that filling a folder does not change its time afterwards.
    void finishFolders() const
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
            if (!it->isFolder)
                continue;
            [[maybe_unused]] const int owned = ::lchown(it->copy.constData(), it->info.st_uid, it->info.st_gid);
            if (::chmod(it->copy.constData(), it->info.st_mode & 07777) != 0)
                fail(errno);
            const struct timespec times[2] = {it->info.st_atim, it->info.st_mtim};
            if (::utimensat(AT_FDCWD, it->copy.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
                fail(errno);
        }
    }

    QByteArray m_source;
    QByteArray m_top;
    std::vector<Made> m_made; // in the order made: folders before their entries
};

} // namespace

void move(const QString& source, const QString& destination)
{
    const int code = renameWithoutReplacing(QFile::encodeName(source), QFile::encodeName(destination));
    if (code == EXDEV)
        copyThenRemove(source, destination);
    else if (code != 0)
        fail(code);
}

void linkThenUnlink(const QString& source, const QString& destination)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    struct stat info {};
    if (::lstat(from.constData(), &info) != 0)
        fail(errno);
    if (S_ISDIR(info.st_mode)) {
        if (::mkdir(to.constData(), kPrivateMode) != 0)
            fail(errno);
        if (::rename(from.constData(), to.constData()) != 0) {
            const int code = errno;
            // Removes only the claim, and only while it is still empty.
            ::rmdir(to.constData());
            fail(code == ENOTEMPTY ? EEXIST : code);
        }
        return;
    }
    // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself.
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) != 0)
        fail(errno);
    if (::unlink(from.constData()) != 0) {
        const int code = errno;
        ::unlink(to.constData());
        fail(code);
    }
}

void copyThenRemove(const QString& source, const QString& destination)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    struct stat info {};
    if (::lstat(to.constData(), &info) == 0)
        fail(EEXIST); // checked early only to spare a long copy; the rename decides
    TreeCopy copy(from);
    const QByteArray temporary = copy.make(to);
    int code = 0;
    try {
        code = renameWithoutReplacing(temporary, to);
    } catch (...) {
        copy.discard();
        throw;
    }
    if (code != 0) {
        copy.discard();
        fail(code);
    }
    if (copy.isFolder()) {
        copy.removeSource();
        return;
    }
    // A single item whose source cannot be removed is not moved: the copy goes again.
    if (::unlink(from.constData()) != 0) {
        code = errno;
        ::unlink(to.constData());
        fail(code);
    }
}

} // namespace velmora::SafeMove
