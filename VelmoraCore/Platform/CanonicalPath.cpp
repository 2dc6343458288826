#include "Platform/CanonicalPath.h"

#include "Platform/NativeName.h"

#include <QStringList>

#include <cstdlib>
#include <sys/stat.h>

namespace velmora::CanonicalPath {

namespace {

QStringList components(const QString& path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

// "." pieces and doubled slashes dropped, ".." kept: only the disk knows
// where ".." after a link leads. Always absolute.
QString withoutDots(const QString& path)
{
    QStringList kept;
    for (const QString& piece : components(path)) {
        if (piece != QStringLiteral("."))
            kept.append(piece);
    }
    return u'/' + kept.join(u'/');
}

bool exists(const QString& path)
{
    struct stat info {};
    return ::lstat(NativeName::encode(path).constData(), &info) == 0;
}

} // namespace

QString lexicallyNormalize(const QString& path)
{
    QStringList kept;
    for (const QString& piece : components(path)) {
        if (piece == QStringLiteral("."))
            continue;
        if (piece == QStringLiteral("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(piece);
    }
    return u'/' + kept.join(u'/');
}

std::optional<QString> realPath(const QString& path)
{
    const QByteArray encoded = NativeName::encode(path);
    char* resolved = ::realpath(encoded.constData(), nullptr);
    if (resolved == nullptr)
        return std::nullopt;
    QString out = NativeName::decode(resolved);
    std::free(resolved);
    return out;
}

QString normalize(const QString& path)
{
    // The deepest part that exists is found on the path as written, ".." and
    // all, so that "link/.." leads where the kernel takes it: to the parent
    // of the link's target, not back to the folder holding the link.
    QString existing = withoutDots(path);
    QStringList missing;
    while (existing != QStringLiteral("/") && !exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        missing.prepend(existing.mid(slash + 1));
        existing = slash <= 0 ? QStringLiteral("/") : existing.left(slash);
    }
    QString result = realPath(existing).value_or(lexicallyNormalize(existing));
    for (const QString& piece : missing) {
        if (piece == QStringLiteral("..")) {
            const qsizetype slash = result.lastIndexOf(u'/');
            result = slash <= 0 ? QStringLiteral("/") : result.left(slash);
            continue;
        }
        if (!result.endsWith(u'/'))
            result.append(u'/');
        result.append(piece);
    }
    return result;
}

bool isDescendant(const QString& path, const QString& root)
{
    // A path that spells out the root and goes on at a slash (or ends) holds
    // the root's segments first: the common case, answered without a walk.
    if (path.startsWith(root) && (path.size() == root.size() || path[root.size()] == u'/'))
        return true;
    // Walks both texts segment by segment without allocating: the scanner and
    // the planners ask this for every file.
    const auto pathParts = QStringView(path).tokenize(u'/', Qt::SkipEmptyParts);
    const auto rootParts = QStringView(root).tokenize(u'/', Qt::SkipEmptyParts);
    auto p = pathParts.begin();
    for (auto r = rootParts.begin(); r != rootParts.end(); ++r, ++p) {
        if (p == pathParts.end() || *p != *r)
            return false;
    }
    return true;
}

} // namespace velmora::CanonicalPath
