#include "Organizer/AuthorizedFolders.h"

#include "Platform/MountInfo.h"
#include "Platform/NativeName.h"
#include "Store/DirectoryAuthorizer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace velmora {

AuthorizedFolders::AuthorizedFolders(const DirectoryAuthorizer& authorizer)
    : m_authorizer(authorizer)
{
}

const AuthorizedFolders::Folder& AuthorizedFolders::folder(const QString& path)
{
    if (const auto found = m_folders.constFind(path); found != m_folders.cend())
        return found.value();
    Folder folder;
    // A folder given in another form than its canonical one (a link on the
    // way, a doubled slash) leaves its files to the full check every time.
    if (m_authorizer.isAuthorized(path, DirectoryAuthorizer::PathOrigin::program)
        && DirectoryAuthorizer::normalize(path) == path) {
        if (const std::optional<std::uint64_t> mount = MountInfo::mountIdOf(path)) {
            folder.usable = true;
            folder.mount = *mount;
        }
    }
    return m_folders.insert(path, folder).value();
}

std::optional<AuthorizedFolders::Look> AuthorizedFolders::look(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return std::nullopt;
    const QStringView name = QStringView(path).mid(slash + 1);
    if (name.isEmpty() || name == u"." || name == u".." || path.contains(QChar(u'\0')))
        return std::nullopt;
    const Folder& holder = folder(path.left(slash));
    if (!holder.usable)
        return std::nullopt;
    // Whether an excluded area allows the path depends on the path itself
    // (the area may be this very entry): that is left to the authorizer.
    for (const QString& area : m_authorizer.excludedPaths()) {
        if (DirectoryAuthorizer::isDescendant(path, area))
            return std::nullopt;
    }
    struct statx info {};
    if (::statx(AT_FDCWD, NativeName::encode(path).constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MNT_ID, &info)
        != 0) {
        // Nothing there: the canonical form is the folder's and the name, on the folder's mount.
        if (errno == ENOENT)
            return Look{path, false};
        return std::nullopt;
    }
    // A link is resolved by the authorizer; an entry on another mount (a
    // bind mount of a single file) is judged by it too.
    if (S_ISLNK(info.stx_mode) || !(info.stx_mask & STATX_MNT_ID) || info.stx_mnt_id != holder.mount)
        return std::nullopt;
    return Look{path, true};
}

} // namespace velmora
