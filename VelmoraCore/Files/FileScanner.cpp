#include "Files/FileScanner.h"

#include "Files/PauseGate.h"
#include "Files/ProgressThrottle.h"
#include "Platform/Directories.h"
#include "Platform/MountInfo.h"
#include "Platform/NativeName.h"
#include "Platform/TreeWalker.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/StandardLocations.h"
#include "Store/ToolError.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace velmora {

namespace {

constexpr const char* kSystemProtectedPaths[] = {
    "/System", "/Library", "/Applications", "/usr", "/bin", "/sbin", "/private",
    "/dev",    "/cores",   "/opt",          "/etc", "/var", "/tmp",
};
constexpr const char* kHomeProtectedPaths[] = {"/Library", "/Applications", "/.Trash"};
// The Linux trees that play the same role as the system folders above; the
// user's freedesktop Trash is protected too (Directories::homeTrash()).
constexpr const char* kLinuxSystemProtectedPaths[] = {
    "/proc", "/sys", "/run", "/boot", "/lib", "/lib32", "/lib64", "/libx32", "/snap",
};
// The user's other application folder (AppImages live there as the installed
// applications themselves, not as installers to clean up).
constexpr const char* kLinuxHomeProtectedPaths[] = {"/AppImages"};

constexpr std::string_view kProjectMarkers[] = {
    ".git", "Package.swift", "package.json", "Cargo.toml", "pyproject.toml", "go.mod",
    "pom.xml", "build.gradle", "Makefile", "CMakeLists.txt", "Gemfile",
};
constexpr std::string_view kProjectBundleSuffixes[] = {".xcodeproj", ".xcworkspace"};
constexpr std::string_view kDependencyFolderNames[] = {
    "node_modules", ".build", "DerivedData", "Pods", "venv", ".venv", "__pycache__",
};
// Folders that macOS shows as one file: applications and their plug-ins,
// installer packages, and the document packages of common applications.
constexpr const char* kBundleExtensions[] = {
    "app", "appex", "bundle", "framework", "plugin", "kext", "xpc", "pkg", "mpkg", "rtfd", "xcodeproj",
    "xcworkspace", "playground", "photoslibrary", "pages", "numbers", "key", "band", "logicx", "fcpbundle",
    "imovielibrary", "musiclibrary",
};

bool isDependencyFolderName(std::string_view name)
{
    return std::find(std::begin(kDependencyFolderNames), std::end(kDependencyFolderNames), name)
        != std::end(kDependencyFolderNames);
}

bool isProjectMarker(std::string_view name)
{
    return std::find(std::begin(kProjectMarkers), std::end(kProjectMarkers), name) != std::end(kProjectMarkers);
}

bool isProjectBundleName(std::string_view name)
{
    return std::any_of(std::begin(kProjectBundleSuffixes), std::end(kProjectBundleSuffixes),
                       [&](std::string_view suffix) { return name.ends_with(suffix); });
}

// Whether something exists at folder/name, following links as the
// file manager's existence test does.
bool existsFollowing(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + name.size() + 1);
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The project test on a folder's listing: a marker that exists (a dangling
// link named like one does not count), or an Xcode project or workspace.
bool listingIsProject(std::string_view folder, const std::vector<std::string_view>& names)
{
    for (const std::string_view name : names) {
        if (isProjectBundleName(name))
            return true;
        if (isProjectMarker(name) && existsFollowing(folder, name))
            return true;
    }
    return false;
}

} // namespace

