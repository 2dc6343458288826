/*
 * Decides whether a path may be used. The constructor turns the authorised folders and the
 * excluded areas into two normalised lists, and authorize() brings a path into the same form
 * before comparing it with them. The path must lie under a root on that root's own mount, then
 * clear the excluded areas. A refusal travels as a ToolError, which isAuthorized() turns into
 * false.
 */
#include "Store/DirectoryAuthorizer.h"

#include "Platform/CanonicalPath.h"
#include "Platform/MountInfo.h"
#include "Platform/NativeName.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <pwd.h>

namespace velmora {

namespace {

// Relative to the home folder. The first ten are the areas any platform
// keeps private; the rest are where Linux keeps the same kind of data.
constexpr const char* kExcludedHomeAreas[] = {
    "Library", ".ssh", ".gnupg", ".aws", ".azure", ".kube", ".docker", ".config/gcloud", ".netrc", ".Trash",
    ".config", ".local", ".cache", ".pki", ".mozilla", ".thunderbird", ".password-store",
};

QString trimmed(const QString& text)
{
    return text.trimmed();
}

} // namespace

DirectoryAuthorizer::DirectoryAuthorizer(const QStringList& paths, const std::optional<QStringList>& excluding)
{
    for (const QString& given : paths) {
        const QString expanded = expandTilde(trimmed(given));
        if (!expanded.startsWith(u'/'))
            continue;
        m_rootPaths.append(normalize(expanded));
    }
    // An absent list selects the defaults, while a given but empty one excludes nothing. These
    // paths are neither trimmed nor tilde-expanded, so they must come as full paths.
    const QStringList excluded = excluding ? *excluding : defaultExcludedPaths(QDir::homePath());
    for (const QString& area : excluded)
        m_excludedPaths.append(normalize(area));
}

QStringList DirectoryAuthorizer::defaultExcludedPaths(const QString& home)
{
    QStringList out;
    for (const char* relative : kExcludedHomeAreas)
        out.append(home + u'/' + QString::fromLatin1(relative));
    return out;
}

QString DirectoryAuthorizer::authorize(const QString& path, PathOrigin origin) const
{
    if (m_rootPaths.isEmpty())
        throw ToolError::noAuthorizedDirectories();
    const QString text = origin == PathOrigin::typed ? trimmed(path) : path;
    if (text.isEmpty())
        throw ToolError::invalidArguments(L("path must not be empty"));
    // System calls stop at a NUL, so a name holding one would be checked as a whole but opened as
    // its first part.
    if (text.contains(QChar(u'\0')))
        throw ToolError::invalidArguments(L("path contains a NUL character"));
    const QString expanded = expandTilde(text);
    if (!expanded.startsWith(u'/')) {
        throw ToolError::invalidArguments(L("path must be absolute (start with / or ~). Authorized directories: %@",
                                            {m_rootPaths.join(QStringLiteral(", "))}));
    }
    const QString canonical = normalize(expanded);

    bool inside = false;
    // The outer optional tells whether the lookup was done, the inner one whether it found a
    // mount, so a failed lookup is not repeated for the next root.
    std::optional<std::optional<std::uint64_t>> mount; // looked up once, only when needed
    // With roots /data and /data/disk, the second a mounted disk, /data/disk/a fails on the first
    // and passes on the second, so a mismatch must not end the loop.
    for (const QString& root : m_rootPaths) {
        if (!isDescendant(canonical, root))
            continue;
        if (!mount)
            mount = MountInfo::mountIdOf(canonical);
        // A path on another mount than its root's (a second disk, or an outside
        // folder bind-mounted inside) passes only through a root on that very mount.
        if (onOneMount(MountInfo::mountIdOf(root), *mount)) {
            inside = true;
            break;
        }
    }
    if (!inside)
        throw ToolError::pathNotAuthorized(canonical, m_rootPaths);

    for (const QString& area : m_excludedPaths) {
        if (!isDescendant(canonical, area))
            continue;
        // The first excluded area that holds the path decides alone.
        for (const QString& root : m_rootPaths) {
            // With /home/u/.config excluded and /home/u/.config/app a root, /home/u/.config/app/a
            // passes and /home/u/.config/other is refused, even if /home/u is a root as well.
            if (isDescendant(root, area) && isDescendant(canonical, root))
                return canonical;
        }
        throw ToolError::pathNotAuthorized(canonical, m_rootPaths);
    }
    return canonical;
}

bool DirectoryAuthorizer::isAuthorized(const QString& path, PathOrigin origin) const
{
    try {
        authorize(path, origin);
        return true;
    } catch (const ToolError&) {
        return false;
    }
}

QString DirectoryAuthorizer::expandTilde(const QString& path)
{
    if (!path.startsWith(u'~'))
        return path;
    const qsizetype slash = path.indexOf(u'/');
    // "~user/x" has its slash at 5, so mid(1, 4) gives "user"; without a slash the length -1 takes
    // all that follows the tilde.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    QString home;
    if (user.isEmpty()) {
        home = QDir::homePath();
    } else {
        const QByteArray name = user.toLocal8Bit();
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        // An unknown user gives 0 with a null result, so both are tested. The strings of the entry
        // lie in buffer, so pw_dir must be decoded before this block ends.
        if (::getpwnam_r(name.constData(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
            return path;
        home = NativeName::decode(found->pw_dir);
    }
    // A home of "/" followed by "/x" would otherwise give "//x".
    if (home.endsWith(u'/') && rest.startsWith(u'/'))
        home.chop(1);
    return home + rest;
}

QString DirectoryAuthorizer::abbreviateTilde(const QString& path)
{
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QStringLiteral("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    if (isDescendant(path, home) && path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

QString DirectoryAuthorizer::lexicallyNormalize(const QString& path)
{
    return CanonicalPath::lexicallyNormalize(path);
}

std::optional<QString> DirectoryAuthorizer::realPath(const QString& path)
{
    return CanonicalPath::realPath(path);
}

QString DirectoryAuthorizer::normalize(const QString& path)
{
    return CanonicalPath::normalize(path);
}

bool DirectoryAuthorizer::isDescendant(const QString& path, const QString& root)
{
    return CanonicalPath::isDescendant(path, root);
}

QString DirectoryAuthorizer::rootOf(const QString& path) const
{
    QString best;
    for (const QString& root : m_rootPaths) {
        // With /data and /data/work as roots, /data/work/a belongs to the longer one. Mounts and
        // excluded areas play no part here, so a result does not mean the path is allowed.
        if (root.size() > best.size() && isDescendant(path, root))
            best = root;
    }
    return best;
}

} // namespace velmora
