#pragma once

#include "Cleaning/AppLeftover.h"
#include "Cleaning/InstalledApp.h"
#include "Cleaning/UninstallerTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

// Lists the user's installed applications with their sizes, finds the files
// an application leaves in the user's data folders, groups the leftovers of
// applications no longer installed, and decides what may be moved to the
// Trash. It never moves, deletes or runs anything, logs nothing and throws
// nothing: what cannot be read is skipped, a size that cannot be measured is
// 0, a test that cannot read its file answers false.
//
// Editions (UninstallerTable): on macOS ".app" bundles (Contents/Info.plist)
// in /Applications and ~/Applications, leftovers in 13 folders of
// ~/Library. On Linux only what the user may trash without privileges:
// AppImages (files named *.AppImage, any case, with the AppImage magic)
// directly in ~/Applications, ~/AppImages and ~/.local/bin, and the user's
// own desktop entries in $XDG_DATA_HOME/applications (one subfolder deep) of
// type Application, shown, and not overriding a system entry of the same
// name; an entry that launches a listed AppImage gives that AppImage its id
// and name instead of being listed itself. So does a shown entry whose
// program is the user's own file anywhere below one of those folders (one
// without the AppImage magic): the folder's entry that holds it (the program
// file itself, or its own folder such as ~/Applications/Name) is the
// application, measured and moved with it. A folder there that holds
// AppImages, or whose shown launchers start more than one program, only
// groups applications (~/Applications/Games): each launched program in it,
// or its own folder one level down, is an application of its own, never the
// whole folder. Flatpaks and system packages are never listed.
// Leftovers lie directly in ~/.config, ~/.local/share, its applications
// folder, ~/.cache, ~/.local/state, ~/.var/app (Flatpak data) and
// ~/.config/autostart; an entry of the autostart or applications folder, or
// a launcher on the desktop, that starts the application's own program file
// is one of them, whatever its name; so are the icons named by its launcher
// in the user's icon theme folder (~/.local/share/icons, any depth) that no
// other installed application names.
//
// What the uninstaller screens may rely on:
// - every leftover and orphan item passed isSafeToRemove(path) when found;
//   test it again (and isSafeToRemove(app) for the application itself) just
//   before moving it, and move a symbolic link itself, never its target;
// - leftovers(for:) never returns the application's own file, nor the data
//   of another installed application whose identifier extends this one's;
// - orphans are never the data of an application `isInstalled` knows.
//
// A value holding its folders; every call reads the disk afresh. Safe to
// copy and use from any thread, several calls at once.
class DesktopEntry;

class AppUninstaller {
public:
    using Location = LeftoverLocation;
    // Whether the system knows an installed application with this identifier;
    // called from the thread of the search.
    using IsInstalled = std::function<bool(const QString& bundleID)>;

    // Every folder is optional; absent ones take the system's own.
    struct Folders {
        // Searched in order. Default: the table's, under the home folder.
        std::optional<QStringList> applicationFolders;
        // The folder the leftover locations lie in (~/Library, or the home folder on Linux).
        std::optional<QString> library;
        // Linux: the user's desktop entries ($XDG_DATA_HOME/applications).
        std::optional<QString> entriesFolder;
        // Linux: the system's data folders ($XDG_DATA_DIRS, else /usr/local/share and /usr/share).
        std::optional<QStringList> systemDataFolders;
        // The home folder (HOME); the Flatpak installs are found from it.
        std::optional<QString> home;
        // Linux: the user's icon folder ($XDG_DATA_HOME/icons).
        std::optional<QString> iconsFolder;
        // Linux: the user's desktop folder (XDG_DESKTOP_DIR).
        std::optional<QString> desktopFolder;
    };

    // `selfBundleID`: this program's identifier, never offered for removal
    // (nor is the executable this process runs). Touches no file.
    explicit AppUninstaller(Folders folders = {}, std::optional<QString> selfBundleID = std::nullopt,
                            UninstallerTable table = UninstallerTable::forThisSystem());

    const QStringList& applicationFolders() const { return m_applicationFolders; }
    const QString& library() const { return m_library; }
    const QString& entriesFolder() const { return m_entriesFolder; }
    const UninstallerTable& table() const { return m_table; }

    // The installed applications, by name (case-insensitive, digits by
    // value, stable); one entry per file reached through several paths.
    QList<InstalledApp> installedApps() const;
    // Reads one application file again; absent when it is none (any more).
    std::optional<InstalledApp> makeApp(const QString& path) const;
    // Whether the file has an application's form: a ".app" folder; on Linux
    // a user's regular *.AppImage file with the magic, a regular ".desktop"
    // file, or a user's regular executable file (a plain program). Where it
    // lies is not looked at (the drop target's test).
    bool isApplicationFile(const QString& path) const;
    // The id of the application of `apps` that a dropped file is (links
    // resolved); on Linux also the one whose program a dropped launcher
    // starts, and the program folder a dropped file lies in. Absent when none.
    std::optional<QString> listedApp(const QString& path, const QList<InstalledApp>& apps) const;

