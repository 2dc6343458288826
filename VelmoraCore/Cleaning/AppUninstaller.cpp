/*
 * Lists the applications a user can uninstall, finds the data each one keeps, groups data whose
 * application is gone, and decides which paths may be removed; it deletes nothing itself. The
 * constructor turns folders and table into absolute paths that the later steps share. On macOS an
 * application is a bundle; on freedesktop it is an AppImage, a program started by a launcher, or a
 * desktop entry. The list from installedApps() is passed back into leftovers() and orphans(),
 * which use it to spare other applications' files. Before a removal the application is built again
 * by makeApp(), so listing and makeApp() must agree.
 */
#include "Cleaning/AppUninstaller.h"

#include "Platform/DesktopEntry.h"
#include "Platform/Directories.h"
#include "Platform/TreeWalker.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"
#include "Store/PropertyListFile.h"
#include "Store/Redactor.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

using Kind = AppLeftover::Kind;

const QString appExtension = QStringLiteral(".app");
const QString appImageExtension = QStringLiteral(".appimage"); // compared in lower case
const QString desktopExtension = QStringLiteral(".desktop");
// The AppImage magic: "AI" and the format's type byte, from byte 8 on.
constexpr qint64 appImageMagicOffset = 8;
constexpr char appImageType1 = 1; // ISO 9660 image
constexpr char appImageType2 = 2; // squashfs appended to an ELF runtime
// Counted in characters of the folded name. A name of three characters, such as "abc", is too
// likely to equal an unrelated folder's name, so such an application is matched by identifier
// alone.
constexpr int minimumNameMatchLength = 4;
// Limits the first part of an identifier in bundleID(): "com" and "org" pass, while a first part
// of seven letters makes the name no identifier.
constexpr int maximumVendorLength = 6;
constexpr qsizetype maximumDesktopEntryDepth = 2;
// A bundle directly in an application folder or in one subfolder of it.
constexpr qsizetype maximumAppDepth = 2;

// Lower case with canonical equivalence: decomposed and composed spellings compare equal.
QString fold(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toLower();
}

QString absolutePath(const QString& path)
{
    return DirectoryAuthorizer::lexicallyNormalize(path);
}

// The entry names of a folder in listing order; empty when it cannot be listed.
QStringList entryNames(const QString& folder, bool skipHidden = false)
{
    QStringList names;
    TreeWalker::list(folder, [&](const std::vector<std::string_view>& entries) {
        for (std::string_view name : entries) {
            // Application, entry and desktop listings skip hidden names. The data folders are
            // listed with them, and isSafeToRemove() then refuses a leading dot.
            if (skipHidden && name.starts_with('.'))
                continue;
            names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
        }
    });
    return names;
}

// stat() follows links, so a link to a folder counts as a folder here. Code that must not accept a
// link asks isUsersOwn() instead.
bool isDirectory(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Follows links as well: a link whose target is gone counts as missing, and so does a path that
// cannot be reached.
bool exists(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isUsersOwn(const QString& path, bool folderAllowed)
{
    const std::optional<EntryInfo> info = TreeWalker::stat(path);
    if (!info || !(info->type == EntryType::regular || (folderAllowed && info->type == EntryType::directory)))
        return false;
    // lstat() reports the owner of the entry itself, not of something it points to. A failure of
    // either lookup means the file is not treated as the user's.
    struct stat owner {};
    return ::lstat(QFile::encodeName(path).constData(), &owner) == 0 && owner.st_uid == ::getuid();
}

// A regular file (not a link) owned by the user this program runs as.
bool isUsersRegularFile(const QString& path)
{
    return isUsersOwn(path, false);
}

// A regular file or a folder (not a link) owned by the user: what a
// program's own entry in an application folder may be.
bool isUsersFileOrFolder(const QString& path)
{
    return isUsersOwn(path, true);
}

// Whether `path` is `root` or lies below it (both resolved).
bool isAtOrBelow(const QString& path, const QString& root)
{
    // The added slash keeps siblings apart: "/apps/Foo/bin" lies below "/apps/Foo", but
    // "/apps/Foobar" does not.
    return path == root || path.startsWith(root + u'/');
}

bool hasAppImageMagic(const QString& path)
{
    // O_NOATIME: looking at the file must not make it count as used.
    int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    // The kernel refuses O_NOATIME for a file that belongs to somebody else, so a plain open
    // follows before giving up.
    if (fd < 0)
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char magic[3] = {};
    const ssize_t read = ::pread(fd, magic, sizeof magic, appImageMagicOffset);
    ::close(fd);
    // Bytes 8 to 10 are compared, so a file needs at least 11 bytes. A shorter one gives a short
    // read and is no AppImage.
    return read == 3 && magic[0] == 'A' && magic[1] == 'I' && (magic[2] == appImageType1 || magic[2] == appImageType2);
}

QString baseName(const QString& path)
{
    // The text after the last slash; a path that ends in a slash gives an empty name.
    return path.section(u'/', -1);
}

QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension goes: "Foo-1.2.AppImage" becomes "Foo-1.2". A dot in first place is
    // part of the name, so ".app" stays whole.
    return dot > 0 ? name.left(dot) : name;
}

bool isWellFormedUUID(const QString& text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Hyphens at these four places divide the 36 characters into groups of 8, 4, 4, 4 and 12
        // hexadecimal digits. The form in braces has 38 characters and has already been turned
        // away.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != u'-' : !isxdigit(text[i].toLatin1()) || text[i].unicode() > 0x7f)
            return false;
    }
    return true;
}

