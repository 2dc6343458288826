/*
 * Chooses the folders and the service system to work with, and sends each scan or switch to the
 * launchd or the systemd side. The system stored in the locations decides the branch at run time,
 * so both sides can be driven on one machine through the injected runner. Names and sorting are
 * shared by the two sides.
 */
#include "Cleaning/StartupManager.h"

#include "Cleaning/DisabledLoginItems.h"
#include "Organizer/JunkScanner.h"
#include "Platform/SystemTrash.h"

#include <QCollator>
#include <QDir>
#include <QLocale>

#include <algorithm>
#include <unistd.h>

namespace velmora {

// The autostart fields stay empty, since login items do not come from folders under launchd.
StartupManager::Locations StartupManager::Locations::macOS(const QString& home)
{
    Locations locations;
    locations.system = System::launchd;
    // Plain concatenation: the home path is taken as given.
    locations.userAgentsFolder = home + QStringLiteral("/Library/LaunchAgents");
    locations.globalAgentsFolder = QStringLiteral("/Library/LaunchAgents");
    locations.daemonsFolder = QStringLiteral("/Library/LaunchDaemons");
    return locations;
}

StartupManager::Locations StartupManager::Locations::freedesktop()
{
    Locations locations;
    locations.system = System::systemd;
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset, empty or relative variable is not an absolute path, so each of these falls back to
    // ".config" in the home folder.
    const QString configHome =
        QDir::isAbsolutePath(configured) ? configured : QDir::homePath() + QStringLiteral("/.config");
    locations.userAgentsFolder = configHome + QStringLiteral("/systemd/user");
    locations.globalAgentsFolder = QStringLiteral("/etc/systemd/user");
    locations.daemonsFolder = QStringLiteral("/etc/systemd/system");
    locations.autostartFolder = AutostartItems::defaultUserFolder();
    locations.systemAutostartFolders = AutostartItems::defaultSystemFolders();
    locations.currentDesktops = AutostartItems::defaultCurrentDesktops();
    return locations;
}

StartupManager::Locations StartupManager::Locations::forThisSystem()
{
    return freedesktop();
}

// The log is kept as a plain pointer and must outlive this manager and its copies. The Trash is
// shared between copies.
StartupManager::StartupManager(Locations locations, quint32 uid, CheckedCommand::Runner run,
                               QString disabledLoginItemsPath, std::shared_ptr<const FileTrashing> trash,
                               DiagnosticsLog& log)
    : m_locations(std::move(locations))
    , m_uid(uid)
    , m_run(std::move(run))
    , m_disabledLoginItemsPath(std::move(disabledLoginItemsPath))
    , m_trash(std::move(trash))
    , m_log(&log)
{
}

StartupManager StartupManager::forThisSystem(DiagnosticsLog& log)
{
    return StartupManager(Locations::forThisSystem(), ::getuid(), &CheckedCommand::run,
                          DisabledLoginItems::defaultPath(), std::make_shared<SystemTrash>(), log);
}

StartupReport StartupManager::scan() const
{
    return m_locations.system == System::launchd ? scanLaunchd() : scanSystemd();
}

void StartupManager::setEnabled(const StartupItem& item, bool enabled) const
{
    // Checked before the systems part ways, so a daemon is refused on both with no program run.
    if (item.kind == StartupItem::Kind::systemDaemon)
        throw StartupError::notAllowed();
    if (m_locations.system == System::systemd) {
        // Login items are files under systemd and go to AutostartItems, while agents are units and
        // need systemctl.
        if (item.kind == StartupItem::Kind::loginItem)
            autostart().setEnabled(item.identifier, enabled);
        else
            setUnitEnabled(item, enabled);
        return;
    }
    if (item.kind == StartupItem::Kind::loginItem)
        setLoginItemEnabled(item, enabled);
    else
        setAgentEnabled(item, enabled);
}

AutostartItems StartupManager::autostart() const
{
    // Made afresh for each call from the stored locations, so the manager holds no autostart state
    // between calls.
    return AutostartItems(m_locations.autostartFolder, m_locations.systemAutostartFolders,
                          m_locations.currentDesktops, m_trash);
}

QString StartupManager::displayName(const QString& label, const std::optional<QString>& program)
{
    if (program) {
        // The outermost bundle wins: "/Applications/Sample.app/Contents/Helper.app/run" gives
        // "Sample", not "Helper". A program outside any bundle falls through to the label.
        for (const QString& component : program->split(u'/', Qt::SkipEmptyParts)) {
            if (component.endsWith(QLatin1String(".app")))
                return component.chopped(4);
        }
    }
    return JunkScanner::prettyName(label);
}

void StartupManager::sortItems(QList<StartupItem>& items)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(), [&](const StartupItem& a, const StartupItem& b) {
        // Names are compared only within one state, so every enabled item comes before the first
        // disabled one.
        if (a.isEnabled != b.isEnabled)
            return a.isEnabled;
        // Names that differ only in case compare as equal here and keep the order in which they
        // were added.
        return collator.compare(a.name, b.name) < 0;
    });
}

} // namespace velmora
