#include "Platform/SafeMove.h"

#include "Platform/MountInfo.h"
#include "Platform/NativeName.h"
#include "Platform/PlatformError.h"
#include "Platform/TreeWalker.h"

#include <QCryptographicHash>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::SafeMove {

namespace {

constexpr int kMaxTemporaryNameAttempts = 100;
constexpr mode_t kPrivateMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;
constexpr qsizetype kCopyChunk = 1 << 20;
constexpr int kTagLength = 8;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

[[noreturn]] void fail(int code)
{
    throw PlatformError::posix(code);
}

// The errors with which renameat2 says that it does not know RENAME_NOREPLACE.
bool refusesNoReplace(int code)
{
    return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == ENOTSUP;
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Still the file that was copied: the same inode, untouched since.
bool sameFile(const struct stat& now, const struct stat& copied)
{
    return now.st_dev == copied.st_dev && now.st_ino == copied.st_ino && now.st_size == copied.st_size
        && sameTime(now.st_ctim, copied.st_ctim);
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

std::vector<QByteArray> namesIn(int folder)
{
    std::vector<QByteArray> names;
    const int copy = ::dup(folder);
    if (copy < 0)
        fail(errno);
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int code = errno;
        ::close(copy);
        fail(code);
    }
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int code = errno;
    ::closedir(dir);
    if (code != 0)
        fail(code);
    return names;
}

// One copied entry, mirroring the source tree: what was copied, so that only
// that is removed from the source afterwards.
struct Node {
    QByteArray name;
    struct stat info {};       // of the source, as opened for the copy
    bool changed = false;      // written to while it was copied: it stays
    std::vector<Node> children;
};

// Copies the entry `name` of `from` to the new entry `copyName` of `to`. A
// folder's copy stays private until it is filled, then gets its own owners,
// permissions and times. Throws PlatformError; the caller removes what was made.
void copyEntry(int from, const QByteArray& name, int to, const QByteArray& copyName, Node& node)
{
    node.name = name;
    struct stat info {};
    if (::fstatat(from, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        fail(errno);
    if (S_ISDIR(info.st_mode)) {
        const UniqueFd source(::openat(from, name.constData(), kFolderFlags));
        if (!source.isOpen() || ::fstat(source.get(), &node.info) != 0)
            fail(errno);
        if (::mkdirat(to, copyName.constData(), kPrivateMode) != 0)
            fail(errno);
        const UniqueFd copy(::openat(to, copyName.constData(), kFolderFlags));
        if (!copy.isOpen())
            fail(errno);
        for (const QByteArray& child : namesIn(source.get())) {
            node.children.emplace_back();
            copyEntry(source.get(), child, copy.get(), child, node.children.back());
        }
        // chown before chmod: changing the owner clears set-user-ID bits.
        [[maybe_unused]] const int owned = ::fchown(copy.get(), node.info.st_uid, node.info.st_gid);
        if (::fchmod(copy.get(), node.info.st_mode & 07777) != 0)
            fail(errno);
        const struct timespec times[2] = {node.info.st_atim, node.info.st_mtim};
        if (::futimens(copy.get(), times) != 0)
            fail(errno);
        return;
    }
    if (S_ISLNK(info.st_mode)) {
        node.info = info;
        QByteArray target(qsizetype(info.st_size) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlinkat(from, name.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            fail(errno);
        if (length >= target.size())
            fail(EIO); // the link changed while it was read
        target.truncate(length);
        if (::symlinkat(target.constData(), to, copyName.constData()) != 0)
            fail(errno);
        // Owners are kept where the process may set them; otherwise the mover owns the copy.
        [[maybe_unused]] const int owned = ::fchownat(to, copyName.constData(), info.st_uid, info.st_gid, AT_SYMLINK_NOFOLLOW);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::utimensat(to, copyName.constData(), times, AT_SYMLINK_NOFOLLOW);
        return;
    }
    if (!S_ISREG(info.st_mode))
        fail(EOPNOTSUPP);
    // Non-blocking and without following a link: the entry may have been
    // swapped for a FIFO or a link since it was looked at.
    const UniqueFd in(::openat(from, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.isOpen() || ::fstat(in.get(), &node.info) != 0)
        fail(errno);
    if (!S_ISREG(node.info.st_mode))
        fail(EOPNOTSUPP);
    const int out = ::openat(to, copyName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
    if (out < 0)
        fail(errno);
    int code = 0;
    QByteArray buffer(kCopyChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            code = errno;
        if (got <= 0)
            break;
        if (!writeAll(out, buffer.constData(), got)) {
            code = errno;
            break;
        }
    }
    const struct timespec times[2] = {node.info.st_atim, node.info.st_mtim};
    [[maybe_unused]] const int owned = code == 0 ? ::fchown(out, node.info.st_uid, node.info.st_gid) : 0;
    if (code == 0 && ::fchmod(out, node.info.st_mode & 07777) != 0)
        code = errno;
    if (code == 0 && ::futimens(out, times) != 0)
        code = errno;
    // The data must be on disk before the source is removed.
    if (code == 0 && ::fsync(out) != 0)
        code = errno;
    if (::close(out) != 0 && code == 0)
        code = errno;
    if (code != 0)
        fail(code);
    struct stat after {};
    node.changed = ::fstat(in.get(), &after) != 0 || !sameFile(after, node.info);
}

bool anyChanged(const Node& node)
{
    if (node.changed)
        return true;
    for (const Node& child : node.children) {
        if (anyChanged(child))
            return true;
    }
    return false;
}

// Removes the copied entries of a folder from the source, deepest first,
// each only while it is still what was copied; answers whether all went.
bool removeCopiedFolder(int folder, const Node& node)
{
    const UniqueFd fd(::openat(folder, node.name.constData(), kFolderFlags));
    struct stat now {};
    if (!fd.isOpen() || ::fstat(fd.get(), &now) != 0 || now.st_dev != node.info.st_dev || now.st_ino != node.info.st_ino)
        return false;
    bool all = true;
    for (const Node& child : node.children) {
        if (S_ISDIR(child.info.st_mode)) {
            all = removeCopiedFolder(fd.get(), child) && all;
            continue;
        }
        struct stat entry {};
        if (child.changed || ::fstatat(fd.get(), child.name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0
            || !sameFile(entry, child.info) || ::unlinkat(fd.get(), child.name.constData(), 0) != 0)
            all = false;
    }
    // Fails, and the folder stays, when something new appeared in it.
    return all && ::unlinkat(folder, node.name.constData(), AT_REMOVEDIR) == 0;
}

// Renames `temporary` to `name` in one folder without replacing.
void placeWithoutReplacing(int folder, const QByteArray& temporary, const QByteArray& name, bool isFolder)
{
    if (::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return;
    const int code = errno;
    if (!refusesNoReplace(code))
        fail(code);
    if (isFolder) {
        if (::mkdirat(folder, name.constData(), kPrivateMode) != 0)
            fail(errno);
        if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
            const int renameCode = errno;
            ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
            fail(renameCode == ENOTEMPTY ? EEXIST : renameCode);
        }
        return;
    }
    if (::linkat(folder, temporary.constData(), folder, name.constData(), 0) != 0)
        fail(errno);
    ::unlinkat(folder, temporary.constData(), 0);
}

// Takes the copied file's source away: set aside under a temporary name in
// its own folder (atomic, so a file saved anew under the name meanwhile is
// never the one removed), checked to be the copied file, then removed.
Outcome removeCopiedFile(int from, const QByteArray& name, const struct stat& copied, int to, const QByteArray& copyName)
{
    struct stat now {};
    if (::fstatat(from, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, copied))
        return Outcome::sourceChanged;
    QByteArray aside;
    for (int attempt = 0; attempt < kMaxTemporaryNameAttempts && aside.isEmpty(); ++attempt) {
        const QByteArray candidate = temporaryName(asidePrefix, name, attempt);
        if (::renameat2(from, name.constData(), from, candidate.constData(), RENAME_NOREPLACE) == 0) {
            aside = candidate;
        } else if (errno != EEXIST) {
            const int code = errno;
            // The source cannot go: the item is not moved, the copy goes again.
            ::unlinkat(to, copyName.constData(), 0);
            fail(code);
        }
    }
    if (aside.isEmpty()) {
        ::unlinkat(to, copyName.constData(), 0);
        fail(EEXIST);
    }
    // The rename changed the change time; the rest must still match.
    struct stat set {};
    if (::fstatat(from, aside.constData(), &set, AT_SYMLINK_NOFOLLOW) != 0 || set.st_dev != copied.st_dev
        || set.st_ino != copied.st_ino || set.st_size != copied.st_size || !sameTime(set.st_mtim, copied.st_mtim)) {
        // Another file slipped in between the check and the rename: it goes
        // back (or, if its name was taken again meanwhile, stays set aside).
        ::renameat2(from, aside.constData(), from, name.constData(), RENAME_NOREPLACE);
        return Outcome::sourceChanged;
    }
    if (::unlinkat(from, aside.constData(), 0) != 0) {
        const int code = errno;
        ::renameat2(from, aside.constData(), from, name.constData(), RENAME_NOREPLACE);
        ::unlinkat(to, copyName.constData(), 0);
        fail(code);
    }
    return Outcome::moved;
}

Outcome copyThenRemoveAt(int from, const QByteArray& fromName, int to, const QByteArray& toName,
                         const std::function<void()>& afterCopy)
{
    struct stat info {};
    if (::fstatat(to, toName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        fail(EEXIST); // checked early only to spare a long copy; the rename decides
    QByteArray temporary;
    for (int attempt = 0; attempt < kMaxTemporaryNameAttempts && temporary.isEmpty(); ++attempt) {
        const QByteArray candidate = temporaryName(copyPrefix, toName, attempt);
        if (::fstatat(to, candidate.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            temporary = candidate;
    }
    if (temporary.isEmpty())
        fail(EEXIST);
    Node node;
    try {
        copyEntry(from, fromName, to, temporary, node);
        const bool isFolder = S_ISDIR(node.info.st_mode);
        // A single file written to while it was copied has no sound copy: it stays.
        if (!isFolder && node.changed) {
            removeTemporary(to, temporary);
            return Outcome::sourceChanged;
        }
        placeWithoutReplacing(to, temporary, toName, isFolder);
    } catch (...) {
        removeTemporary(to, temporary);
        throw;
    }
    if (afterCopy)
        afterCopy();
    if (S_ISDIR(node.info.st_mode))
        return removeCopiedFolder(from, node) && !anyChanged(node) ? Outcome::moved : Outcome::sourceChanged;
    return removeCopiedFile(from, fromName, node.info, to, toName);
}

Outcome linkThenUnlinkAt(int from, const QByteArray& fromName, int to, const QByteArray& toName)
{
    struct stat info {};
    if (::fstatat(from, fromName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        fail(errno);
    if (S_ISDIR(info.st_mode)) {
        // A folder cannot be linked: it claims the name with an empty folder
        // of its own first, which rename(2) replaces only while it is empty.
        if (::mkdirat(to, toName.constData(), kPrivateMode) != 0)
            fail(errno);
        if (::renameat(from, fromName.constData(), to, toName.constData()) != 0) {
            const int code = errno;
            ::unlinkat(to, toName.constData(), AT_REMOVEDIR);
            fail(code == ENOTEMPTY ? EEXIST : code);
        }
        return Outcome::moved;
    }
    // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself.
    if (::linkat(from, fromName.constData(), to, toName.constData(), 0) != 0)
        fail(errno);
    if (::unlinkat(from, fromName.constData(), 0) != 0) {
        const int code = errno;
        ::unlinkat(to, toName.constData(), 0);
        fail(code);
    }
    return Outcome::moved;
}

struct Parent {
    UniqueFd fd;
    QByteArray name;
};

// The folder of `path`, opened as given, and the last component.
Parent parentOf(const QString& path)
{
    const QByteArray bytes = NativeName::encode(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : bytes.left(slash);
    Parent parent{UniqueFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), bytes.mid(slash + 1)};
    if (!parent.fd.isOpen())
        fail(errno);
    return parent;
}

} // namespace

QByteArray nameTag(const QByteArray& name)
{
    return QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(kTagLength);
}

QByteArray temporaryName(const char* prefix, const QByteArray& name, int attempt)
{
    QByteArray head = prefix + nameTag(name);
    if (attempt > 0)
        head += '.' + QByteArray::number(attempt);
    head += '-';
    QByteArray visible = name;
    if (head.size() + visible.size() > NAME_MAX) {
        visible.truncate(NAME_MAX - head.size());
        // Cut before a partial UTF-8 sequence, so the name stays readable.
        qsizetype end = visible.size();
        while (end > 0 && (uchar(visible[end - 1]) & 0xC0) == 0x80)
            --end;
        if (end > 0 && uchar(visible[end - 1]) >= 0xC0)
            visible.truncate(end - 1);
    }
    return head + visible;
}

UniqueFd openBeneath(const QString& root, const QString& folder, bool create, mode_t mode, QStringList* created,
                     bool acrossMounts)
{
    UniqueFd fd(::open(NativeName::encode(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        fail(errno);
    const QString base = root.endsWith(u'/') ? root : root + u'/';
    if (folder == root || folder + u'/' == base)
        return fd;
    if (!folder.startsWith(base))
        fail(EXDEV);
    const std::optional<std::uint64_t> mount = MountInfo::mountIdOf(fd.get());
    QString path = root;
    for (const QString& piece : folder.mid(base.size()).split(u'/', Qt::SkipEmptyParts)) {
        const QByteArray name = NativeName::encode(piece);
        if (name == "." || name == "..")
            fail(EINVAL);
        path = path.endsWith(u'/') ? path + piece : path + u'/' + piece;
        int next = ::openat(fd.get(), name.constData(), kFolderFlags);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(fd.get(), name.constData(), mode) == 0) {
                if (created)
                    created->append(path);
            } else if (errno != EEXIST) {
                fail(errno);
            }
            next = ::openat(fd.get(), name.constData(), kFolderFlags);
        }
        if (next < 0)
            fail(errno);
        fd.reset(next);
        // A mount placed on a folder inside the root is not followed either.
        if (!acrossMounts && MountInfo::mountIdOf(fd.get()) != mount)
            fail(EXDEV);
    }
    return fd;
}

Outcome moveAt(int from, const QByteArray& fromName, int to, const QByteArray& toName,
               const std::function<void()>& afterCopy)
{
    if (::renameat2(from, fromName.constData(), to, toName.constData(), RENAME_NOREPLACE) == 0)
        return Outcome::moved;
    const int code = errno;
    if (refusesNoReplace(code))
        return linkThenUnlinkAt(from, fromName, to, toName);
    if (code != EXDEV)
        fail(code);
    return copyThenRemoveAt(from, fromName, to, toName, afterCopy);
}

Outcome move(const QString& source, const QString& destination)
{
    const Parent from = parentOf(source);
    const Parent to = parentOf(destination);
    return moveAt(from.fd.get(), from.name, to.fd.get(), to.name);
}

Outcome linkThenUnlink(const QString& source, const QString& destination)
{
    const Parent from = parentOf(source);
    const Parent to = parentOf(destination);
    return linkThenUnlinkAt(from.fd.get(), from.name, to.fd.get(), to.name);
}

Outcome copyThenRemove(const QString& source, const QString& destination, const std::function<void()>& afterCopy)
{
    const Parent from = parentOf(source);
    const Parent to = parentOf(destination);
    return copyThenRemoveAt(from.fd.get(), from.name, to.fd.get(), to.name, afterCopy);
}

void removeTemporary(int folder, const QByteArray& name)
{
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        ::unlinkat(folder, name.constData(), 0);
        return;
    }
    const UniqueFd fd(::openat(folder, name.constData(), kFolderFlags));
    if (!fd.isOpen())
        return;
    // A copied folder may already carry its read-only permissions.
    ::fchmod(fd.get(), kPrivateMode);
    try {
        for (const QByteArray& child : namesIn(fd.get()))
            removeTemporary(fd.get(), child);
    } catch (const PlatformError&) {
        return; // what cannot be listed stays
    }
    ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
}

} // namespace velmora::SafeMove