std::optional<QString> stringValue(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    // A missing key gives an invalid variant and ends here too. A number or a date is not
    // converted to text, while an empty string is returned as a value, so callers must test for
    // it.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Programs that start other programs: a process of theirs is not the application.
const QSet<QString>& launcherPrograms()
{
    static const QSet<QString> names = {QStringLiteral("env"),  QStringLiteral("sh"),  QStringLiteral("bash"),
                                        QStringLiteral("dash"), QStringLiteral("zsh"), QStringLiteral("flatpak")};
    return names;
}

void sortByName(QList<InstalledApp>& apps)
{
    // The C locale's collator compares code points only; names are then
    // ordered as in English.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    // Digits are compared as numbers, so "App 9" comes before "App 10". Names that compare equal
    // keep the order in which they were found, because the sort is stable.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(), [&](const InstalledApp& a, const InstalledApp& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

void sortLargestFirst(QList<AppLeftover>& items)
{
    // Items of equal size keep the order in which they were found.
    std::stable_sort(items.begin(), items.end(),
                     [](const AppLeftover& a, const AppLeftover& b) { return a.sizeBytes > b.sizeBytes; });
}

// The device and inode of the executable this process runs.
std::optional<std::pair<dev_t, ino_t>> selfExecutable()
{
    // stat() follows the /proc link to the running program's file. Without /proc there is no
    // result, and sameFile() then matches nothing.
    struct stat info {};
    if (::stat("/proc/self/exe", &info) != 0)
        return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

bool sameFile(const QString& path, const std::optional<std::pair<dev_t, ino_t>>& file)
{
    struct stat info {};
    // Comparing device and inode recognizes the same file through another path, a symbolic link or
    // a hard link, where comparing paths would fail.
    return file && ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_dev == file->first
           && info.st_ino == file->second;
}

QString defaultDataHome(const QString& home)
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules ask for a relative value to be ignored. An unset variable reads as empty and
    // takes the same default below the home folder.
    return dataHome.startsWith(u'/') ? dataHome : home + QStringLiteral("/.local/share");
}

const QStringList& iconExtensions()
{
    static const QStringList extensions{QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("svgz"),
                                        QStringLiteral("xpm")};
    return extensions;
}

} // namespace

// A desktop entry of the user that starts an AppImage or a program file of
// the user's application folders.
struct AppUninstaller::Launcher {
    QString program; // canonical path
    QString entryPath;
    // The entry's file name without its suffix. takeLauncher() makes it the application's
    // identifier, so it is also what leftovers are matched against.
    QString id;
    DesktopEntry entry;
};

// Each folder that is not given takes a default from the home folder, the table or the
// environment. The home folder must be known before the others, since most defaults are built from
// it.
AppUninstaller::AppUninstaller(Folders folders, std::optional<QString> selfBundleID, UninstallerTable table)
    : m_home(absolutePath(folders.home.value_or(QDir::homePath())))
    , m_selfBundleID(std::move(selfBundleID))
    , m_table(std::move(table))
{
    if (folders.applicationFolders) {
        for (const QString& folder : *folders.applicationFolders)
            m_applicationFolders.append(absolutePath(folder));
    } else {
        // A doubled slash in the table marks a folder outside the home folder: "//opt" becomes
        // "/opt", while "/Applications" becomes the home folder followed by "/Applications".
        for (const QString& folder : m_table.applicationFolders)
            m_applicationFolders.append(folder.startsWith(QStringLiteral("//")) ? folder.mid(1) : m_home + folder);
    }
    m_library = absolutePath(folders.library.value_or(m_home + m_table.dataRoot));
    m_entriesFolder =
        absolutePath(folders.entriesFolder.value_or(defaultDataHome(m_home) + QStringLiteral("/applications")));
    m_systemDataFolders = folders.systemDataFolders.value_or(Directories::systemDataFolders());
    // In the macOS edition the icon and desktop folders stay empty, and the methods that use them
    // read empty as having no such folder. An unchecked empty folder would turn into a wrong path
    // prefix.
    if (m_table.edition == UninstallerTable::Edition::freedesktop) {
        m_iconsFolder = absolutePath(folders.iconsFolder.value_or(defaultDataHome(m_home) + QStringLiteral("/icons")));
        m_desktopFolder = absolutePath(
            folders.desktopFolder.value_or(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
        // Where the desktop folder is the home folder itself, its entries are
        // no desktop launchers.
        if (m_desktopFolder == m_home || !m_desktopFolder.startsWith(u'/'))
            m_desktopFolder.clear();
    }
    for (const LeftoverLocation& row : m_table.locations) {
        // The desktop entries row follows the entries folder ($XDG_DATA_HOME).
        const bool entries = !m_table.entriesFolder.isEmpty() && row.folder == m_table.entriesFolder;
        // Order and kinds follow the table. leftovers() and orphans() walk these locations, and
        // isSafeToRemove() accepts direct children of the same ones, so a new table row extends
        // both finding and removal.
        m_locations.append({entries ? m_entriesFolder : absolutePath(m_library + u'/' + row.folder), row.kind});
    }
}

// ---- listing -----------------------------------------------------------------

QList<InstalledApp> AppUninstaller::installedApps() const
{
    QList<InstalledApp> apps =
        m_table.edition == UninstallerTable::Edition::macOS ? installedBundles() : installedLinuxApps();
    sortByName(apps);
    return apps;
}

QList<InstalledApp> AppUninstaller::installedBundles() const
{
    QList<InstalledApp> apps;
    // Holds resolved paths, so a bundle reached through two folders or a link is listed once,
    // under the first path found.
    QSet<QString> seen;
    for (const QString& folder : m_applicationFolders) {
        QStringList bundles;
        // A bundle is not entered. A folder without the suffix is searched one level down:
        // "Tools/Foo.app" is found, "Tools/More/Foo.app" is not, which matches the depth that
        // isSafeToRemove() allows.
        for (const QString& name : entryNames(folder, true)) {
            const QString path = folder + u'/' + name;
            if (name.endsWith(appExtension)) {
                bundles.append(path);
            } else if (isDirectory(path)) {
                for (const QString& inner : entryNames(path, true)) {
                    if (inner.endsWith(appExtension))
                        bundles.append(path + u'/' + inner);
                }
            }
        }
        for (const QString& bundle : bundles) {
            // The resolved path serves only to detect duplicates. The application keeps the path
            // as listed, because the removal check compares that with the application folders.
            const QString resolved = DirectoryAuthorizer::realPath(bundle).value_or(bundle);
            if (seen.contains(resolved))
                continue;
            seen.insert(resolved);
            if (std::optional<InstalledApp> app = makeBundle(bundle))
                apps.append(*app);
        }
    }
    return apps;
}

// Reads the entries folder and one level of subfolders, so "a.desktop" and "vendor/a.desktop" are
// returned, but nothing deeper. Only names are tested here; makeEntryApp() checks type, owner and
// content.
QStringList AppUninstaller::entryFiles() const
{
    QStringList files;
    for (const QString& name : entryNames(m_entriesFolder, true)) {
        const QString path = m_entriesFolder + u'/' + name;
        if (name.endsWith(desktopExtension)) {
            files.append(path);
        } else if (isDirectory(path)) {
            for (const QString& inner : entryNames(path, true)) {
                if (inner.endsWith(desktopExtension))
                    files.append(path + u'/' + inner);
            }
        }
    }
    return files;
}

// Reads the entries from disk on each call and keeps hidden ones too. Whether an entry is shown is
// decided later by isShownUserEntry(), because a hidden helper must still be merged into the
// application whose program it starts.
QList<AppUninstaller::Launcher> AppUninstaller::launchers() const
{
    QList<Launcher> found;
    for (const QString& path : entryFiles()) {
        std::optional<DesktopEntry> entry = DesktopEntry::read(path);
        if (!entry)
            continue;
        const QString program = programOf(*entry);
        if (program.isEmpty())
            continue;
        // An entry whose program no longer exists has nothing to resolve and is no launcher. It
        // can still be listed as an application by makeEntryApp().
        const std::optional<QString> target = DirectoryAuthorizer::realPath(program);
        if (!target)
            continue;
        // The suffix is taken from the path the entry names, the folder from the resolved path. An
        // AppImage therefore counts wherever it lies, while another program counts only below an
        // application folder.
        if (!program.toLower().endsWith(appImageExtension) && !inApplicationFolder(*target))
            continue;
        found.append({*target, path, withoutExtension(baseName(path)), *entry});
    }
    return found;
}

// Gives the absolute path of the program an entry starts, or an empty string. Links are not
// resolved here; callers that compare paths do that themselves.
QString AppUninstaller::programOf(const DesktopEntry& entry)
{
    QString program = DirectoryAuthorizer::expandTilde(entry.program());
    if (program.isEmpty())
        return {};
    // A bare name such as "foo" is searched in PATH and is empty when not found. A relative path
    // such as "bin/foo" is not searched and fails the test for a leading slash below.
    if (!program.contains(u'/'))
        program = QStandardPaths::findExecutable(program);
    return program.startsWith(u'/') ? program : QString();
}

std::optional<QString> AppUninstaller::inApplicationFolder(const QString& realPath) const
{
    for (const QString& folder : m_applicationFolders) {
        // Paths are compared in resolved form, but the result is spelled with the configured
        // folder. If "/home/u/Apps" links to "/data/apps", then "/data/apps/Foo/bin/foo" gives
        // "/home/u/Apps/Foo".
        const QString root = DirectoryAuthorizer::realPath(folder).value_or(folder);
        if (!realPath.startsWith(root + u'/'))
            continue;
        const QString first = realPath.mid(root.size() + 1).section(u'/', 0, 0);
        if (!first.isEmpty() && !first.startsWith(u'.'))
            return folder + u'/' + first;
    }
    return std::nullopt;
}

// Tells a folder that collects applications from one application's own folder. `realFolder` must
// be resolved, because the launchers' programs are, and a linked spelling would match none of
// them.
bool AppUninstaller::isGroupingFolder(const QString& realFolder, const QList<Launcher>& launching) const
{
    if (!isDirectory(realFolder))
        return false;
    for (const QString& name : entryNames(realFolder, true)) {
        // One AppImage of the user's directly in the folder is enough, even if no launcher starts
        // it. The name decides here; the magic is not read.
        if (name.toLower().endsWith(appImageExtension) && isUsersRegularFile(realFolder + u'/' + name))
            return true;
    }
    // Hidden helpers and overrides of a system entry start no application.
    QSet<QString> programs;
    for (const Launcher& launcher : launching) {
        if (launcher.program.startsWith(realFolder + u'/') && isShownUserEntry(launcher.entryPath, launcher.entry))
            programs.insert(launcher.program);
    }
    // The set counts programs, not entries: two launchers of the same program leave one, and the
    // folder stays that program's own.
    return programs.size() > 1;
}

// Maps a program to the path that is listed and removed as its application. For "Apps/Foo/bin/foo"
// that is "Apps/Foo"; if "Apps/Tools" groups programs, "Apps/Tools/bar/run" gives
// "Apps/Tools/bar". installedLinuxApps() and makeProgramApp() both rely on this choice.
std::optional<QString> AppUninstaller::applicationEntry(const QString& realPath, const QList<Launcher>& launching) const
{
    for (const QString& folder : m_applicationFolders) {
        const QString root = DirectoryAuthorizer::realPath(folder).value_or(folder);
        // A program outside this folder, or below a hidden entry of it, may still belong to a
        // later application folder, so the search goes on.
        if (!realPath.startsWith(root + u'/'))
            continue;
        const QStringList parts = realPath.mid(root.size() + 1).split(u'/', Qt::SkipEmptyParts);
        if (parts.isEmpty() || parts.first().startsWith(u'.'))
            continue;
        const QString first = folder + u'/' + parts.first();
        if (!isGroupingFolder(root + u'/' + parts.first(), launching))
            return first;
        // A grouping folder is no application itself; each entry of it that
        // is or holds a launched program is one.
        if (parts.size() < 2 || parts[1].startsWith(u'.'))
            return std::nullopt;
        return first + u'/' + parts[1];
    }
    return std::nullopt;
}

// Works in three passes: AppImages directly in the application folders, then programs that
// launchers start there, then the desktop entries left over. Each pass skips what an earlier one
// has covered, so their order decides which path stands for an application.
QList<InstalledApp> AppUninstaller::installedLinuxApps() const
{
    const QList<Launcher> launching = launchers();
    QList<InstalledApp> apps;
    QSet<QString> seen;
    for (const QString& folder : m_applicationFolders) {
        for (const QString& name : entryNames(folder, true)) {
            if (!name.toLower().endsWith(appImageExtension))
                continue;
            const QString path = folder + u'/' + name;
            const QString resolved = DirectoryAuthorizer::realPath(path).value_or(path);
            if (seen.contains(resolved))
                continue;
            if (std::optional<InstalledApp> app = makeAppImage(path, launching)) {
                // Marked only after success: a file with the suffix but without the magic stays
                // open to the next pass, which can list it as a plain program.
                seen.insert(resolved);
                apps.append(*app);
            }
        }
    }
    // A launcher's own program in an application folder (one without the
    // AppImage magic, such as a plain executable), or the program's own
    // folder there, is the application: it is listed with that entry's size
    // and leaves with it. In a folder grouping several programs (or
    // AppImages), each program, or its own folder in it, is one.
    QSet<QString> programEntries; // resolved
    for (const Launcher& launcher : launching) {
        if (seen.contains(launcher.program))
            continue;
        // An AppImage outside the application folders has no entry there. It is skipped here, and
        // its desktop entry can be listed in the last pass.
        const std::optional<QString> path = applicationEntry(launcher.program, launching);
        if (!path)
            continue;
        const QString resolved = DirectoryAuthorizer::realPath(*path).value_or(*path);
        // Several launchers may lead to one folder, such as a program and its settings tool. The
        // folder becomes one application.
        if (programEntries.contains(resolved))
            continue;
        // As makeApp() reads it again, so that the removal's re-check agrees.
        std::optional<InstalledApp> app;
        if (path->toLower().endsWith(appImageExtension))
            app = makeAppImage(*path, launching);
        if (!app)
            app = makeProgramApp(*path, launching);
        if (app) {
            programEntries.insert(resolved);
            apps.append(*app);
        }
    }
    QSet<QString> mergedEntries;
    for (const Launcher& launcher : launching) {
        const bool inProgramEntry = std::any_of(programEntries.begin(), programEntries.end(),
                                                [&](const QString& entry) { return isAtOrBelow(launcher.program, entry); });
        // Entries that start something already listed are left out of the last pass, or one
        // application would appear twice. This covers hidden helpers and further launchers too.
        if (seen.contains(launcher.program) || inProgramEntry)
            mergedEntries.insert(launcher.entryPath);
    }
    for (const QString& path : entryFiles()) {
        if (mergedEntries.contains(path))
            continue;
        if (std::optional<InstalledApp> app = makeEntryApp(path))
            apps.append(*app);
    }
    return apps;
}

// Builds one application from its path as the listing would, reading the launchers again.
// isSafeToRemove() compares the outcome with the listed application, so a change to the order of
// the choices here must be made in installedLinuxApps() as well.
std::optional<InstalledApp> AppUninstaller::makeApp(const QString& path) const
{
    if (m_table.edition == UninstallerTable::Edition::macOS)
        return makeBundle(path);
    if (path.endsWith(desktopExtension))
        return makeEntryApp(path);
    const QList<Launcher> launching = launchers();
    // The suffix alone does not settle it: without the magic the file is tried as a plain program,
    // as in the listing.
    if (path.toLower().endsWith(appImageExtension)) {
        if (std::optional<InstalledApp> image = makeAppImage(path, launching))
            return image;
    }
    return makeProgramApp(path, launching);
}

// Judges a file by itself, with no regard to folders or launchers, so true does not mean that the
// application is listed. On macOS the name alone decides.
bool AppUninstaller::isApplicationFile(const QString& path) const
{
    if (m_table.edition == UninstallerTable::Edition::macOS)
        return path.endsWith(appExtension);
    // A file with this suffix stands or falls by owner and magic; the executable bit is not asked
    // for.
    if (path.toLower().endsWith(appImageExtension))
        return isUsersRegularFile(path) && hasAppImageMagic(path);
    const std::optional<EntryInfo> info = TreeWalker::stat(path);
    if (!info || info->type != EntryType::regular)
        return false;
    // A launcher, or a plain program of the user's.
    return path.endsWith(desktopExtension) || (isUsersRegularFile(path) && ::access(QFile::encodeName(path).constData(), X_OK) == 0);
}

// Finds the listed application that a path belongs to and returns its id. Paths are resolved on
// both sides, so a link to an application finds it; a path that does not resolve is compared in
// its normalized form.
std::optional<QString> AppUninstaller::listedApp(const QString& path, const QList<InstalledApp>& apps) const
{
    const auto resolved = [](const QString& file) {
        return DirectoryAuthorizer::realPath(file).value_or(absolutePath(file));
    };
    const QString target = resolved(path);
    // Exact matches come first, so a desktop entry that is listed itself is returned before the
    // program it starts is considered.
    for (const InstalledApp& app : apps) {
        if (resolved(app.path) == target)
            return app.id();
    }
    if (m_table.edition != UninstallerTable::Edition::freedesktop)
        return std::nullopt;
    // A launcher stands for the application whose program it starts.
    QString program = target;
    if (target.endsWith(desktopExtension)) {
        const std::optional<DesktopEntry> entry = DesktopEntry::read(target);
        const QString started = entry ? programOf(*entry) : QString();
        if (started.isEmpty())
            return std::nullopt;
        program = resolved(started);
    }
    // The program itself, or a file in a program's own folder.
    for (const InstalledApp& app : apps) {
        // Takes in files inside a program's own folder: "Apps/Foo/bin/foo" finds the application
        // "Apps/Foo". Desktop entries are left out, as they hold no files.
        if (!app.path.endsWith(desktopExtension) && isAtOrBelow(program, resolved(app.path)))
            return app.id();
    }
    return std::nullopt;
}

// Finds the file that runs when the application is started, together with whether it bears the
// AppImage suffix. A path that is neither a desktop entry nor a program's folder is returned as it
// is.
std::optional<AppUninstaller::Program> AppUninstaller::program(const InstalledApp& app) const
{
    if (m_table.edition == UninstallerTable::Edition::freedesktop && !app.path.endsWith(desktopExtension)
        && isDirectory(app.path)) {
        // A program's own folder: the program its launcher starts there, the
        // shown one that made it an application before any hidden helper's.
        const QString resolved = DirectoryAuthorizer::realPath(app.path).value_or(app.path);
        const QList<Launcher> launching = launchers();
        std::optional<Program> helper;
        for (const Launcher& launcher : launching) {
            if (!launcher.program.startsWith(resolved + u'/'))
                continue;
            const Program started{launcher.program, launcher.program.toLower().endsWith(appImageExtension)};
            if (isShownUserEntry(launcher.entryPath, launcher.entry))
                return started;
            // Only the first hidden launcher is kept, and it is used if no shown one follows.
            if (!helper)
                helper = started;
        }
        return helper;
    }
    if (!app.path.endsWith(desktopExtension))
        return Program{app.path, app.path.toLower().endsWith(appImageExtension)};
    const std::optional<DesktopEntry> entry = DesktopEntry::read(app.path);
    if (!entry)
        return std::nullopt;
    const QString program = programOf(*entry);
    // An entry that runs "env FOO=1 app" names env as its program. Taking that for the application
    // would match unrelated processes and files, so the result is empty.
    if (program.isEmpty() || launcherPrograms().contains(baseName(program)))
        return std::nullopt;
    return Program{program, program.toLower().endsWith(appImageExtension)};
}

std::optional<InstalledApp> AppUninstaller::makeBundle(const QString& path) const
{
    QVariantMap info;
    try {
        info = PropertyListFile::read(path + QStringLiteral("/Contents/Info.plist")).toMap();
    } catch (const std::exception&) {
        return std::nullopt; // unreadable or damaged: not an application
    }
    // A property list whose root is no dictionary becomes an empty map and is rejected here too.
    if (info.isEmpty())
        return std::nullopt;
    const std::optional<QString> bundleID = stringValue(info, "CFBundleIdentifier");
    // Leftovers are matched by identifier. An empty one would make each name with a leading dot
    // look like a match, so a bundle without one is not listed.
    if (!bundleID || bundleID->isEmpty())
        return std::nullopt;

    InstalledApp app;
    app.bundleID = *bundleID;
    // The bundle's file name comes first. The names in the property list are used only when it is
    // empty, as with a path that ends in a slash, and the identifier is the last resort.
    app.name = withoutExtension(baseName(path));
    if (app.name.isEmpty())
        app.name = stringValue(info, "CFBundleDisplayName")
                       .value_or(stringValue(info, "CFBundleName").value_or(*bundleID));
    // The version meant for display is preferred; the build version fills in only when that key is
    // missing or no string.
    app.version = stringValue(info, "CFBundleShortVersionString");
    if (!app.version)
        app.version = stringValue(info, "CFBundleVersion");
    // The App Store places this receipt inside the bundles it installs, so its presence tells
    // where the application came from.
    app.isAppStore = exists(path + QStringLiteral("/Contents/_MASReceipt/receipt"));
    app.path = path;
    // No Spotlight here: the last use stays unknown.
    app.protectedReason = protectedReason(app.bundleID, path);
    return app;
}

std::optional<InstalledApp> AppUninstaller::makeAppImage(const QString& path, const QList<Launcher>& launching) const
{
    // The times are read before the file is opened.
    const std::optional<EntryInfo> info = TreeWalker::stat(path);
    if (!isUsersRegularFile(path) || !hasAppImageMagic(path))
        return std::nullopt;
    // Launchers hold resolved programs, so the image must be resolved before the comparison. If
    // several start it, the first one supplies name, version and icon.
    const QString resolved = DirectoryAuthorizer::realPath(path).value_or(path);
    const auto launcher = std::find_if(launching.begin(), launching.end(),
                                       [&](const Launcher& l) { return l.program == resolved; });

    InstalledApp app;
    app.path = path;
    // Without a launcher the whole file name is the identifier: "Foo.AppImage" has that identifier
    // and the name "Foo". A launcher found above replaces both in takeLauncher().
    app.bundleID = baseName(path);
    app.name = withoutExtension(baseName(path));
    if (launcher != launching.end())
        takeLauncher(app, *launcher);
    // With relatime the access time moves only past the modification time
    // (or once a day), so a later access time is a real use.
    if (info && info->accessed > info->modified)
        app.lastUsed = toDateTime(info->accessed);
    // Comes after takeLauncher(), because the identifier may have changed and the protection must
    // be judged by the final one.
    app.protectedReason = protectedReason(app.bundleID, path);
    return app;
}

// Accepts a file or folder only if applicationEntry() picks exactly that path and a visible
// launcher starts something at or below it. A program without a visible launcher is therefore
// never listed.
std::optional<InstalledApp> AppUninstaller::makeProgramApp(const QString& path, const QList<Launcher>& launching) const
{
    if (!isUsersFileOrFolder(path))
        return std::nullopt;
    const QString resolved = DirectoryAuthorizer::realPath(path).value_or(path);
    // Only an entry directly in an application folder, or in a folder there
    // that groups applications: a folder deeper down is part of the
    // program's own folder, not an application of its own.
    const std::optional<QString> entry = applicationEntry(resolved, launching);
    // Both sides are resolved, since `path` may be spelled through a linked application folder.
    // For "Apps/Foo/bin" the entry is "Apps/Foo", so the test fails.
    if (!entry || DirectoryAuthorizer::realPath(*entry).value_or(*entry) != resolved)
        return std::nullopt;
    // The first launcher the desktop would show; hidden helpers and
    // overrides of a system entry do not make a program an application.
    const auto launcher = std::find_if(launching.begin(), launching.end(), [&](const Launcher& l) {
        return isAtOrBelow(l.program, resolved) && isShownUserEntry(l.entryPath, l.entry);
    });
    if (launcher == launching.end())
        return std::nullopt;

    InstalledApp app;
    app.path = path;
    const bool isFolder = isDirectory(path);
    // A dot in a folder name is often part of a version, so "tool-1.2" stays whole, while the file
    // "tool.sh" becomes "tool". The launcher's name replaces either, if it has one.
    app.name = isFolder ? baseName(path) : withoutExtension(baseName(path));
    takeLauncher(app, *launcher);
    // The times are the program's, whether it stands alone or in its folder.
    const std::optional<EntryInfo> info = TreeWalker::stat(launcher->program);
    if (info && info->accessed > info->modified)
        app.lastUsed = toDateTime(info->accessed);
    app.protectedReason = protectedReason(app.bundleID, path);
    return app;
}

void AppUninstaller::takeLauncher(InstalledApp& app, const Launcher& launcher)
{
    app.bundleID = launcher.id;
    // The name set by the caller from the file stays when the entry has none. Identifier and icon
    // are always taken from the entry.
    if (!launcher.entry.value(QStringLiteral("Name")).isEmpty())
        app.name = launcher.entry.value(QStringLiteral("Name"));
    if (launcher.entry.contains(QStringLiteral("X-AppImage-Version")))
        app.version = launcher.entry.value(QStringLiteral("X-AppImage-Version"));
    app.iconName = launcher.entry.value(QStringLiteral("Icon"));
}

// Decides whether an entry makes something an application: a regular file of the user's, of type
// Application, neither hidden nor an override. Listing, grouping and program() all use this one
// test, which keeps their answers consistent.
bool AppUninstaller::isShownUserEntry(const QString& path, const DesktopEntry& entry) const
{
    if (!isUsersRegularFile(path) || entry.value(QStringLiteral("Type")) != QLatin1String("Application")
        || entry.isTrue(QStringLiteral("NoDisplay")) || entry.isTrue(QStringLiteral("Hidden")))
        return false;
    // A file of the same name in a system data folder: this entry only
    // overrides a system application, which stays installed.
    const QString relative = path.mid(m_entriesFolder.size());
    // `relative` keeps its slash and any subfolder: "vendor/a.desktop" in the entries folder is
    // looked for as "/usr/share/applications/vendor/a.desktop". The path given must therefore lie
    // below the entries folder.
    for (const QString& folder : m_systemDataFolders) {
        if (exists(folder + QStringLiteral("/applications") + relative))
            return false;
    }
    return true;
}

// Makes the desktop entry itself the application, so its own path is what gets removed. This
// serves programs outside the application folders, where the program file is not part of the
// removal.
std::optional<InstalledApp> AppUninstaller::makeEntryApp(const QString& path) const
{
    if (!isUsersRegularFile(path))
        return std::nullopt;
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
    if (!entry || !isShownUserEntry(path, *entry))
        return std::nullopt;

    InstalledApp app;
    app.path = path;
    // "org.acme.Foo.desktop" gives "org.acme.Foo", which is also the usual name of the data
    // folders that leftovers() looks for.
    app.bundleID = withoutExtension(baseName(path));
    app.name = entry->value(QStringLiteral("Name"));
    if (app.name.isEmpty())
        app.name = app.bundleID;
    if (entry->contains(QStringLiteral("X-AppImage-Version")))
        app.version = entry->value(QStringLiteral("X-AppImage-Version"));
    app.iconName = entry->value(QStringLiteral("Icon"));
    app.protectedReason = protectedReason(app.bundleID, path);
    // The program an entry starts may be this one.
    const QString program = DirectoryAuthorizer::expandTilde(entry->program());
    // The entry's file differs from the running program's file, so protectedReason() cannot notice
    // this case from the path alone. An earlier reason is kept.
    if (!app.protectedReason && program.startsWith(u'/') && sameFile(program, selfExecutable()))
        app.protectedReason = L("This is Quenfold itself");
    return app;
}

// The text explains why an application must stay; no value means that nothing here forbids the
// removal. isSafeToRemove() refuses an application that carries a reason.
std::optional<QString> AppUninstaller::protectedReason(const QString& bundleID, const QString& path) const
{
    if (bundleID.toLower().startsWith(QStringLiteral("com.apple.")))
        return L("Part of macOS");
    if (m_selfBundleID && *m_selfBundleID == bundleID)
        return L("This is Quenfold itself");
    if (path.startsWith(QStringLiteral("/System/")))
        return L("Part of macOS");
    if (m_table.edition == UninstallerTable::Edition::freedesktop) {
        // Inside an AppImage the running executable lies in the mounted image, so its inode is not
        // that of the image file. The AppImage runtime puts the image's path in APPIMAGE, and that
        // is compared instead.
        if (sameFile(path, selfExecutable()) || (!qEnvironmentVariableIsEmpty("APPIMAGE") && path == qEnvironmentVariable("APPIMAGE")))
            return L("This is Quenfold itself");
    }
    return std::nullopt;
}

// ---- sizes -------------------------------------------------------------------

qint64 AppUninstaller::size(const QString& path)
{
    const std::optional<EntryInfo> info = TreeWalker::stat(path);
    if (!info)
        return 0;
    if (info->type != EntryType::directory)
        return info->allocatedBytes;
    qint64 total = 0;
    TreeWalker().walk(path, [&](const TreeEntry& entry) {
        // The space taken by the folders themselves is left out, so an empty folder has size zero.
        if (!entry.isDirectory())
            total += entry.allocatedBytes;
        return WalkAction::proceed;
    });
    return total;
}

// ---- leftovers ---------------------------------------------------------------

QList<AppLeftover> AppUninstaller::leftovers(const InstalledApp& app, const QList<InstalledApp>& installed) const
{
    const QString b = fold(app.bundleID);
    const QString n = fold(app.name);
    // Matching by name is the weaker evidence, so it needs a long enough name that is not one of
    // the table's shared names.
    const bool nameMatches = Redactor::characterCount(n) >= minimumNameMatchLength && !m_table.sharedNames.contains(n);
    // Longer identifiers of other installed applications that extend this one's.
    QStringList others;
    for (const InstalledApp& other : installed) {
        const QString x = fold(other.bundleID);
        // For "com.acme.app" this keeps "com.acme.app.helper". The dot is needed: "com.acme.apple"
        // is longer too, but does not extend the identifier.
        if (x.size() > b.size() && x.startsWith(b + u'.'))
            others.append(x);
    }

    // The user's own program file the application runs: a desktop entry in
    // the autostart or entries folder that starts it belongs to the
    // application whatever its name.
    const std::optional<QString> ownProgram = userProgram(app);
    const auto startsOwnProgram = [&](const QString& path) {
        if (!ownProgram || !path.endsWith(desktopExtension))
            return false;
        const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
        const QString program = entry ? programOf(*entry) : QString();
        // A program that is gone resolves to nothing and cannot match, since ownProgram is known
        // to hold a value here. Resolving lets an entry match that starts the program through a
        // link.
        return !program.isEmpty() && DirectoryAuthorizer::realPath(program) == ownProgram;
    };

    QList<AppLeftover> result;
    QSet<QString> seen;
    for (const Location& location : m_locations) {
        const QString& folder = location.folder;
        // Only entries in these folders are opened and read; elsewhere the name alone decides.
        const bool holdsLaunchers = location.kind == Kind::launchAgents || folder == m_entriesFolder;
        for (const QString& name : entryNames(folder)) {
            const QString e = fold(name);
            // The desktop's own folders (fonts, icons, applications, …) never
            // belong to one application, whatever its identifier.
            if (m_table.sharedNames.contains(e))
                continue;
            bool byName = false;
            // "com.acme.app" itself and "com.acme.app.plist" belong; "com.acme.apple" does not,
            // because a dot must follow the identifier.
            bool belongs = e == b || e.startsWith(b + u'.');
            // Shared containers put a prefix before the identifier, so it is also looked for
            // further inside: "group.com.acme.app" and "team.com.acme.app.shared" both match.
            if (!belongs && location.kind == Kind::groupContainers)
                belongs = e.endsWith(u'.' + b) || e.contains(u'.' + b + u'.');
            // The whole folded name must be equal, and only in these three kinds of location. Such
            // an item is marked as matched by name, so that callers can tell it from a match by
            // identifier.
            if (!belongs && nameMatches && e == n
                && (location.kind == Kind::applicationSupport || location.kind == Kind::caches
                    || location.kind == Kind::logs)) {
                belongs = true;
                byName = true;
            }
            if (!belongs && holdsLaunchers)
                belongs = startsOwnProgram(folder + u'/' + name);
            if (!belongs)
                continue;
            // Applies to each way of matching above. With "com.acme.app.helper" also installed,
            // "com.acme.app.helper.plist" begins with this application's identifier but belongs to
            // the helper.
            if (std::any_of(others.begin(), others.end(),
                            [&](const QString& x) { return e == x || e.startsWith(x + u'.'); }))
                continue;
            const QString path = folder + u'/' + name;
            // An application that is a desktop entry lies in a location searched here and would
            // otherwise be its own leftover. Two locations with the same folder would give the
            // same path twice.
            if (path == app.path || seen.contains(path))
                continue;
            seen.insert(path);
            if (!isSafeToRemove(path))
                continue;
            result.append({path, location.kind, size(path), byName, app.bundleID});
        }
    }
    if (m_table.edition == UninstallerTable::Edition::freedesktop) {
        QStringList more;
        // Launchers the user copied to the desktop that start the program.
        if (!m_desktopFolder.isEmpty() && ownProgram) {
            for (const QString& name : entryNames(m_desktopFolder, true)) {
                const QString path = m_desktopFolder + u'/' + name;
                if (startsOwnProgram(path))
                    more.append(path);
            }
        }
        // Icons are found apart from the locations because they lie deep in theme folders, under
        // names that only the launcher's icon key supplies.
        more.append(ownIcons(app, installed));
        for (const QString& path : std::as_const(more)) {
            // The same tests as above, as the desktop or icon folder may overlap a location
            // already searched.
            if (path == app.path || seen.contains(path) || !isSafeToRemove(path))
                continue;
            seen.insert(path);
            result.append({path, Kind::applicationSupport, size(path), false, app.bundleID});
        }
    }
    sortLargestFirst(result);
    return result;
}

// Finds the files of the application's icon in the user's icon folder. It returns nothing unless
// the icon's name is tied to this application and no other installed one uses it.
QStringList AppUninstaller::ownIcons(const InstalledApp& app, const QList<InstalledApp>& installed) const
{
    const QString& icon = app.iconName;
    // An icon key with a slash is a file path, not a theme name, and a leading dot would mean a
    // hidden file; neither is searched for.
    if (m_iconsFolder.isEmpty() || icon.isEmpty() || icon.contains(u'/') || icon.startsWith(u'.'))
        return {};
    // Only an icon named after the application is its own: a theme name such
    // as "utilities-terminal" may stand for many.
    const QString f = fold(icon);
    QStringList owners{fold(app.bundleID), fold(app.name)};
    // The program's file name counts as well: an entry "org.acme.Foo" that starts
    // "/home/u/Apps/foo" may use the icon "foo".
    if (const std::optional<Program> started = program(app))
        owners.append(fold(withoutExtension(baseName(started->path))));
    if (!owners.contains(f) || m_table.sharedNames.contains(f))
        return {};
    for (const InstalledApp& other : installed) {
        // Applications are told apart by path. One other user of the same icon name is enough to
        // leave the files in place.
        if (other.path != app.path && other.iconName == icon)
            return {};
    }
    QStringList found;
    TreeWalker().walk(m_iconsFolder, [&](const TreeEntry& entry) {
        // A hidden folder is not entered and a hidden file is passed over; isSafeToRemove() would
        // refuse either one.
        if (entry.name.starts_with('.'))
            return entry.isDirectory() ? WalkAction::skipChildren : WalkAction::proceed;
        if (entry.type != EntryType::regular && entry.type != EntryType::symlink)
            return WalkAction::proceed;
        const QString name = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
        const qsizetype dot = name.lastIndexOf(u'.');
        // The name before the last dot must equal the icon exactly: for "foo",
        // "48x48/apps/foo.png" is found and "foo-symbolic.svg" is not. One icon can have many
        // files, one for each size.
        if (dot > 0 && name.left(dot) == icon && iconExtensions().contains(name.mid(dot + 1).toLower()))
            found.append(QString::fromUtf8(entry.path.data(), qsizetype(entry.path.size())));
        return WalkAction::proceed;
    });
    return found;
}

// Limits matching by program to the user's own files. If a desktop entry runs a shared system
// interpreter, other entries that start the same interpreter would otherwise all count as its
// leftovers.
std::optional<QString> AppUninstaller::userProgram(const InstalledApp& app) const
{
    if (m_table.edition != UninstallerTable::Edition::freedesktop)
        return std::nullopt;
    const std::optional<Program> started = program(app);
    if (!started || !isUsersRegularFile(started->path))
        return std::nullopt;
    return DirectoryAuthorizer::realPath(started->path);
}

// Extracts an application identifier from a file name, or nothing if the name does not look like
// one. It is strict because orphans() has no application to compare with and must judge by the
// form alone.
std::optional<QString> AppUninstaller::bundleID(const QString& entryName, Kind kind) const
{
    QString n = entryName;
    // Each suffix is taken off at most once, in table order. A name with two endings loses both
    // only if the outer one stands earlier in the table.
    for (const QString& suffix : m_table.suffixes) {
        if (n.endsWith(suffix))
            n.chop(suffix.size());
    }
    if (kind == Kind::preferences) {
        const qsizetype dot = n.lastIndexOf(u'.');
        // A preference file for one machine carries the machine's UUID at its end: "com.acme.app."
        // followed by a UUID is cut back to "com.acme.app".
        if (dot >= 0 && isWellFormedUUID(n.mid(dot + 1)))
            n.truncate(dot);
    }
    const QStringList parts = n.split(u'.');
    // Three parts are the minimum, so "com.acme" is refused. An empty part, from a leading,
    // trailing or doubled dot, is refused too.
    if (parts.size() < 3 || parts.contains(QString()))
        return std::nullopt;
    const QString& first = parts.first();
    if (Redactor::characterCount(first) > maximumVendorLength)
        return std::nullopt;
    // A digit or hyphen in the first part, as in "v2.cache.data", shows that the name is not in
    // reverse domain form.
    for (char32_t c : first.toUcs4()) {
        if (!QChar::isLetter(c))
            return std::nullopt;
    }
    for (char32_t c : n.toUcs4()) {
        // "com.acme.My App" fails for its space. The result keeps its original spelling, and
        // callers fold it when they compare.
        if (!QChar::isLetterOrNumber(c) && c != U'-' && c != U'.' && c != U'_')
            return std::nullopt;
    }
    return n;
}

// Reports data whose identifier matches no installed application. Each test below can only drop a
// candidate, so a doubtful one is left unreported; `installed` must be complete, or data of a
// present application would show up.
QList<OrphanGroup> AppUninstaller::orphans(const QList<InstalledApp>& installed, const IsInstalled& isInstalled) const
{
    QStringList ids;
    QSet<QString> vendors;
    for (const InstalledApp& app : installed) {
        const QString x = fold(app.bundleID);
        ids.append(x);
        const QStringList parts = x.split(u'.', Qt::SkipEmptyParts);
        // "com.acme.app" yields the vendor "com.acme". An identifier of two parts yields none,
        // since its vendor would be the identifier itself.
        if (parts.size() > 2)
            vendors.insert(parts[0] + u'.' + parts[1]);
    }

    QList<QString> order;
    QHash<QString, QList<AppLeftover>> groups;
    for (const Location& location : m_locations) {
        // Shared containers and background launchers are not reported as orphans. leftovers()
        // still finds them for a given application.
        if (location.kind == Kind::groupContainers || location.kind == Kind::launchAgents)
            continue;
        const QString& folder = location.folder;
        for (const QString& name : entryNames(folder)) {
            const std::optional<QString> id = bundleID(name, location.kind);
            if (!id)
                continue;
            const QString l = fold(*id);
            // The name is folded by now, so the table's prefixes must be in lower case to match.
            if (std::any_of(m_table.excludedPrefixes.begin(), m_table.excludedPrefixes.end(),
                            [&](const QString& prefix) { return l.startsWith(prefix); }))
                continue;
            if (std::any_of(ids.begin(), ids.end(), [&](const QString& x) {
                    // Tested in both directions: with "com.acme.app.helper" installed, data of
                    // "com.acme.app" is spared, and the other way round.
                    return l == x || l.startsWith(x + u'.') || x.startsWith(l + u'.');
                }))
                continue;
            const QStringList parts = l.split(u'.', Qt::SkipEmptyParts);
            // One installed application spares the data of its whole vendor: with "com.acme.app"
            // present, "com.acme.other" is not reported, as it may be shared between the vendor's
            // programs.
            if (parts.size() > 2 && vendors.contains(parts[0] + u'.' + parts[1]))
                continue;
            // Asked after the comparisons in memory, since the check from installedCheck() looks
            // at the disk. It gets the original spelling because file names there may depend on
            // case.
            if (isInstalled && isInstalled(*id))
                continue;
            const QString path = folder + u'/' + name;
            if (!isSafeToRemove(path))
                continue;
            // QHash keeps no order, so the identifiers are recorded as first seen. This makes the
            // result repeatable when groups have equal sizes.
            if (!groups.contains(*id))
                order.append(*id);
            groups[*id].append({path, location.kind, size(path), false, *id});
        }
    }

    QList<OrphanGroup> result;
    for (const QString& id : order) {
        QList<AppLeftover> items = groups.value(id);
        sortLargestFirst(items);
        result.append({id, items});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const OrphanGroup& a, const OrphanGroup& b) { return a.totalBytes() > b.totalBytes(); });
    return result;
}

// ---- removal safety ----------------------------------------------------------

bool AppUninstaller::isSafeToRemove(const QString& path) const
{
    if (!path.startsWith(u'/'))
        return false;
    const QString standard = absolutePath(path);
    const qsizetype slash = standard.lastIndexOf(u'/');
    const QString name = standard.mid(slash + 1);
    // The name is empty for the root folder. Hidden entries are refused in each of the places
    // accepted below.
    if (name.isEmpty() || name.startsWith(u'.'))
        return false;
    const QString parent = absolutePath(standard.left(slash));
    // Only direct children qualify: "com.acme.app" in a location does, a file inside that folder
    // does not, and neither does the location itself.
    const bool inLocation = std::any_of(m_locations.begin(), m_locations.end(),
                                        [&](const Location& l) { return l.folder == parent; });
    // A launcher on the desktop, and an icon anywhere in the user's icon
    // folder (in no hidden folder there).
    const bool onDesktop = !m_desktopFolder.isEmpty() && parent == m_desktopFolder && name.endsWith(desktopExtension);
    // The part after the icon folder begins with a slash, so searching for "/." catches a hidden
    // name at any depth.
    const bool icon = !m_iconsFolder.isEmpty() && standard.startsWith(m_iconsFolder + u'/')
                      && !standard.mid(m_iconsFolder.size()).contains(QStringLiteral("/."));
    if (!inLocation && !onDesktop && !icon)
        return false;
    const std::optional<EntryInfo> info = TreeWalker::stat(standard);
    // A missing entry is refused. In the icon folder only files and links qualify, so a theme
    // folder that other applications share cannot go.
    return info && (!icon || info->type == EntryType::regular || info->type == EntryType::symlink);
}

// Checks an application before removal against the current state of the disk, not only against the
// values it was listed with.
bool AppUninstaller::isSafeToRemove(const InstalledApp& app) const
{
    if (app.protectedReason || !app.path.startsWith(u'/'))
        return false;
    QStringList folders = m_applicationFolders;
    if (m_table.edition == UninstallerTable::Edition::freedesktop) {
        // Desktop entries live in the entries folder; AppImages and the
        // programs of launchers in the application folders.
        if (app.path.endsWith(desktopExtension))
            folders = {m_entriesFolder};
    } else if (!app.path.endsWith(appExtension)) {
        return false;
    }
    const QString standard = absolutePath(app.path);
    for (const QString& folder : folders) {
        const QString root = absolutePath(folder);
        if (!standard.startsWith(root + u'/'))
            continue;
        // With a limit of two, "Foo" and "Tools/Foo" in an application folder pass and
        // "Tools/Foo/bin" does not. The folder itself fails the test for the slash above.
        if (standard.mid(root.size() + 1).split(u'/', Qt::SkipEmptyParts).size() > maximumAppDepth)
            continue;
        // A program's own folder may be a folder; every other application
        // file is a regular file.
        const bool folderAllowed = m_table.edition == UninstallerTable::Edition::freedesktop
                                   && !standard.endsWith(desktopExtension)
                                   && !standard.toLower().endsWith(appImageExtension);
        // A link or a file owned by somebody else ends the check at once, because no other folder
        // can change that.
        if (m_table.edition == UninstallerTable::Edition::freedesktop
            && !(folderAllowed ? isUsersFileOrFolder(standard) : isUsersRegularFile(standard)))
            return false;
        const std::optional<InstalledApp> again = makeApp(standard);
        // If something else now stands at this path, its identifier differs, or no application can
        // be built from it, and the removal is refused.
        return again && again->bundleID == app.bundleID;
    }
    return false;
}

// Returns the folder that a removal of `path` has to stay within, or an empty string for a path
// outside the known folders.
QString AppUninstaller::removalRoot(const QString& path) const
{
    const QString standard = absolutePath(path);
    QStringList allowed = m_applicationFolders;
    allowed.append(m_entriesFolder);
    for (const Location& location : m_locations)
        allowed.append(location.folder);
    // Either folder may be unset. An empty one must not enter the list, since it stands for no
    // folder.
    for (const QString& folder : {m_desktopFolder, m_iconsFolder}) {
        if (!folder.isEmpty())
            allowed.append(folder);
    }
    for (const QString& folder : allowed) {
        const QString root = absolutePath(folder);
        if (!standard.startsWith(root + u'/'))
            continue;
        // A folder below the home folder gives the home folder: "/home/u/Apps/Foo" gives
        // "/home/u". A folder elsewhere stands for itself, so "/opt/foo" with the folder "/opt"
        // gives "/opt".
        return root != m_home && DirectoryAuthorizer::isDescendant(root, m_home) ? m_home : root;
    }
    return {};
}

// Builds the test that orphans() takes as its second argument. It also knows system packages and
// Flatpak applications, which installedApps() does not list.
AppUninstaller::IsInstalled AppUninstaller::installedCheck() const
{
    QStringList applications = {m_entriesFolder};
    for (const QString& folder : m_systemDataFolders)
        applications.append(folder + QStringLiteral("/applications"));
    const QString userFlatpak = defaultDataHome(m_home) + QStringLiteral("/flatpak");
    applications.append(userFlatpak + QStringLiteral("/exports/share/applications"));
    applications.append(QStringLiteral("/var/lib/flatpak/exports/share/applications"));
    const QStringList flatpakApps = {userFlatpak + QStringLiteral("/app"), QStringLiteral("/var/lib/flatpak/app")};
    // The folder lists are captured by value, so the function stays usable after this object is
    // gone. The folders are fixed now, but their contents are looked up at each call.
    return [applications, flatpakApps](const QString& id) {
        // The identifier becomes part of a file name. A slash would lead into another folder, and
        // an empty one would test the Flatpak folder itself and find it.
        if (id.isEmpty() || id.contains(u'/') || id.startsWith(u'.'))
            return false;
        for (const QString& folder : applications) {
            if (exists(folder + u'/' + id + QStringLiteral(".desktop")))
                return true;
        }
        // Flatpak keeps a folder named after the identifier for each installed application, so one
        // without an exported desktop entry is recognized too.
        return std::any_of(flatpakApps.begin(), flatpakApps.end(),
                           [&](const QString& folder) { return exists(folder + u'/' + id); });
    };
}

} // namespace velmora
