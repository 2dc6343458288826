#pragma once

#include "Files/ScannedFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

class PauseGate;

// What a scan records: at most `maxFiles` items, hidden ones only when asked.
struct FileScannerOptions {
    static constexpr qint64 defaultMaxFiles = 300000;
    qint64 maxFiles = defaultMaxFiles;
    bool includeHidden = false;

    bool operator==(const FileScannerOptions&) const = default;
};

// Walks the authorised folders and records every regular file and package
// in them, within a file limit, leaving out protected folders, software
// projects, dependency folders, (by default) hidden items and other disks
// or mounts inside a root (each stays on its root's mount). Also the one
// list of protected paths that every file operation re-checks.
//
// An immutable value: safe to share and to use from any thread.
class FileScanner {
public:
    using Options = FileScannerOptions;

    // Whether a folder (given by its path) is a package: a bundle that is
    // recorded as one item and never walked.
    using PackagePredicate = std::function<bool(const QString& folderPath)>;
    // Called on the scanning thread.
    using ProgressCallback = std::function<void(const ScanProgress&)>;

    static constexpr qsizetype maxUnreadableSamples = 20;
    static constexpr int progressIntervalMs = 200;

    // `home` is normalised; the user's home is never protected, though
    // protected paths inside it are. Absent `protectedPaths` selects
    // defaultProtectedPaths of the normalised home; a given list is used
    // as it is. Absent `isPackage` selects isBundleFolder. Absent
    // `volumeFolders` selects the folders where Linux mounts disks
    // (StandardLocations::volumeFolders): such a folder lying inside a
    // protected path (/run/media inside /run) stays open, see openedPaths().
    explicit FileScanner(const QString& home, std::optional<QStringList> protectedPaths = std::nullopt,
                         PackagePredicate isPackage = {}, std::optional<QStringList> volumeFolders = std::nullopt);

    const QString& home() const { return m_home; }
    const QStringList& protectedPaths() const { return m_protectedPaths; }
    // The volume folders that lie strictly inside a protected path and hold
    // no protected path themselves, usually just /run/media, and the home's
    // real path when a protected path holds it (/var/home/<user>): what is
    // inside them is not protected by the paths around them.
    const QStringList& openedPaths() const { return m_openedPaths; }

    static QStringList defaultProtectedPaths(const QString& home);
    static const QStringList& projectMarkers();
    static const QStringList& dependencyFolderNames();
    // Folder name extensions that make a folder a bundle (lower case, no dot).
    static const QStringList& bundleExtensions();
    // The default package test: the folder's extension is a bundle extension
    // (compared without regard to case).
    static bool isBundleFolder(const QString& folderPath);

    // True when some protected path is the path or one of its ancestors and
    // no opened path at or inside that protected path is, compared component
    // by component: the innermost of them decides, and the home is never
    // protected while its own Library stays so. The path is taken as it is.
    bool isProtected(const QString& path) const;
    // The same rule over given lists (AuthorizedFolders answers by it too).
    static bool isProtected(const QString& path, const QStringList& protectedPaths, const QStringList& openedPaths);

    // Keeps each root that no other (different) root contains. Duplicates
    // must be removed before.
    static QStringList outermostRoots(const QStringList& roots);
    // The roots a scan walks: each root that no other (different) root
    // holds on one mount (DirectoryAuthorizer::onOneMount), so that a disk
    // mounted inside another root and authorised itself is walked as a root
    // of its own. Duplicates must be removed before.
    static QStringList scanRoots(const QStringList& roots);

    // True when a project marker exists directly inside the folder, or an
    // entry's name ends with ".xcodeproj" or ".xcworkspace". A folder that
    // cannot be listed is no project.
    static bool isProjectFolder(const QString& folder);

    // Scans on the calling thread. Throws ToolError::noAuthorizedDirectories
    // when no root is left, ToolError::cancelled when `stop` is requested
    // (also while paused at `pause`).
    ScanResult scan(const QStringList& roots, const Options& options = {}, const PauseGate* pause = nullptr,
                    const ProgressCallback& progress = {}, const std::stop_token& stop = {}) const;

private:
    class Run;

    QString m_home;
    QStringList m_protectedPaths;
    QStringList m_openedPaths;
    PackagePredicate m_isPackage;
};

} // namespace velmora
