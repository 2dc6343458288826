/*
 * Moves one entry to the Trash only if a last look through its already opened folder still matches
 * what the caller expects. trash() opens the folder below the root, examines the entry by name
 * relative to that descriptor, compares mount and identity, and passes the same descriptor and
 * name to the trasher. Opening errors that mean a changed path become refusals; other errors
 * travel on as exceptions.
 */
#include "Organizer/FolderTrash.h"

#include "Platform/FileTrashing.h"
#include "Platform/NativeName.h"
#include "Platform/PlatformError.h"
#include "Store/DataFolder.h"
#include "Store/Localization.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace velmora {

namespace {

// "/a/b.txt" gives "b.txt"; without a slash, lastIndexOf returns -1 and the whole string comes
// back.
QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// An empty result compares unequal to every mount ID, so trash() refuses an item whose folder's
// mount cannot be told.
std::optional<std::uint64_t> mountOfFolder(int folder)
{
    struct statx info {};
    // The empty path with AT_EMPTY_PATH examines the descriptor itself, so no path is resolved
    // again.
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) != 0 || !(info.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return info.stx_mnt_id;
}

} // namespace

FolderTrash::FolderTrash(std::shared_ptr<const FileTrashing> trasher)
    : m_trasher(std::move(trasher))
{
    Q_ASSERT(m_trasher);
}

std::optional<FolderTrash::Identity> FolderTrash::identityOf(const QString& path)
{
    struct stat info {};
    if (::lstat(NativeName::encode(path).constData(), &info) != 0)
        return std::nullopt;
    return Identity{info.st_dev, info.st_ino};
}

std::optional<FolderTrash::Refusal> FolderTrash::refusalOnTheWay(const QString& root, const QString& folder, int code)
{
    if (code == ENOENT)
        return Refusal::gone;
    if (code == EXDEV)
        return Refusal::mountPoint;
    // Other codes, such as EACCES, say nothing about a changed path; trash() rethrows the error
    // for them.
    if (code != ELOOP && code != ENOTDIR)
        return std::nullopt;
    // Opening refuses a link and a file alike; the first component that is
    // no folder tells which one stands on the way.
    QString path = root;
    // With root "/home/u" and folder "/home/u/a/b" this looks at "/home/u/a", then "/home/u/a/b".
    // The walk only picks the reason; nothing is moved on its account.
    for (const QString& piece : folder.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + piece;
        struct stat info {};
        if (::lstat(NativeName::encode(path).constData(), &info) != 0)
            return Refusal::gone;
        if (S_ISLNK(info.st_mode))
            return Refusal::symbolicLink;
        if (!S_ISDIR(info.st_mode))
            return Refusal::otherFile;
    }
    // Every component is a folder by now, so the path changed after the failed open; the item
    // still stays.
    return Refusal::otherFile;
}

std::optional<FolderTrash::Refusal> FolderTrash::trash(const QString& root, const QString& path, const Expected& expected,
                                                       const std::function<void()>& beforeChange)
{
    const QString folderPath = DataFolder::folderOf(path);
    int folder = -1;
    try {
        folder = m_folders.open(root, folderPath);
    } catch (const PlatformError& error) {
        if (const std::optional<Refusal> refusal = error.isPosix() ? refusalOnTheWay(root, folderPath, error.code()) : std::nullopt)
            return refusal;
        throw;
    }
    const QByteArray name = NativeName::encode(lastComponent(path));
    struct statx info {};
    // Looking through the descriptor keeps the answer tied to the opened folder even if its path
    // is renamed meanwhile. A link is examined itself, and no automount is triggered.
    if (::statx(folder, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO | STATX_MNT_ID,
                &info)
        != 0) {
        if (errno == ENOENT)
            return Refusal::gone;
        throw PlatformError::posix(errno);
    }
    if (S_ISLNK(info.stx_mode) && !expected.linkAllowed)
        return Refusal::symbolicLink;
    // A mount placed on the item itself: its files belong to another mount.
    if ((info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT && info.stx_attributes & STATX_ATTR_MOUNT_ROOT)
        || ((info.stx_mask & STATX_MNT_ID) && info.stx_mnt_id != mountOfFolder(folder)))
        return Refusal::mountPoint;
    // statx splits the device number, so makedev joins it again for comparison with lstat's
    // st_dev. Without an expected identity, this check is left out.
    if (expected.identity
        && (expected.identity->device != makedev(info.stx_dev_major, info.stx_dev_minor)
            || expected.identity->inode != info.stx_ino))
        return Refusal::otherFile;
    if (beforeChange)
        beforeChange();
    m_trasher->trashEntry(folder, name, path);
    return std::nullopt;
}

QString FolderTrash::reasonText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::gone:
        return L("no longer exists");
    case Refusal::symbolicLink:
        return L("symbolic links are left alone");
    case Refusal::mountPoint:
        return L("mount points are left alone");
    case Refusal::otherFile:
        return L("another file stands there now");
    }
    return {};
}

} // namespace velmora
