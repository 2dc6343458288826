#include "Platform/SystemSettingsLinks.h"

#include "Platform/DesktopApplications.h"
#include "Platform/DesktopEntry.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace velmora::SystemSettingsLinks {

namespace {

const QString kSettingsScheme = QStringLiteral("x-apple.systempreferences:");

// The folder of the user's autostart entries, which is where the desktop
// keeps its login items.
QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// The notification pages of the desktops' settings programs, in the order
// tried; each opens with a fixed argument list (none without a page).
struct SettingsProgram {
    const char* program;
    const char* page;
};
constexpr SettingsProgram notificationPages[] = {
    {"gnome-control-center", "notifications"},
    {"systemsettings", "kcm_notifications"},
};
// The desktops' own autostart settings.
constexpr SettingsProgram loginItemsPages[] = {
    {"systemsettings", "kcm_autostart"},
    {"xfce4-session-settings", nullptr},
    {"lxqt-config-session", nullptr},
};

// The first of `pages` whose program is installed.
template <std::size_t N>
std::optional<SystemSettingsAction> installedPage(const SettingsProgram (&pages)[N])
{
    for (const SettingsProgram& page : pages) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(page.program));
        if (program.isEmpty())
            continue;
        QStringList arguments;
        if (page.page)
            arguments.append(QString::fromLatin1(page.page));
        return SystemSettingsAction{SystemSettingsAction::Kind::runProgram, program, arguments};
    }
    return std::nullopt;
}

const QString kFolderType = QStringLiteral("inode/directory");

} // namespace

bool isSettingsAddress(const QString& link)
{
    return link.startsWith(kSettingsScheme);
}

std::optional<SystemSettingsAction> actionFor(const QString& link)
{
    if (link == QLatin1String(loginItems)) {
        if (auto page = installedPage(loginItemsPages))
            return page;
        return SystemSettingsAction{SystemSettingsAction::Kind::openFolder, autostartFolder()};
    }
    if (link == QLatin1String(notifications))
        return installedPage(notificationPages);
    // Full Disk Access and the automation permission do not exist here.
    return std::nullopt;
}

bool perform(const SystemSettingsAction& action)
{
    switch (action.kind) {
    case SystemSettingsAction::Kind::openFolder:
        if (!QDir().mkpath(action.target) || !hasFolderOpener())
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(action.target));
    case SystemSettingsAction::Kind::runProgram:
        return QProcess::startDetached(action.target, action.arguments);
    }
    return false;
}

bool hasFolderOpener(const QStringList& folders)
{
    for (const QString& folder : folders) {
        QDirIterator entries(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const std::optional<DesktopEntry> entry = DesktopEntry::read(entries.next());
            if (entry && !entry->isTrue(QStringLiteral("Hidden")) &&
                entry->value(QStringLiteral("MimeType")).split(u';').contains(kFolderType))
                return true;
        }
    }
    return false;
}

bool hasFolderOpener()
{
    return hasFolderOpener(DesktopApplications::applicationFolders());
}

} // namespace velmora::SystemSettingsLinks
