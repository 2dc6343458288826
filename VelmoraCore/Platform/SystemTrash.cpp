#include "Platform/SystemTrash.h"

#include "Platform/CanonicalPath.h"
#include "Platform/Directories.h"
#include "Platform/MountInfo.h"
#include "Platform/NativeName.h"
#include "Platform/PlatformError.h"
#include "Platform/UniqueFd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr mode_t kTrashFolderMode = 0700;
constexpr mode_t kInfoFileMode = 0600;
constexpr int kMaxNameAttempts = 10000;
constexpr auto kInfoSuffix = ".trashinfo";
constexpr auto kFilesFolder = "/files/";
// An ending longer than this is not kept apart as an extension when a name is numbered.
constexpr qsizetype kMaxExtensionLength = 16;

[[noreturn]] void throwErrno()
{
    throw PlatformError::posix(errno);
}

QByteArray encoded(const QString& path)
{
    return NativeName::encode(path);
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString joined(const QString& folder, const QString& name)
{
    return folder == QStringLiteral("/") ? u'/' + name : folder + u'/' + name;
}

// realpath(3) that throws with its errno.
QString canonical(const QString& path)
{
    std::optional<QString> resolved = CanonicalPath::realPath(path);
    if (!resolved)
        throwErrno();
    return *std::move(resolved);
}

// The item the caller named: its canonical folder and its own name. A
// symbolic link is trashed itself, not its target.
struct Item {
    QString parent;
    QString name;

    QString path() const { return joined(parent, name); }
};

Item locate(const QString& given)
{
    if (given.isEmpty())
        throw PlatformError::posix(ENOENT);
    QString absolute = given.startsWith(u'/') ? given : QDir::currentPath() + u'/' + given;
    while (absolute.size() > 1 && absolute.endsWith(u'/'))
        absolute.chop(1);
    struct stat info {};
    if (::lstat(encoded(absolute).constData(), &info) != 0)
        throwErrno();
    QString name = absolute.mid(absolute.lastIndexOf(u'/') + 1);
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) {
        // "/", "x/." and "x/.." name a folder whose own name only the resolved path tells.
        const QString resolved = canonical(absolute);
        if (resolved == QStringLiteral("/"))
            throw PlatformError::posix(EBUSY);
        return {parentOf(resolved), resolved.mid(resolved.lastIndexOf(u'/') + 1)};
    }
    return {canonical(parentOf(absolute)), name};
}

// Without a readable mount table: the highest existing folder on the same device.
QString topByDevice(QString path)
{
    struct stat info {};
    while (path != QStringLiteral("/") && ::stat(encoded(path).constData(), &info) != 0)
        path = parentOf(path);
    while (path != QStringLiteral("/")) {
        const QString up = parentOf(path);
        struct stat upInfo {};
        if (::stat(encoded(up).constData(), &upInfo) != 0 || upInfo.st_dev != info.st_dev)
            break;
        path = up;
    }
    return path;
}

// The mount point of the mount that holds the canonical `path`. Mounts are
// compared rather than devices: rename(2) fails between two mounts of one
// file system as well.
QString mountOf(const QList<MountEntry>& mounts, const QString& path)
{
    if (auto point = MountInfo::mountPointOf(mounts, path))
        return *point;
    return topByDevice(path);
}

bool isOwnFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

QString userId()
{
    return QString::number(::geteuid());
}

// $topdir/.Trash/$uid, only when $topdir/.Trash is a real sticky folder (never a link).
std::optional<QString> sharedVolumeTrash(const QString& topdir)
{
    const QString shared = joined(topdir, QStringLiteral(".Trash"));
    struct stat info {};
    if (::lstat(encoded(shared).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & S_ISVTX) == 0)
        return std::nullopt;
    const QString own = shared + u'/' + userId();
    if (::mkdir(encoded(own).constData(), kTrashFolderMode) != 0 && errno != EEXIST)
        return std::nullopt;
    if (!isOwnFolder(own))
        return std::nullopt;
    return own;
}

// $topdir/.Trash-$uid, created when missing.
QString ownVolumeTrash(const QString& topdir)
{
    const QString own = joined(topdir, QStringLiteral(".Trash-") + userId());
    if (::mkdir(encoded(own).constData(), kTrashFolderMode) != 0 && errno != EEXIST)
        throwErrno();
    // Someone else's folder or a link planted under that name is never used.
    if (!isOwnFolder(own))
        throw PlatformError::posix(EACCES);
    return own;
}

struct TrashFolder {
    QString path;   // holds files/ and info/
    QString topdir; // empty for the home Trash, whose info files hold absolute paths
};

