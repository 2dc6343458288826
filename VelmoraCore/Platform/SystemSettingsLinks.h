#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// What this system does for one of the settings pages the screens link to
// (their addresses are the keys, e.g. the login items page). A page with no
// counterpart here has no action, and the button that would open it is hidden.
struct SystemSettingsAction {
    enum class Kind {
        openFolder, // show `target` in the file manager (created first when missing)
        runProgram, // start the program `target` with `arguments`, detached
    };

    Kind kind = Kind::openFolder;
    QString target;
    QStringList arguments;

    bool operator==(const SystemSettingsAction&) const = default;
};

namespace SystemSettingsLinks {

inline constexpr auto fullDiskAccess = "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
inline constexpr auto automation = "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";
inline constexpr auto loginItems = "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";
inline constexpr auto notifications = "x-apple.systempreferences:com.apple.Notifications-Settings.extension";

// Whether `link` is one of the settings-page addresses of the table (known
// or not, with or without an action here).
bool isSettingsAddress(const QString& link);

// The action for a settings-page address, or none. Reads $XDG_CONFIG_HOME
// and $PATH at each call: a desktop's settings program counts only while it
// is installed. The login items open the desktop's own autostart settings
// where there are any, else the autostart folder.
std::optional<SystemSettingsAction> actionFor(const QString& link);

// Carries out the action; false when it could not be started, and for a
// folder also when no installed application opens folders.
bool perform(const SystemSettingsAction& action);

// Whether an application of `folders` (desktop entries, searched with their
// subfolders) opens folders: its MimeType lists inode/directory. Without one
// the desktop's opener fails without a word. The default folders are those
// of DesktopApplications::applicationFolders().
bool hasFolderOpener(const QStringList& folders);
bool hasFolderOpener();

} // namespace SystemSettingsLinks

} // namespace velmora