FileScanner::FileScanner(const QString& home, std::optional<QStringList> protectedPaths, PackagePredicate isPackage,
                         std::optional<QStringList> volumeFolders)
    : m_home(DirectoryAuthorizer::normalize(home))
    , m_protectedPaths(protectedPaths ? std::move(*protectedPaths) : defaultProtectedPaths(m_home))
    , m_isPackage(isPackage ? std::move(isPackage) : PackagePredicate(&FileScanner::isBundleFolder))
{
    QStringList volumes;
    if (volumeFolders) {
        volumes = std::move(*volumeFolders);
    } else {
        for (const char* folder : StandardLocations::volumeFolders)
            volumes.append(DirectoryAuthorizer::lexicallyNormalize(QString::fromLatin1(folder)));
    }
    // Drives that udisks mounts below /run/media are the user's own data,
    // while the rest of /run stays closed. A volume folder that itself holds
    // a protected path is left protected whole, the safe reading.
    for (const QString& volume : std::as_const(volumes)) {
        const auto inside = [&volume](const QString& path) { return DirectoryAuthorizer::isDescendant(volume, path); };
        const auto holds = [&volume](const QString& path) { return DirectoryAuthorizer::isDescendant(path, volume); };
        if (std::any_of(m_protectedPaths.begin(), m_protectedPaths.end(), inside)
            && std::none_of(m_protectedPaths.begin(), m_protectedPaths.end(), holds))
            m_openedPaths.append(volume);
    }
    // A home kept inside a system tree (/var/home/<user> on Fedora's
    // image-based editions) is the user's own all the same; the protected
    // folders inside it stay protected, since the innermost of the protected
    // and opened paths around a path decides (isProtected).
    const QString realHome = DirectoryAuthorizer::realPath(m_home).value_or(m_home);
    const auto holdsHome = [&realHome](const QString& path) { return DirectoryAuthorizer::isDescendant(realHome, path); };
    if (realHome != QLatin1String("/") && std::any_of(m_protectedPaths.begin(), m_protectedPaths.end(), holdsHome))
        m_openedPaths.append(realHome);
}

QStringList FileScanner::defaultProtectedPaths(const QString& home)
{
    QStringList out;
    for (const char* path : kSystemProtectedPaths)
        out.append(QString::fromLatin1(path));
    for (const char* relative : kHomeProtectedPaths)
        out.append(home + QString::fromLatin1(relative));
    for (const char* path : kLinuxSystemProtectedPaths)
        out.append(QString::fromLatin1(path));
    for (const char* relative : kLinuxHomeProtectedPaths)
        out.append(home + QString::fromLatin1(relative));
    out.append(DirectoryAuthorizer::normalize(Directories::homeTrash()));
    return out;
}

const QStringList& FileScanner::projectMarkers()
{
    static const QStringList markers = [] {
        QStringList out;
        for (const std::string_view marker : kProjectMarkers)
            out.append(QString::fromLatin1(marker.data(), qsizetype(marker.size())));
        return out;
    }();
    return markers;
}

const QStringList& FileScanner::dependencyFolderNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const std::string_view name : kDependencyFolderNames)
            out.append(QString::fromLatin1(name.data(), qsizetype(name.size())));
        return out;
    }();
    return names;
}

const QStringList& FileScanner::bundleExtensions()
{
    static const QStringList extensions = [] {
        QStringList out;
        for (const char* extension : kBundleExtensions)
            out.append(QString::fromLatin1(extension));
        return out;
    }();
    return extensions;
}

bool FileScanner::isBundleFolder(const QString& folderPath)
{
    const QString name = lastPathComponent(folderPath);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return false;
    const QStringView extension = QStringView(name).mid(dot + 1);
    return std::any_of(bundleExtensions().begin(), bundleExtensions().end(), [&](const QString& known) {
        return extension.compare(known, Qt::CaseInsensitive) == 0;
    });
}

bool FileScanner::isProtected(const QString& path) const
{
    return isProtected(path, m_protectedPaths, m_openedPaths);
}

bool FileScanner::isProtected(const QString& path, const QStringList& protectedPaths, const QStringList& openedPaths)
{
    const auto holdsPath = [&path](const QString& area) { return DirectoryAuthorizer::isDescendant(path, area); };
    // An opened path lifts only the protected paths around it, never one
    // that lies inside it (the home's own Library inside an opened home).
    return std::any_of(protectedPaths.begin(), protectedPaths.end(), [&](const QString& area) {
        return holdsPath(area) && std::none_of(openedPaths.begin(), openedPaths.end(), [&](const QString& opened) {
                   return holdsPath(opened) && DirectoryAuthorizer::isDescendant(opened, area);
               });
    });
}

