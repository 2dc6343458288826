#include "Organizer/AuthorizedFolders.h"

#include "Files/FileScanner.h"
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

// Whether `path` holds two slashes in a row.
bool hasDoubledSlash(QStringView path)
{
    for (qsizetype i = 1; i < path.size(); ++i) {
        if (path[i] == u'/' && path[i - 1] == u'/')
            return true;
    }
    return false;
}

} // namespace

AuthorizedFolders::Areas::Areas(const QStringList& areas)
    : m_areas(areas)
{
    for (const QString& area : areas) {
        const QString joined = segments(area);
        m_exact.insert(joined);
        m_exactSizes.insert(joined.size());
    }
}

bool AuthorizedFolders::Areas::hold(const QString& path)
{
    if (m_areas.isEmpty())
        return false;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || slash + 1 == path.size())
        return std::any_of(m_areas.begin(), m_areas.end(),
                           [&path](const QString& area) { return DirectoryAuthorizer::isDescendant(path, area); });
    const QStringView folderView = QStringView(path).left(slash);
    bool held = false;
    const Recent* recent = std::find_if(std::begin(m_recent), std::end(m_recent), [folderView](const Recent& entry) {
        return entry.known && entry.folder.size() == folderView.size() && entry.folder == folderView;
    });
    if (recent != std::end(m_recent)) {
        held = recent->held;
    } else {
        const QString folder = folderView.toString();
        auto found = m_folders.constFind(folder);
        if (found == m_folders.cend()) {
            const bool inArea = std::any_of(m_areas.begin(), m_areas.end(), [&folder](const QString& area) {
                return DirectoryAuthorizer::isDescendant(folder, area);
            });
            found = m_folders.insert(folder, inArea);
        }
        held = found.value();
        m_recent[m_nextRecent] = Recent{folder, held, true};
        m_nextRecent = (m_nextRecent + 1) % recentCount;
    }
    if (held)
        return true;
    // A path already in single-slash form (as canonical paths are) is its own segments.
    if (path.startsWith(u'/') && !hasDoubledSlash(path))
        return m_exactSizes.contains(path.size()) && m_exact.contains(path);
    return m_exact.contains(segments(path));
}

AuthorizedFolders::AuthorizedFolders(const DirectoryAuthorizer& authorizer, const QStringList& protectedPaths,
                                     const QStringList& openedPaths)
    : m_authorizer(authorizer)
    , m_excluded(authorizer.excludedPaths())
    , m_protected(protectedPaths)
    , m_opened(openedPaths)
    , m_protectedPaths(protectedPaths)
    , m_openedPaths(openedPaths)
{
}

bool AuthorizedFolders::isProtected(const QString& path)
{
    if (!m_protected.hold(path))
        return false;
    if (!m_opened.hold(path))
        return true;
    // Both hold it (a file of a home inside /var): which of them lies inside
    // the other decides, as the scanner answers.
    return FileScanner::isProtected(path, m_protectedPaths, m_openedPaths);
}

AuthorizedFolders::Folder& AuthorizedFolders::folder(QStringView pathView)
{
    for (const Recent& recent : m_recent) {
        if (recent.folder != nullptr && recent.path.size() == pathView.size() && recent.path == pathView)
            return *recent.folder;
    }
    const QString path = pathView.toString();
    if (const auto found = m_folders.find(path); found != m_folders.end()) {
        m_recent[m_nextRecent] = Recent{path, &found.value()};
        m_nextRecent = (m_nextRecent + 1) % recentCount;
        return found.value();
    }
    // Adding a folder may move the others: the recent ones are looked up again.
    for (Recent& recent : m_recent)
        recent = Recent{};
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
    if (length != bytes.size() || QByteArray::fromRawData(opened, length) != bytes
        || MountInfo::mountIdOf(fd.get()) != holder.mount) {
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

AuthorizedFolders::Folder* AuthorizedFolders::openFolderOf(const QString& path, qsizetype& slash, bool& missing)
{
    missing = false;
    slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return nullptr;
    const QStringView name = QStringView(path).mid(slash + 1);
    if (name.isEmpty() || name == u"." || name == u".." || path.contains(QChar(u'\0')))
        return nullptr;
    Folder& holder = folder(QStringView(path).left(slash));
    if (!holder.usable)
        return nullptr;
    // Whether an excluded area allows the path depends on the path itself
    // (the area may be this very entry): that is left to the authorizer.
    if (m_excluded.hold(path))
        return nullptr;
    if (!holder.fd && !open(path.left(slash), holder)) {
        if (!holder.usable)
            return nullptr;
        missing = true;
    }
    return &holder;
}

std::optional<AuthorizedFolders::Look> AuthorizedFolders::look(const QString& path)
{
    qsizetype slash = 0;
    bool missing = false;
    Folder* holder = openFolderOf(path, slash, missing);
    if (holder == nullptr)
        return std::nullopt;
    if (missing)
        return Look{path, false, std::nullopt};
    struct statx info {};
    if (::statx(holder->fd->get(), NativeName::encode(path.mid(slash + 1)).constData(),
                AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MNT_ID, &info)
        != 0) {
        // Nothing there: the canonical form is the folder's and the name, on the folder's mount.
        if (errno == ENOENT)
            return Look{path, false, std::nullopt};
        return std::nullopt;
    }
    // A link is resolved by the authorizer; an entry on another mount (a
    // bind mount of a single file) is judged by it too.
    if (S_ISLNK(info.stx_mode) || !(info.stx_mask & STATX_MNT_ID) || info.stx_mnt_id != holder->mount)
        return std::nullopt;
    return Look{path, true, std::nullopt};
}

std::optional<AuthorizedFolders::Look> AuthorizedFolders::lookAtFolder(const QString& path)
{
    qsizetype slash = 0;
    bool missing = false;
    const Folder* holder = openFolderOf(path, slash, missing);
    if (holder == nullptr)
        return std::nullopt;
    if (missing)
        return Look{path, false, std::nullopt};
    return Look{path, false, holder->mount};
}

} // namespace velmora
