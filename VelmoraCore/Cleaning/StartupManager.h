#pragma once

#include "Cleaning/AutostartItems.h"
#include "Cleaning/StartupReport.h"
#include "Store/CheckedCommand.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora {

class DiagnosticsLog;
class FileTrashing;

// Lists what starts by itself and switches it off and on. Two systems:
// - launchd (macOS): login items through System Events ("/usr/bin/osascript"),
//   agents and daemons from launchd property lists, switched with
//   "/bin/launchctl" in the user's GUI domain; login items turned off here are
//   remembered in DisabledLoginItems;
// - systemd (Linux, never needing root): login items are XDG autostart
//   entries (AutostartItems), agents are the regular "*.service" files of the
//   user's and the all-users systemd user folders, daemons those of the
//   system folder (never changed), all with their state from
//   "/usr/bin/systemctl list-unit-files" and switched with "systemctl --user".
// Apple's own jobs and anything outside the label rule are never listed.
//
// A value: copy it to any thread. scan() and setEnabled() block on child
// programs (through the injected runner only) and must run off the main
// thread; the file of remembered login items is guarded by its own lock.
class StartupManager {
public:
    enum class System { launchd, systemd };

    struct Locations {
        System system = System::systemd;
        // Property-list folders, or unit folders under systemd.
        QString userAgentsFolder;
        QString globalAgentsFolder;
        QString daemonsFolder;
        // systemd: the XDG autostart folders and the session's desktops.
        QString autostartFolder;
        QStringList systemAutostartFolders;
        QStringList currentDesktops;

        // `home` + "/Library/LaunchAgents", "/Library/LaunchAgents", "/Library/LaunchDaemons".
        static Locations macOS(const QString& home);
        // $XDG_CONFIG_HOME/systemd/user, "/etc/systemd/user",
        // "/etc/systemd/system" and the session's autostart folders.
        static Locations freedesktop();
        // The locations of the system this program runs on.
        static Locations forThisSystem();

        bool operator==(const Locations&) const = default;
    };

    static constexpr auto launchctlPath = "/bin/launchctl";
    static constexpr auto osascriptPath = "/usr/bin/osascript";
    static constexpr auto systemctlPath = "/usr/bin/systemctl";

    // `log` takes the info line of a change that applies from the next login.
    StartupManager(Locations locations, quint32 uid, CheckedCommand::Runner run, QString disabledLoginItemsPath,
                   std::shared_ptr<const FileTrashing> trash, DiagnosticsLog& log);
    // This system's locations, the real user id, CheckedCommand::run, the
    // default file of remembered login items and the system Trash.
    static StartupManager forThisSystem(DiagnosticsLog& log);

    const Locations& locations() const { return m_locations; }

    // Lists everything; never throws. A failure on the login-item side
    // becomes the report's loginItemsProblem.
    StartupReport scan() const;

    // Switches one item. Throws StartupError (notAllowed for a daemon or a
    // name outside the label rule, with nothing run; commandFailed when a
    // program fails or the state read back is not the one asked for;
    // automationDenied), or for login items the file's PlatformError,
    // DecodingError or ToolError.
    void setEnabled(const StartupItem& item, bool enabled) const;

    // launchctl print-disabled: label to "turned off".
    static QHash<QString, bool> parseDisabled(const QString& output);
    // The System Events listing: name, tab, path, tab, hidden per line.
    static QList<StartupItem> parseLoginItems(const QString& output);
    // The name of a job: its app's name from the program path, else the label made readable.
    static QString displayName(const QString& label, const std::optional<QString>& program);
    static bool isChangeableLabel(const QString& label) { return isChangeableStartupLabel(label); }
    // systemctl list-unit-files --no-legend: unit name to its state word.
    static QHash<QString, QString> parseUnitFiles(const QString& output);
    // Whether a unit state word means on, off, or is not listed at all.
    static std::optional<bool> isOnState(const QString& state);
    // The Description of a unit file's [Unit] section; empty without one.
    static QString unitDescription(const QString& path);

    // Sorts the way a report lists: enabled first, then by name, case-insensitively in the user's locale; stable.
    static void sortItems(QList<StartupItem>& items);

private:
    // launchd
    StartupReport scanLaunchd() const;
    QList<StartupItem> agents(const QString& folder, StartupItem::Kind kind, const QHash<QString, bool>& overrides) const;
    QList<StartupItem> loginItems() const;
    QString script(const QString& source, const QStringList& arguments) const;
    void setAgentEnabled(const StartupItem& item, bool enabled) const;
    void setLoginItemEnabled(const StartupItem& item, bool enabled) const;

    // systemd
    StartupReport scanSystemd() const;
    QHash<QString, QString> unitStates(bool user) const;
    QList<StartupItem> units(const QString& folder, StartupItem::Kind kind, const QHash<QString, QString>& states,
                             const QSet<QString>& hidden) const;
    void setUnitEnabled(const StartupItem& item, bool enabled) const;
    CommandResult systemctl(const QStringList& arguments) const;
    AutostartItems autostart() const;

    Locations m_locations;
    quint32 m_uid;
    CheckedCommand::Runner m_run;
    QString m_disabledLoginItemsPath;
    std::shared_ptr<const FileTrashing> m_trash;
    DiagnosticsLog* m_log;
};

} // namespace velmora