QStringList FileScanner::outermostRoots(const QStringList& roots)
{
    QStringList out;
    for (const QString& root : roots) {
        const bool inner = std::any_of(roots.begin(), roots.end(), [&](const QString& other) {
            return other != root && DirectoryAuthorizer::isDescendant(root, other);
        });
        if (!inner)
            out.append(root);
    }
    return out;
}

QStringList FileScanner::scanRoots(const QStringList& roots)
{
    QList<std::optional<std::uint64_t>> mounts;
    mounts.reserve(roots.size());
    for (const QString& root : roots)
        mounts.append(MountInfo::mountIdOf(root));
    QStringList out;
    for (qsizetype i = 0; i < roots.size(); ++i) {
        bool held = false;
        for (qsizetype j = 0; j < roots.size() && !held; ++j) {
            if (roots[j] == roots[i] || !DirectoryAuthorizer::isDescendant(roots[i], roots[j]))
                continue;
            // Where the kernel names no mount, the roots are merged as text,
            // so that no file is recorded twice.
            held = !mounts[i] || !mounts[j] || DirectoryAuthorizer::onOneMount(mounts[j], mounts[i]);
        }
        if (!held)
            out.append(roots[i]);
    }
    return out;
}

bool FileScanner::isProjectFolder(const QString& folder)
{
    const QByteArray encoded = NativeName::encode(folder);
    const std::string_view native(encoded.constData(), size_t(encoded.size()));
    for (const std::string_view marker : kProjectMarkers) {
        if (existsFollowing(native, marker))
            return true;
    }
    bool project = false;
    TreeWalker::list(native, [&](const std::vector<std::string_view>& names) {
        project = std::any_of(names.begin(), names.end(), isProjectBundleName);
    });
    return project;
}

// The state of one scan: the result being built, the units, the byte total
// and the progress throttle.
class FileScanner::Run {
public:
    Run(const FileScanner& scanner, const Options& options, const PauseGate* pause, const ProgressCallback& progress,
        const std::stop_token& stop)
        : m_scanner(scanner)
        , m_options(options)
        , m_pause(pause)
        , m_progress(progress)
        , m_stop(stop)
    {
    }

    ScanResult scan(const QStringList& givenRoots)
    {
        const auto start = std::chrono::steady_clock::now();
        QSet<QString> unique;
        for (const QString& root : givenRoots)
            unique.insert(DirectoryAuthorizer::normalize(root));
        QStringList sorted(unique.begin(), unique.end());
        std::sort(sorted.begin(), sorted.end());
        m_result.roots = scanRoots(sorted);
        if (m_result.roots.isEmpty())
            throw ToolError::noAuthorizedDirectories();

        QList<qint64> units;
        for (const QString& root : std::as_const(m_result.roots)) {
            units.append(unitsOf(root));
            m_totalUnits += units.last();
        }

        for (qsizetype i = 0; i < m_result.roots.size() && !m_limitReached; ++i) {
            const QString& root = m_result.roots[i];
            if (m_scanner.isProtected(root))
                m_result.protectedSkipped.append(root);
            else
                walkRoot(root, units[i]);
            m_finishedUnits += units[i];
        }

        if (m_progress)
            m_progress(ScanProgress{m_result.files.size(), QString(), m_bytes, m_totalUnits, m_totalUnits});
        m_result.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return std::move(m_result);
    }

private:
    // The root's direct entries (hidden ones only when included); at least 1.
    qint64 unitsOf(const QString& root) const
    {
        qint64 count = 0;
        TreeWalker::list(root, [&](const std::vector<std::string_view>& names) {
            for (const std::string_view name : names)
                count += m_options.includeHidden || name.front() != '.';
        });
        return std::max<qint64>(count, 1);
    }

