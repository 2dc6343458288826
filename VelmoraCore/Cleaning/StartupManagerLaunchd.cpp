// The launchd side of StartupManager: launch agents and daemons from their
// property lists, login items through System Events.

#include "Cleaning/DisabledLoginItems.h"
#include "Cleaning/StartupManager.h"
#include "Platform/PlatformError.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FileErrorMapper.h"
#include "Store/JsonCoding.h"
#include "Store/PropertyListFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QVariantMap>

#include <algorithm>

namespace velmora {

namespace {

// Looked for in the error output of osascript. When it is found, script() reports automationDenied
// instead of a general failure.
constexpr auto refusalCode = "-1743";

// Prints one line for each item with tabs between name, path and hidden. parseLoginItems relies on
// exactly this layout, so the two must change together.
const QString listLoginItemsScript = QStringLiteral(
    "tell application \"System Events\"\n"
    "    set out to \"\"\n"
    "    repeat with anItem in login items\n"
    "        set out to out & (name of anItem) & tab & (path of anItem) & tab & (hidden of anItem) & linefeed\n"
    "    end repeat\n"
    "    return out\n"
    "end tell");

// The path and the hidden flag arrive as arguments and are not pasted into the source, so
// quotation marks in a path cannot alter the script. The flag travels as text and counts as set
// only when it is "true".
const QString makeLoginItemScript = QStringLiteral(
    "on run argv\n"
    "    tell application \"System Events\" to make login item at end with properties {path:(item 1 of argv), "
    "hidden:((item 2 of argv) is \"true\")}\n"
    "end run");

// Deletes by name, which is why the name serves as the identifier of a login item.
const QString deleteLoginItemScript = QStringLiteral(
    "on run argv\n"
    "    tell application \"System Events\" to delete login item (item 1 of argv)\n"
    "end run");

// Spaces and tabs, not line ends, and double quotation marks.
QString trimKey(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Labels are printed indented and in quotation marks, so a tab followed by "net.sample.sync"
    // in quotes becomes the bare label. Text made up of these characters alone ends up empty.
    const auto strip = [](QChar c) { return c == u' ' || c == u'\t' || c == u'"'; };
    while (start < end && strip(text[start]))
        ++start;
    while (end > start && strip(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString trimBlanks(const QString& text)
{
    // Unlike trimKey this keeps quotation marks, so a quoted state word is not recognised by
    // parseDisabled.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// The way a login item's application may be opened again: an existing
// ".app" folder named by an absolute path. The remembered file is the
// user's to edit, so anything else is refused rather than run.
bool isApplicationFolder(const QString& path)
{
    // The test is on the text as given, so a path ending in "/" is refused even when it names a
    // bundle.
    if (!QDir::isAbsolutePath(path) || !path.endsWith(QLatin1String(".app")))
        return false;
    const QFileInfo info(path);
    // Links are followed, so a link to a folder passes while a plain file or a missing path does
    // not.
    return info.isDir();
}

QString describe(const std::exception& error, const QString& path)
{
    // A decoding error already has a text for the user. Other errors go through the mapper, which
    // is given the path as well.
    if (const auto* decoding = dynamic_cast<const DecodingError*>(&error))
        return decoding->errorDescription();
    return FileErrorMapper::map(error, path).errorDescription();
}

} // namespace

// Takes the lines that contain an arrow and skips the rest, such as headings and braces. A line
// with net.sample.sync => disabled maps that label to true, meaning turned off. When a label
// appears twice, the later line wins.
QHash<QString, bool> StartupManager::parseDisabled(const QString& output)
{
    QHash<QString, bool> overrides;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype arrow = line.indexOf(QLatin1String("=>"));
        if (arrow < 0)
            continue;
        const QString key = trimKey(line.left(arrow));
        const QString value = trimBlanks(line.mid(arrow + 2));
        if (key.isEmpty())
            continue;
        // Both wordings are accepted, and "true" here answers whether the job is disabled. An
        // unknown word adds no entry, which leaves the decision to the job's property list.
        if (value == QLatin1String("disabled") || value == QLatin1String("true"))
            overrides.insert(key, true);
        else if (value == QLatin1String("enabled") || value == QLatin1String("false"))
            overrides.insert(key, false);
    }
    return overrides;
}

QList<StartupItem> StartupManager::parseLoginItems(const QString& output)
{
    QList<StartupItem> items;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        // A name or path that itself holds a tab yields more than three fields, and the line is
        // dropped rather than split wrongly.
        if (fields.size() != 3 || fields[0].isEmpty())
            continue;
        StartupItem item;
        item.kind = StartupItem::Kind::loginItem;
        item.identifier = fields[0];
        item.name = fields[0];
        item.path = fields[1];
        // System Events lists just the items that open at login, so being listed means being on.
        // Items turned off are added from the remembered file in loginItems().
        item.isEnabled = true;
        item.startsHidden = fields[2] == QLatin1String("true");
        items.append(item);
    }
    return items;
}

StartupReport StartupManager::scanLaunchd() const
{
    const QString launchctl = QString::fromLatin1(launchctlPath);
    // The exit status is not looked at: a failed run prints nothing useful.
    const QHash<QString, bool> userOverrides =
        parseDisabled(m_run(launchctl, {QStringLiteral("print-disabled"), QStringLiteral("gui/%1").arg(m_uid)}).output);
    const QHash<QString, bool> systemOverrides =
        parseDisabled(m_run(launchctl, {QStringLiteral("print-disabled"), QStringLiteral("system")}).output);

    StartupReport report;
    // Agents of both folders run in the user's GUI domain and share its overrides. Daemons run in
    // the system domain and have their own.
    report.items += agents(m_locations.userAgentsFolder, StartupItem::Kind::userAgent, userOverrides);
    report.items += agents(m_locations.globalAgentsFolder, StartupItem::Kind::globalAgent, userOverrides);
    report.items += agents(m_locations.daemonsFolder, StartupItem::Kind::systemDaemon, systemOverrides);
    // Login items come last and in their own try block, so a refusal or an unreadable file still
    // leaves the agents and daemons in the report.
    try {
        report.items += loginItems();
    } catch (const StartupError& error) {
        // This handler must stand before the general one, since a StartupError is a std::exception
        // too and would lose its kind there.
        report.loginItemsProblem = error;
    } catch (const std::exception& error) {
        report.loginItemsProblem = StartupError::commandFailed(describe(error, m_disabledLoginItemsPath));
    }
    sortItems(report.items);
    return report;
}

QList<StartupItem> StartupManager::agents(const QString& folder, StartupItem::Kind kind,
                                          const QHash<QString, bool>& overrides) const
{
    // A folder that does not exist gives an empty list, so a Mac without one of these folders
    // needs no special case.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                QDir::NoSort);
    // The later sort by state and name is stable, so this order settles ties and keeps repeated
    // scans alike.
    std::sort(names.begin(), names.end());
    QList<StartupItem> items;
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".plist")))
            continue;
        const QString path = folder + u'/' + name;
        QVariantMap job;
        try {
            job = PropertyListFile::read(path).toMap();
        } catch (const std::exception&) {
            // Listed all the same, by its file name.
        }
        const QVariant labelValue = job.value(QStringLiteral("Label"));
        // The label inside the file wins over the file name. Without a text label,
        // "net.sample.sync.plist" loses its last six characters and becomes "net.sample.sync".
        const QString label = labelValue.typeId() == QMetaType::QString ? labelValue.toString() : name.chopped(6);
        if (!isChangeableLabel(label))
            continue;
        std::optional<QString> program;
        const QVariant programValue = job.value(QStringLiteral("Program"));
        const QVariant arguments = job.value(QStringLiteral("ProgramArguments"));
        // Program takes precedence over the first of ProgramArguments. If neither gives text, the
        // program stays unset and displayName works from the label.
        if (programValue.typeId() == QMetaType::QString) {
            program = programValue.toString();
        } else if (arguments.typeId() == QMetaType::QVariantList && !arguments.toList().isEmpty()
                   && arguments.toList().first().typeId() == QMetaType::QString) {
            program = arguments.toList().first().toString();
        }
        const QVariant disabledValue = job.value(QStringLiteral("Disabled"));
        // An override recorded by launchd beats the file: a job with Disabled set to true but an
        // override of "enabled" is listed as on. With no override, a missing or non-boolean
        // Disabled counts as on.
        const bool turnedOff = overrides.contains(label)
            ? overrides.value(label)
            : disabledValue.typeId() == QMetaType::Bool && disabledValue.toBool();

