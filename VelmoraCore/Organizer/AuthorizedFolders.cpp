#include "Organizer/AuthorizedFolders.h"

#include "Platform/MountInfo.h"
#include "Platform/NativeName.h"
#include "Store/DirectoryAuthorizer.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// `path`'s segments joined with single slashes, as isDescendant compares them.
QString segments(const QString& path)
{
    QString joined;
    for (const QStringView piece : QStringView(path).tokenize(u'/', Qt::SkipEmptyParts))
        joined.append(u'/').append(piece);
    return joined.isEmpty() ? QStringLiteral("/") : joined;
}

} // namespace

AuthorizedFolders::Areas::Areas(const QStringList& areas)
    : m_areas(areas)
{
    for (const QString& area : areas)
        m_exact.insert(segments(area));
}

bool AuthorizedFolders::Areas::hold(const QString& path)
{
    if (m_areas.isEmpty())
        return false;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || slash + 1 == path.size())
        return std::any_of(m_areas.begin(), m_areas.end(),
                           [&path](const QString& area) { return DirectoryAuthorizer::isDescendant(path, area); });
    const QString folder = path.left(slash);
    auto found = m_folders.constFind(folder);
    if (found == m_folders.cend()) {
        const bool held = std::any_of(m_areas.begin(), m_areas.end(),
                                      [&folder](const QString& area) { return DirectoryAuthorizer::isDescendant(folder, area); });
        found = m_folders.insert(folder, held);
    }
    if (found.value())
        return true;
    // A path already in single-slash form (as canonical paths are) is its own segments.
    const bool plain = path.startsWith(u'/') && !path.contains(QLatin1String("//"));
    return m_exact.contains(plain ? path : segments(path));
}

AuthorizedFolders::AuthorizedFolders(const DirectoryAuthorizer& authorizer, const QStringList& protectedPaths)
    : m_authorizer(authorizer)
    , m_excluded(authorizer.excludedPaths())
    , m_protected(protectedPaths)
{
}

bool AuthorizedFolders::isProtected(const QString& path)
{
    return m_protected.hold(path);
}

AuthorizedFolders::Folder& AuthorizedFolders::folder(const QString& path)
{
    if (const auto found = m_folders.find(path); found != m_folders.end())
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

bool AuthorizedFolders::open(const QString& path, Folder& holder)
{
    const QByteArray bytes = NativeName::encode(path);
    UniqueFd fd(::open(bytes.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen()) {
        // A folder not made yet holds nothing; anything else is for the authorizer.
        if (errno != ENOENT)
            holder.usable = false;
        return false;
    }
    // The path may have led through a link put on the way since the folder
    // was authorised: the kernel's name for what was opened tells.
    char opened[PATH_MAX];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
    const ssize_t length = ::readlink(self.constData(), opened, sizeof opened);
    struct statx info {};
    if (length != bytes.size() || QByteArray::fromRawData(opened, length) != bytes
        || ::statx(fd.get(), "", AT_EMPTY_PATH, STATX_MNT_ID, &info) != 0 || !(info.stx_mask & STATX_MNT_ID)
        || info.stx_mnt_id != holder.mount) {
        holder.usable = false;
        return false;
    }
    if (m_openCount >= openLimit) {
        for (Folder& other : m_folders)
            other.fd.reset();
        m_openCount = 0;
    }
    holder.fd = std::make_shared<UniqueFd>(std::move(fd));
    ++m_openCount;
    return true;
}

std::optional<AuthorizedFolders::Look> AuthorizedFolders::look(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return std::nullopt;
    const QStringView name = QStringView(path).mid(slash + 1);
    if (name.isEmpty() || name == u"." || name == u".." || path.contains(QChar(u'\0')))
        return std::nullopt;
    const QString folderPath = path.left(slash);
    Folder& holder = folder(folderPath);
    if (!holder.usable)
        return std::nullopt;
    // Whether an excluded area allows the path depends on the path itself
    // (the area may be this very entry): that is left to the authorizer.
    if (m_excluded.hold(path))
        return std::nullopt;
    if (!holder.fd && !open(folderPath, holder))
        return holder.usable ? std::optional<Look>(Look{path, false}) : std::nullopt;
    struct statx info {};
    if (::statx(holder.fd->get(), NativeName::encode(name.toString()).constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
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
