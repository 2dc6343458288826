#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velmora {

// The gate every file operation asks first: a path is allowed only inside an
// authorised folder and, within the home folder, outside the excluded areas
// (Library, credential folders, the Trash, the per-user configuration and
// cache trees) unless an authorised folder itself lies inside that area.
// A path on another mount than the authorised folder that holds it (a bind
// mount of an outside folder, say) is refused unless that mount's place is
// itself an authorised folder.
// A plain value; safe to use from any thread.
class DirectoryAuthorizer {
public:
    // Where a path to authorise comes from: text the user typed may carry
    // blanks and line breaks around it, which are trimmed; a path the
    // program holds (a scanned file, a planned destination, a journal
    // entry) is taken byte for byte, since "notes " is another file than
    // "notes".
    enum class PathOrigin { typed, program };

    // `paths`: the authorised folders (trimmed, "~" expanded, relative ones
    // dropped, normalised). `excluding`: absent selects the default excluded
    // areas of the user's home folder.
    explicit DirectoryAuthorizer(const QStringList& paths,
                                 const std::optional<QStringList>& excluding = std::nullopt);

    static QStringList defaultExcludedPaths(const QString& home);

    // The canonical path of an allowed path; throws ToolError otherwise.
    QString authorize(const QString& path, PathOrigin origin = PathOrigin::typed) const;
    bool isAuthorized(const QString& path, PathOrigin origin = PathOrigin::typed) const;

    const QStringList& rootPaths() const { return m_rootPaths; }
    // The innermost authorised folder holding the canonical `path`; empty
    // when none does.
    QString rootOf(const QString& path) const;
    const QStringList& excludedPaths() const { return m_excludedPaths; }
    QStringList roots() const { return m_rootPaths; }

    // "~" and "~/x" become the home folder; "~user/x" that user's home.
    static QString expandTilde(const QString& path);
    // Home-relative paths shown with "~" ("/home/u/x" -> "~/x").
    static QString abbreviateTilde(const QString& path);
    // The path forms of CanonicalPath (Platform/CanonicalPath.h), for callers
    // that already hold the gate.
    static QString lexicallyNormalize(const QString& path);
    static std::optional<QString> realPath(const QString& path);
    static QString normalize(const QString& path);
    static bool isDescendant(const QString& path, const QString& root);

    // The one rule for mounts, shared by this gate and the scanner: an
    // authorised folder holds what lies inside it on its own mount only. A
    // disk or bind mount inside it is reached through an authorised folder
    // on that mount (its mount point, or a folder in it), never through the
    // outer one. Takes the kernel's mount ids (MountInfo::mountIdOf); an
    // unknown mount holds nothing.
    static bool onOneMount(std::optional<std::uint64_t> rootMount, std::optional<std::uint64_t> pathMount)
    {
        return pathMount && rootMount == pathMount;
    }

    bool operator==(const DirectoryAuthorizer&) const = default;

private:
    QStringList m_rootPaths;
    QStringList m_excludedPaths;
};

} // namespace velmora