        StartupItem item;
        item.kind = kind;
        item.identifier = label;
        item.name = displayName(label, program);
        item.path = path;
        item.isEnabled = !turnedOff;
        items.append(item);
    }
    return items;
}

QString StartupManager::script(const QString& source, const QStringList& arguments) const
{
    // Whatever follows the source reaches the script as argv, in the order given here.
    const CommandResult result =
        m_run(QString::fromLatin1(osascriptPath), QStringList{QStringLiteral("-e"), source} + arguments);
    if (result.status == 0)
        return result.output;
    // Tested before the general failure, so that the user is told about the missing permission and
    // not shown raw program output.
    if (result.errorOutput.contains(QLatin1String(refusalCode)))
        throw StartupError::automationDenied();
    throw StartupError::commandFailed(result.errorOutput.trimmed());
}

QList<StartupItem> StartupManager::loginItems() const
{
    const DisabledLoginItems remembered(m_disabledLoginItemsPath);
    // Held from the listing through the prune, so that a change cannot
    // remember an item between them and lose it to the prune.
    const std::lock_guard guard(remembered.lock());
    // Run before the file is touched. If the listing throws, nothing is pruned, because an empty
    // result would make each remembered item look absent from System Events.
    QList<StartupItem> items = parseLoginItems(script(listLoginItemsScript, {}));
    QSet<QString> current;
    for (const StartupItem& item : items)
        current.insert(item.identifier);

    const QList<DisabledLoginItems::Entry> read = remembered.read();
    QList<DisabledLoginItems::Entry> kept;
    for (const DisabledLoginItems::Entry& entry : read) {
        // An item that is back in System Events under a remembered name is on again, so its entry
        // is dropped. With A and B remembered and B listed, only A is kept, and no name appears
        // both as on and as off.
        if (!current.contains(entry.name))
            kept.append(entry);
    }
    // An unchanged list is not written, so an ordinary scan leaves the file alone. A failing save
    // throws and scanLaunchd reports it as the login-item problem.
    if (kept != read)
        remembered.save(kept);
    for (const DisabledLoginItems::Entry& entry : kept) {
        StartupItem item;
        item.kind = StartupItem::Kind::loginItem;
        item.identifier = entry.name;
        item.name = entry.name;
        item.path = entry.path;
        item.isEnabled = false;
        item.startsHidden = entry.hidden;
        items.append(item);
    }
    return items;
}

