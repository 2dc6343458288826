#include "Files/OrganizationPlanner.h"

#include "Files/LocalDates.h"
#include "Platform/NativeName.h"
#include "Platform/TreeWalker.h"
#include "Store/DirectoryAuthorizer.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace velmora {

namespace {

// `folder` + "/" + `name`, without doubling the slash of the root folder.
QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Code-point order of two texts: UTF-16 order except that surrogates (the
// code points above U+FFFF) sort after U+E000…U+FFFF.
bool codePointLess(const QString& a, const QString& b)
{
    const qsizetype length = std::min(a.size(), b.size());
    const auto* x = a.utf16();
    const auto* y = b.utf16();
    // Paths share long beginnings: those are passed four units at a time.
    qsizetype i = 0;
    for (; i + 4 <= length; i += 4) {
        std::uint64_t left = 0;
        std::uint64_t right = 0;
        std::memcpy(&left, x + i, sizeof left);
        std::memcpy(&right, y + i, sizeof right);
        if (left != right)
            break;
    }
    for (; i < length; ++i) {
        if (x[i] == y[i])
            continue;
        const auto rank = [](char16_t c) {
            return c >= 0xE000 ? char32_t(c) - 0x800 : (c >= 0xD800 ? char32_t(c) + 0x2000 : char32_t(c));
        };
        return rank(x[i]) < rank(y[i]);
    }
    return a.size() < b.size();
}

// Something exists at `path` (a dangling link too: a move must not land on
// it). A path that cannot be asked about counts as free.
bool existsAt(const QString& path)
{
    return TreeWalker::stat(path).has_value();
}

// Whether something exists at a path, for many paths in few folders: a
// folder asked about often is listed once and its names kept, instead of a
// look per path; a folder asked about a few times (a large one, say, that
// gets three files) is looked at path by path.
class Existing {
public:
    bool at(const QString& path)
    {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash <= 0)
            return existsAt(path);
        Folder& folder = m_folders[QStringView(path).left(slash).toString()];
        if (!folder.names && ++folder.asked > kListAfter)
            folder.names = list(path.left(slash));
        if (!folder.names || folder.names->unlisted)
            return existsAt(path);
        return folder.names->names.contains(QStringView(path).mid(slash + 1).toString());
    }

private:
    static constexpr int kListAfter = 16;

    struct Names {
        QSet<QString> names;
        bool unlisted = false; // could not be listed: asked path by path
    };
    struct Folder {
        int asked = 0;
        std::optional<Names> names;
    };

    static Names list(const QString& folder)
    {
        Names listed;
        const TreeWalker::Outcome outcome = TreeWalker::list(folder, [&listed](const std::vector<std::string_view>& names) {
            listed.names.reserve(qsizetype(names.size()));
            for (const std::string_view name : names)
                listed.names.insert(NativeName::decode(name));
        });
        // A folder that is not there yet holds nothing; any other trouble
        // (a link in its place, no right to read it) leaves each path to its own look.
        if (!outcome.rootOpened && outcome.rootError != ENOENT)
            listed.unlisted = true;
        return listed;
    }

    QHash<QString, Folder> m_folders;
};

// A desktop launcher (".desktop" entry) is an application the desktop shows
// where it lies, as an application bundle is: moving it would take the app
// away from its place, so it is never planned.
bool isLauncher(const QString& name)
{
    return name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

} // namespace

OrganizationPlanner::OrganizationPlanner(const QString& home, const std::optional<UserFolders>& folders)
    : m_home(DirectoryAuthorizer::normalize(home))
{
    const UserFolders user = folders ? *folders : UserFolders::of(home);
    for (const QString& folder : {user.desktop, user.downloads, user.documents})
        m_candidates.append(DirectoryAuthorizer::normalize(folder));
}

QSet<QString> OrganizationPlanner::messyFolders(const QStringList& roots) const
{
    QSet<QString> out;
    for (const QString& candidate : m_candidates) {
        if (std::any_of(roots.begin(), roots.end(),
                        [&](const QString& root) { return DirectoryAuthorizer::isDescendant(candidate, root); }))
            out.insert(candidate);
    }
    return out;
}

QList<PlannedMove> OrganizationPlanner::plan(const ScanResult& scan, const QSet<QString>& excluding,
                                             const QList<OrganizerRule>& rules, const QDateTime& now) const
{
    const QSet<QString> messy = messyFolders(scan.roots);
    // Each loose file with its path, made once for the sort and the move.
    QList<std::pair<QString, const ScannedFile*>> loose;
    if (!messy.isEmpty()) {
        for (const ScannedFile& file : scan.files) {
            if (file.isPackage || !messy.contains(file.parentPath()) || file.name().startsWith(u'.'))
                continue;
            if (isLauncher(file.name()))
                continue;
            QString path = file.path();
            if (!excluding.contains(path))
                loose.append({std::move(path), &file});
        }
    }
    std::sort(loose.begin(), loose.end(), [](const auto& a, const auto& b) { return codePointLess(a.first, b.first); });

    QSet<QString> givenOut;
    Existing existing;
    LocalDates dates;
    const IsTaken isTaken = [&](const QString& path) { return givenOut.contains(path) || existing.at(path); };
    QList<PlannedMove> moves;
    moves.reserve(loose.size());
    for (const auto& [path, file] : std::as_const(loose)) {
        std::optional<QString> folder;
        std::optional<QString> ruleName;
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const OrganizerRule& candidate) { return candidate.matches(*file, now); });
        if (rule != rules.end()) {
            folder = rule->destinationFolder(*file, dates);
            if (folder)
                ruleName = rule->name;
        }
        if (!folder) {
            folder = joined(file->parentPath(), FileCategories::folderName(file->category));
            if (file->category == FileCategory::images || file->category == FileCategory::videos) {
                std::optional<QDateTime> date = file->created();
                if (!date)
                    date = file->modified();
                if (date)
                    folder = joined(*folder, QString::number(dates.dateOf(*date).year()));
            }
        }
        if (*folder == file->parentPath())
            continue;
        const QString destination = uniquePath(*folder, file->name(), isTaken);
        givenOut.insert(destination);
        moves.append(PlannedMove{path, destination, file->category, file->sizeBytes, ruleName});
    }
    return moves;
}

QString OrganizationPlanner::uniquePath(const QString& folder, const QString& name, const IsTaken& isTaken)
{
    const QString plain = joined(folder, name);
    if (!isTaken(plain))
        return plain;
    // As the platform splits names: the text after the last dot is the
    // extension, except that a leading dot only marks a hidden name.
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool hasDot = dot > 0;
    const QString base = hasDot ? name.left(dot) : name;
    const QString extension = hasDot ? name.mid(dot + 1) : QString();
    for (quint64 n = 2;; ++n) {
        QString candidate = joined(folder, base + QStringLiteral(" (") + QString::number(n) + u')');
        if (!extension.isEmpty())
            candidate += u'.' + extension;
        if (!isTaken(candidate))
            return candidate;
    }
}

} // namespace velmora