    // The program whose process means the application is open.
    struct Program {
        QString path;
        // Its process runs from the image's mount and names it in APPIMAGE.
        bool isAppImage = false;
        bool operator==(const Program&) const = default;
    };
    // An AppImage or bundle itself; for a program's own folder the program
    // its launcher starts in it; for a desktop entry the AppImage it
    // launches, else its Exec program (looked up on PATH when bare). Absent
    // when the entry cannot be read or starts a shell or env, whose
    // processes say nothing about this application.
    std::optional<Program> program(const InstalledApp& app) const;

    // Bytes allocated on disk by a file, or by every entry below a folder (a
    // symbolic link counts itself and is not followed); 0 when unreadable.
    static qint64 size(const QString& path);

    // The leftovers of `app`, largest first (stable: table, then listing
    // order). Entries belonging to another of `installed` whose identifier
    // extends this one's (B.x) are not this application's.
    QList<AppLeftover> leftovers(const InstalledApp& app, const QList<InstalledApp>& installed = {}) const;
    // Leftovers whose identifier no installed application has, grouped by
    // identifier, largest group first.
    QList<OrphanGroup> orphans(const QList<InstalledApp>& installed, const IsInstalled& isInstalled) const;
    // The identifier a leftover entry's name carries, or none.
    std::optional<QString> bundleID(const QString& entryName, AppLeftover::Kind kind) const;

    // A direct, existing (link-level), not hidden entry of one of the leftover
    // folders; on Linux also a launcher (".desktop") directly on the desktop
    // and a file (or link) anywhere below the user's icon folder.
    bool isSafeToRemove(const QString& path) const;
    // An unprotected application file (on Linux a program's folder too) of
    // the user at most one subfolder deep in an application folder, still
    // holding the same identifier.
    bool isSafeToRemove(const InstalledApp& app) const;
    // The folder a removal of `path` (a leftover or an application file)
    // opens its way from (FolderTrash): the home folder when the allowed
    // folder holding `path` lies in it, else that allowed folder; empty when
    // no allowed folder holds it.
    QString removalRoot(const QString& path) const;

    // The system's answer for Linux: a desktop entry "<id>.desktop" in the
    // applications folder of $XDG_DATA_HOME, $XDG_DATA_DIRS or Flatpak's two
    // export folders, or a Flatpak "<id>" installed for the user or the system.
    IsInstalled installedCheck() const;

private:
    struct Launcher;

    QList<InstalledApp> installedBundles() const;
    QList<InstalledApp> installedLinuxApps() const;
    std::optional<InstalledApp> makeBundle(const QString& path) const;
    std::optional<InstalledApp> makeAppImage(const QString& path, const QList<Launcher>& launchers) const;
    std::optional<InstalledApp> makeProgramApp(const QString& path, const QList<Launcher>& launchers) const;
    std::optional<InstalledApp> makeEntryApp(const QString& path) const;
    static void takeLauncher(InstalledApp& app, const Launcher& launcher);
    // Of type Application, shown, the user's, and overriding no system entry.
    bool isShownUserEntry(const QString& path, const DesktopEntry& entry) const;
    QList<Launcher> launchers() const;
    // The absolute program an entry's Exec starts (looked up on PATH when
    // bare); empty when there is none.
    static QString programOf(const DesktopEntry& entry);
    // The path, under the application folder as configured, of the entry
    // directly in one of them that is or holds a file (given resolved).
    std::optional<QString> inApplicationFolder(const QString& realPath) const;
    // Whether a first-level folder of an application folder (given resolved)
    // groups applications: it holds AppImages, or its shown launchers start
    // more than one program.
    bool isGroupingFolder(const QString& realFolder, const QList<Launcher>& launching) const;
    // The path, under the application folder as configured, of the
    // application that is or holds a file (given resolved): the entry
    // directly in the application folder, or in a grouping folder the entry
    // one level down; none for a grouping folder itself.
    std::optional<QString> applicationEntry(const QString& realPath, const QList<Launcher>& launching) const;
    // The icons of the user's icon folder that an application's Icon key
    // names and no other of `installed` names.
    QStringList ownIcons(const InstalledApp& app, const QList<InstalledApp>& installed) const;
    // Linux: the resolved program file the application runs when it is the
    // user's own regular file.
    std::optional<QString> userProgram(const InstalledApp& app) const;
    QStringList entryFiles() const;
    std::optional<QString> protectedReason(const QString& bundleID, const QString& path) const;

    QStringList m_applicationFolders;
    QString m_library;
    QString m_entriesFolder;
    QStringList m_systemDataFolders;
    QString m_home;
    QString m_iconsFolder;
    QString m_desktopFolder;
    std::optional<QString> m_selfBundleID;
    UninstallerTable m_table;
    // The table's leftover folders, absolute and normalised.
    QList<Location> m_locations;
};

} // namespace velmora