void StartupManager::setAgentEnabled(const StartupItem& item, bool enabled) const
{
    const QString& label = item.identifier;
    // The label becomes part of the launchctl target below, so it is checked again here even
    // though scans list only labels that pass.
    if (!isChangeableLabel(label))
        throw StartupError::notAllowed();
    const QString launchctl = QString::fromLatin1(launchctlPath);
    const QString domain = QStringLiteral("gui/%1").arg(m_uid);
    const QString target = domain + u'/' + label;
    // The enable or disable step records the lasting choice and has to come first, because launchd
    // will not bootstrap a job that is still disabled. For user 501 the target reads
    // "gui/501/net.sample.sync".
    const CommandResult switched =
        m_run(launchctl, {enabled ? QStringLiteral("enable") : QStringLiteral("disable"), target});
    if (switched.status != 0)
        throw StartupError::commandFailed(switched.errorOutput.trimmed());
    // This step applies the choice to the running session: bootstrap loads the job from its
    // property list, and bootout stops and unloads it.
    const CommandResult applied = enabled ? m_run(launchctl, {QStringLiteral("bootstrap"), domain, item.path})
                                          : m_run(launchctl, {QStringLiteral("bootout"), target});
    // The lasting choice is already stored, so a failure here is logged and not thrown. A bootout
    // of a job that is not loaded, for example, ends this way.
    if (applied.status != 0)
        m_log->info(QStringLiteral("startup"), QStringLiteral("launchctl applies the change from the next login (status ")
                                                   + QString::number(applied.status) + u')');
}

void StartupManager::setLoginItemEnabled(const StartupItem& item, bool enabled) const
{
    const DisabledLoginItems remembered(m_disabledLoginItemsPath);
    // Held over the script runs as well, so a scan cannot see a half-made change. The mutex is not
    // recursive, so nothing called from here may take it again, loginItems() included.
    const std::lock_guard guard(remembered.lock());
    // Read before anything is changed, so a damaged file stops the switch while System Events is
    // still untouched.
    const QList<DisabledLoginItems::Entry> read = remembered.read();
    QList<DisabledLoginItems::Entry> others;
    for (const DisabledLoginItems::Entry& entry : read) {
        // Leaves out an earlier entry of the same name. Turning an item on thereby forgets it, and
        // turning it off again replaces its entry instead of adding a second.
        if (entry.name != item.identifier)
            others.append(entry);
    }
    if (enabled) {
        // Refused before the script runs, and the remembered entry stays in the file.
        if (!isApplicationFolder(item.path))
            throw StartupError::notAllowed();
        script(makeLoginItemScript,
               {item.path, item.startsHidden ? QStringLiteral("true") : QStringLiteral("false")});
        // The entry is forgotten only after the login item exists. If the script throws, the item
        // is still remembered; if this save throws, the next successful scan prunes the entry.
        remembered.save(others);
        return;
    }
    others.append({item.identifier, item.path, item.startsHidden});
    // Written before the deletion, since afterwards the file is the only record of the item.
    // Should the program end between the two steps, the item is still a login item and the next
    // scan drops the surplus entry.
    remembered.save(others);
    try {
        script(deleteLoginItemScript, {item.identifier});
    } catch (const StartupError&) {
        // The deletion failed, so the list as first read is put back, including any older entry of
        // this name. If this save throws, its error reaches the caller in place of the script's.
        remembered.save(read);
        throw;
    }
}

} // namespace velmora