    void walkRoot(const QString& root, qint64 units)
    {
        // Every protected path that could hold an entry of this root lies
        // inside it (the root itself is not protected); usually none does.
        // Entry paths are the canonical root plus plain names, so comparing
        // them with the joined components of those paths is the same test
        // as comparing component by component.
        m_protectedInside.clear();
        for (const QString& path : m_scanner.m_protectedPaths) {
            if (DirectoryAuthorizer::isDescendant(path, root)) {
                const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
                m_protectedInside.push_back(NativeName::encode(u'/' + parts.join(u'/')).toStdString());
            }
        }
        m_root = root;
        m_rootMount = MountInfo::mountIdOf(root);
        m_folders.assign(1, root);
        const QByteArray native = NativeName::encode(root);
        m_rootExact = NativeName::decode(native) == root && (root.size() == 1 || !root.endsWith(u'/'));
        m_completedUnits = m_finishedUnits;
        m_rootUnits = units;
        m_directSeen = 0;

        TreeWalker walker;
        walker.skipHidden(!m_options.includeHidden)
            .onError([this](std::string_view path, int, WalkFailure failure) {
                // Entries whose metadata cannot be read are skipped uncounted.
                if (failure == WalkFailure::readEntry)
                    return;
                ++m_result.unreadableCount;
                if (m_result.unreadableSamples.size() < maxUnreadableSamples)
                    m_result.unreadableSamples.append(NativeName::decode(path));
            })
            .onListing([this](const TreeEntry& folder, const std::vector<std::string_view>& names) {
                return afterListing(folder, names);
            });
        const TreeWalker::Outcome outcome = walker.walk(std::string_view(native.constData(), size_t(native.size())),
                                                        [this](const TreeEntry& entry) { return visit(entry); });
        if (!outcome.rootOpened) {
            ++m_result.unreadableCount;
            m_result.unreadableSamples.append(root);
        }
    }

    WalkAction visit(const TreeEntry& entry)
    {
        checkpoint(m_stop, m_pause);
        if (entry.depth == 1) {
            m_completedUnits = m_finishedUnits + std::min(m_directSeen, m_rootUnits);
            ++m_directSeen;
        }
        if (entry.type == EntryType::symlink)
            return WalkAction::proceed;
        const bool isFolder = entry.type == EntryType::directory;
        if (!isFolder && entry.type != EntryType::regular)
            return WalkAction::proceed; // sockets, devices and the like

        if (isProtectedInside(entry.path)) {
            if (!isFolder)
                return WalkAction::proceed;
            m_result.protectedSkipped.append(entry.pathString());
            return WalkAction::skipChildren;
        }
        // Another disk or mount: its files could not be acted on through this
        // root. Where the kernel names no mount, nothing is told apart.
        if (m_rootMount && entry.mountId && !DirectoryAuthorizer::onOneMount(m_rootMount, entry.mountId)) {
            skipOtherMount(entry.pathString());
            return isFolder ? WalkAction::skipChildren : WalkAction::proceed;
        }
        if (!isFolder)
            return record(entry, false) ? WalkAction::stop : WalkAction::proceed;
        QString path = pathOf(entry);
        if (m_scanner.m_isPackage(path))
            return record(entry, true) ? WalkAction::stop : WalkAction::skipChildren;
        if (isDependencyFolderName(entry.name))
            return WalkAction::skipChildren;
        // The project test and the progress report follow once the folder's
        // listing is read (afterListing).
        if (qsizetype(m_folders.size()) <= entry.depth)
            m_folders.resize(size_t(entry.depth) + 1);
        m_folders[size_t(entry.depth)] = std::move(path);
        return WalkAction::proceed;
    }

    WalkAction afterListing(const TreeEntry& folder, const std::vector<std::string_view>& names)
    {
        if (folder.depth == 0)
            return WalkAction::proceed; // a root is never tested as a project
        const QString& path = m_folders[size_t(folder.depth)];
        if (listingIsProject(folder.path, names)) {
            m_result.projectFolders.append(path);
            return WalkAction::skipChildren;
        }
        report(path);
        return WalkAction::proceed;
    }