TrashFolder trashFolderFor(const Item& item)
{
    const QList<MountEntry> mounts = MountInfo::readSelf();
    const QString homeTrash = Directories::homeTrash();
    const QString itemMount = mountOf(mounts, item.parent);
    if (itemMount == mountOf(mounts, CanonicalPath::normalize(homeTrash)))
        return {homeTrash, {}};
    if (auto shared = sharedVolumeTrash(itemMount))
        return {*shared, itemMount};
    return {ownVolumeTrash(itemMount), itemMount};
}

// "stem.N.ext" for the N-th attempt, cut so that NAME.trashinfo still fits
// the file system's name limit.
QString candidateName(const QString& name, int attempt)
{
    QString stem = name;
    QString extension;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && name.size() - dot <= kMaxExtensionLength) {
        stem = name.left(dot);
        extension = name.mid(dot);
    }
    const QString number = attempt == 1 ? QString() : u'.' + QString::number(attempt);
    const qsizetype budget = NAME_MAX - qsizetype(std::strlen(kInfoSuffix));
    while (!stem.isEmpty() && encoded(stem + number + extension).size() > budget)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem + number + extension;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

QByteArray infoContent(const QString& recordedPath)
{
    return "[Trash Info]\nPath=" + encoded(recordedPath).toPercentEncoding("/") + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + '\n';
}

struct Reservation {
    QByteArray name;
    QByteArray infoName;
};

// Claims a free name by creating its info file exclusively, so that two
// processes trashing the same name at once never share it.
Reservation reserve(int files, int info, const QString& name, const QByteArray& content)
{
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const QByteArray candidate = encoded(candidateName(name, attempt));
        const QByteArray infoName = candidate + kInfoSuffix;
        const int fd = ::openat(info, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kInfoFileMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throwErrno();
        }
        // An item left in files/ without its info file still holds the name.
        struct stat existing {};
        if (::fstatat(files, candidate.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            ::close(fd);
            ::unlinkat(info, infoName.constData(), 0);
            continue;
        }
        const bool written = writeAll(fd, content);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int code = written ? errno : writeError;
            ::unlinkat(info, infoName.constData(), 0);
            throw PlatformError::posix(code);
        }
        return {candidate, infoName};
    }
    throw PlatformError::posix(EEXIST);
}

UniqueFd openTrashFolder(const QString& path)
{
    UniqueFd fd(::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen())
        throwErrno();
    return fd;
}

// Moves the entry `item.name` of the open folder `folder` to the Trash.
QString trashItem(int folder, const Item& item)
{
    const TrashFolder trashFolder = trashFolderFor(item);
    Directories::makePath(trashFolder.path + QStringLiteral("/files"), kTrashFolderMode);
    Directories::makePath(trashFolder.path + QStringLiteral("/info"), kTrashFolderMode);
    const UniqueFd files = openTrashFolder(trashFolder.path + QStringLiteral("/files"));
    const UniqueFd info = openTrashFolder(trashFolder.path + QStringLiteral("/info"));

    const QString source = item.path();
    // The home Trash records absolute paths; a volume's Trash records them
    // relative to the volume, so they stay right wherever it is mounted next.
    QString recorded = source;
    if (!trashFolder.topdir.isEmpty())
        recorded = trashFolder.topdir == QStringLiteral("/") ? source.mid(1) : source.mid(trashFolder.topdir.size() + 1);
    const Reservation reserved = reserve(files.get(), info.get(), item.name, infoContent(recorded));

    const QByteArray name = encoded(item.name);
    int code = 0;
    if (::renameat2(folder, name.constData(), files.get(), reserved.name.constData(), RENAME_NOREPLACE) != 0) {
        code = errno;
        // Where the flag is unknown, the reserved name is known to be free.
        if (code == EINVAL || code == ENOSYS || code == EOPNOTSUPP)
            code = ::renameat(folder, name.constData(), files.get(), reserved.name.constData()) == 0 ? 0 : errno;
    }
    if (code != 0) {
        ::unlinkat(info.get(), reserved.infoName.constData(), 0);
        throw PlatformError::posix(code);
    }
    return trashFolder.path + QLatin1String(kFilesFolder) + NativeName::decode(reserved.name);
}

} // namespace

bool SystemTrash::isOnHomeTrashMount(const QString& folder)
{
    const QList<MountEntry> mounts = MountInfo::readSelf();
    const QString homeTrash = Directories::homeTrash();
    return mountOf(mounts, CanonicalPath::normalize(folder))
           == mountOf(mounts, CanonicalPath::normalize(homeTrash));
}

std::optional<QString> SystemTrash::trash(const QString& path) const
{
    const Item item = locate(path);
    const UniqueFd folder(::open(encoded(item.parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        throwErrno();
    return trashItem(folder.get(), item);
}

std::optional<QString> SystemTrash::trashEntry(int folder, const QByteArray& name, const QString& path) const
{
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throwErrno();
    return trashItem(folder, Item{parentOf(path), NativeName::decode(name)});
}

} // namespace velmora
