// The systemd side of StartupManager: user units switched with
// "systemctl --user", system units listed only, login items from the XDG
// autostart folders.

#include "Cleaning/StartupManager.h"
#include "Platform/SmallFile.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>

namespace velmora {

namespace {

constexpr auto serviceSuffix = ".service";
// Unit files larger than this are not read for their description.
constexpr qint64 maximumUnitBytes = 1 << 20;

// Uses lstat, so a symbolic link is refused even when it points to a regular file. A path whose
// status cannot be read is refused too.
bool isRegularFile(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QStringList serviceNames(const QString& folder)
{
    QStringList names;
    // Takes the entries unsorted, since std::sort below orders them. Without QDir::Hidden, names
    // starting with a dot are not listed.
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                                       QDir::NoSort)) {
        if (name.endsWith(QLatin1String(serviceSuffix)) && name.size() > qsizetype(qstrlen(serviceSuffix))
            && StartupManager::isChangeableLabel(name) && isRegularFile(folder + u'/' + name))
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

QHash<QString, QString> StartupManager::parseUnitFiles(const QString& output)
{
    QHash<QString, QString> states;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        // simplified() shrinks the column padding to single spaces: "a.service   enabled
        // disabled" gives three fields, of which the second is the state and the third is ignored.
        const QStringList fields = line.simplified().split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        states.insert(fields[0], fields[1]);
    }
    return states;
}

// An empty string, which a hash lookup gives for a unit that systemctl did not list, also ends in
// nullopt, so units() leaves that unit out.
std::optional<bool> StartupManager::isOnState(const QString& state)
{
    if (state == QLatin1String("enabled") || state == QLatin1String("enabled-runtime")
        || state == QLatin1String("linked"))
        return true;
    if (state == QLatin1String("disabled") || state == QLatin1String("masked"))
        return false;
    // static, indirect, generated, transient, alias, bad, …: nothing to switch.
    return std::nullopt;
}

QString StartupManager::unitDescription(const QString& path)
{
    const std::optional<QByteArray> text = SmallFile::read(path, maximumUnitBytes);
    // Without text the description stays empty, and units() then shows the file name instead.
    if (!text)
        return {};
    QString description;
    bool inUnit = false;
    for (const QByteArray& raw : text->split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inUnit = line == "[Unit]";
            continue;
        }
        // The first "=" splits key from value, so "Description=a=b" yields "a=b". A result of -1
        // (no "=") or 0 (no key) means the line assigns nothing.
        const qsizetype equals = line.indexOf('=');
        if (!inUnit || equals <= 0 || line.startsWith('#') || line.startsWith(';'))
            continue;
        // A later assignment replaces an earlier one, as systemd reads it.
        if (line.left(equals).trimmed() == "Description")
            description = QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return description;
}

CommandResult StartupManager::systemctl(const QStringList& arguments) const
{
    return m_run(QString::fromLatin1(systemctlPath), QStringList{QStringLiteral("--user")} + arguments);
}

// The exit status is not looked at here: empty output becomes an empty map, in which each lookup
// yields the empty state.
QHash<QString, QString> StartupManager::unitStates(bool user) const
{
    QStringList arguments = {QStringLiteral("list-unit-files"), QStringLiteral("--type=service"),
                             QStringLiteral("--no-legend"), QStringLiteral("--no-pager")};
    if (user)
        arguments.prepend(QStringLiteral("--user"));
    return parseUnitFiles(m_run(QString::fromLatin1(systemctlPath), arguments).output);
}

// Joins the unit files in the folder with the states systemctl reported, by file name. `hidden`
// holds names already taken by a folder of higher rank.
QList<StartupItem> StartupManager::units(const QString& folder, StartupItem::Kind kind,
                                         const QHash<QString, QString>& states, const QSet<QString>& hidden) const
{
    QList<StartupItem> items;
    for (const QString& name : serviceNames(folder)) {
        if (hidden.contains(name))
            continue;
        const std::optional<bool> on = isOnState(states.value(name));
        if (!on)
            continue;
        StartupItem item;
        item.kind = kind;
        item.identifier = name;
        item.path = folder + u'/' + name;
        item.name = unitDescription(item.path);
        if (item.name.isEmpty())
            item.name = name;
        item.isEnabled = *on;
        items.append(item);
    }
    return items;
}

StartupReport StartupManager::scanSystemd() const
{
    const QHash<QString, QString> userStates = unitStates(true);
    const QHash<QString, QString> systemStates = unitStates(false);
    // A unit file of the user's hides the one of the same name for all users.
    const QStringList userNames = serviceNames(m_locations.userAgentsFolder);
    const QSet<QString> userSet(userNames.begin(), userNames.end());

    StartupReport report;
    report.items += units(m_locations.userAgentsFolder, StartupItem::Kind::userAgent, userStates, {});
    // Both agent folders belong to the user's service manager, so they share userStates; only the
    // daemons are looked up in the states of the system manager.
    report.items += units(m_locations.globalAgentsFolder, StartupItem::Kind::globalAgent, userStates, userSet);
    report.items += units(m_locations.daemonsFolder, StartupItem::Kind::systemDaemon, systemStates, {});
    report.items += autostart().list();
    sortItems(report.items);
    return report;
}

// Works in three steps: change the setting, read the state back, then start or stop the unit. A
// failure in the first two throws before the running service is touched.
void StartupManager::setUnitEnabled(const StartupItem& item, bool enabled) const
{
    const QString& unit = item.identifier;
    if (!isChangeableLabel(unit) || !unit.endsWith(QLatin1String(serviceSuffix)))
        throw StartupError::notAllowed();
    // Ends the options, so that a unit name starting with a dash is not read as one.
    const QString dashes = QStringLiteral("--");
    const auto require = [](const CommandResult& result) {
        if (result.status != 0)
            throw StartupError::commandFailed(result.errorOutput.trimmed());
    };

    if (enabled) {
        // A masked unit cannot be enabled, so the mask goes first. The status of is-enabled is not
        // required to be 0, because systemctl exits non-zero for disabled and masked units while
        // still printing the state.
        if (systemctl({QStringLiteral("is-enabled"), dashes, unit}).output.trimmed() == QLatin1String("masked"))
            require(systemctl({QStringLiteral("unmask"), dashes, unit}));
        require(systemctl({QStringLiteral("enable"), dashes, unit}));
    } else {
        require(systemctl({QStringLiteral("disable"), dashes, unit}));
        // An enable for all users (links in the all-users folder) survives
        // disable, which still exits 0; a mask overrides it for this user.
        const QString still = systemctl({QStringLiteral("is-enabled"), dashes, unit}).output.trimmed();
        if (still == QLatin1String("enabled") || still == QLatin1String("enabled-runtime"))
            require(systemctl({QStringLiteral("mask"), dashes, unit}));
    }

    // Success is judged by the state read back, not by exit codes. When enabling, "linked" passes
    // as on; "static" or a missing unit gives nullopt, which equals neither true nor false, and
    // throws.
    const QString state = unitStates(true).value(unit);
    if (isOnState(state) != std::optional<bool>(enabled))
        throw StartupError::commandFailed(
            L("%@ is still “%@”.", {unit, state.isEmpty() ? QStringLiteral("not-found") : state}));

    const CommandResult applied =
        systemctl({enabled ? QStringLiteral("start") : QStringLiteral("stop"), dashes, unit});
    // Only logged, not thrown: the setting itself has been confirmed above, and just the running
    // service lags behind it.
    if (applied.status != 0)
        m_log->info(QStringLiteral("startup"), QStringLiteral("systemctl applies the change from the next login (status ")
                                                   + QString::number(applied.status) + u')');
}

} // namespace velmora