    // The entry's path as text: its parent's text (already decoded) plus the
    // name, so that only the name is converted. The same text as decoding the
    // whole path, since "/" never belongs to a multi-byte sequence.
    QString pathOf(const TreeEntry& entry) const
    {
        const std::string_view name = entry.name;
        const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x80; });
        if (!ascii || (entry.depth == 1 && !m_rootExact))
            return entry.pathString();
        const QString& parent = m_folders[size_t(entry.depth) - 1];
        const bool separator = parent.isEmpty() || !parent.endsWith(u'/');
        QString path(parent.size() + qsizetype(separator) + qsizetype(name.size()), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(path.data());
        out = std::copy(parent.utf16(), parent.utf16() + parent.size(), out);
        if (separator)
            *out++ = u'/';
        std::copy(name.begin(), name.end(), out);
        return path;
    }

    // Lists a mount point left out, unless a root of this scan lies in it
    // and walks it (or the part of it that is authorised).
    void skipOtherMount(const QString& path)
    {
        const bool walked = std::any_of(m_result.roots.begin(), m_result.roots.end(), [&path](const QString& root) {
            return DirectoryAuthorizer::isDescendant(root, path);
        });
        if (!walked)
            m_result.otherMountsSkipped.append(path);
    }

    bool isProtectedInside(std::string_view path) const
    {
        return std::any_of(m_protectedInside.begin(), m_protectedInside.end(), [&](const std::string& protectedPath) {
            return path.starts_with(protectedPath)
                && (path.size() == protectedPath.size() || path[protectedPath.size()] == '/');
        });
    }

    // Appends the item; true when the file limit is reached. The record
    // shares its folder's text and holds only its own name: decoding the
    // name alone gives the same text as decoding the whole path, since "/"
    // never belongs to a multi-byte sequence.
    bool record(const TreeEntry& entry, bool isPackage)
    {
        const qint64 size = isPackage ? 0 : entry.size;
        m_bytes += size;
        const QString& parent = m_folders[size_t(entry.depth) - 1];
        report(parent);
        std::optional<QDateTime> created;
        if (entry.created)
            created = toDateTime(*entry.created);
        if (entry.depth == 1 && !m_rootExact) {
            const QString path = entry.pathString();
            const FileCategory category = isPackage ? FileCategory::other : FileCategories::classify(path);
            m_result.files.append(ScannedFile(path, size, category, std::move(created), toDateTime(entry.modified),
                                              m_root, parent, isPackage));
        } else {
            QString name = entry.nameString();
            const FileCategory category = isPackage ? FileCategory::other : FileCategories::classify(name);
            m_result.files.append(ScannedFile::inFolder(parent, std::move(name), size, category, std::move(created),
                                                        toDateTime(entry.modified), m_root, isPackage));
        }
        if (m_result.files.size() < m_options.maxFiles)
            return false;
        m_result.reachedFileLimit = true;
        m_limitReached = true;
        return true;
    }

    void report(const QString& folder)
    {
        if (!m_progress)
            return;
        if (m_throttle.due())
            m_progress(ScanProgress{m_result.files.size(), folder, m_bytes, m_completedUnits, m_totalUnits});
    }

    const FileScanner& m_scanner;
    const Options& m_options;
    const PauseGate* m_pause;
    const ProgressCallback& m_progress;
    const std::stop_token& m_stop;

    ScanResult m_result;
    qint64 m_bytes = 0;
    qint64 m_totalUnits = 0;
    qint64 m_finishedUnits = 0;
    qint64 m_completedUnits = 0;
    qint64 m_rootUnits = 0;
    qint64 m_directSeen = 0;
    bool m_limitReached = false;
    ProgressThrottle m_throttle{std::chrono::milliseconds(FileScanner::progressIntervalMs)};

    // Of the root being walked:
    QString m_root;
    std::optional<std::uint64_t> m_rootMount;
    bool m_rootExact = false; // whether the root's text decodes from the walked bytes as it stands
    std::vector<std::string> m_protectedInside; // the protected paths inside the root, joined canonically
    std::vector<QString> m_folders; // path of the open folder at each depth; [0] the root
};

ScanResult FileScanner::scan(const QStringList& roots, const Options& options, const PauseGate* pause,
                             const ProgressCallback& progress, const std::stop_token& stop) const
{
    Run run(*this, options, pause, progress, stop);
    return run.scan(roots);
}

} // namespace velmora
