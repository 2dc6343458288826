/*
 * Turns the table of container folders and single locations under a home folder into a report of
 * sized junk items. scan lists each container through scanContainer, which hands every visible
 * name to classify for its kind, texts and confidence; single locations are measured directly, the
 * Trash comes last, and the items are then sorted by size. All sizes come from measured, which
 * takes an entry already looked at, so one stat serves both the size and the date of an item.
 * Cancellation while measuring travels upwards as a thrown ToolError, never as a partial size.
 */
#include "Organizer/JunkScanner.h"

#include "Files/DiskSpace.h"
#include "Files/PauseGate.h"
#include "Platform/NativeName.h"
#include "Platform/PropertyList.h"
#include "Platform/TreeWalker.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/FileErrorMapper.h"
#include "Store/Localization.h"
#include "Store/PropertyListFile.h"
#include "Store/ToolError.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

const QString kBackupInfoFile = QStringLiteral("/Info.plist");
const QString kDeviceNameKey = QStringLiteral("Device Name");
const QString kLastBackupDateKey = QStringLiteral("Last Backup Date");

// Built on first use. C++ makes the initialization of a local static thread-safe, which matters
// because several scans may run at once.
const QSet<QString>& prettyNamePrefixes()
{
    static const QSet<QString> prefixes = {
        QStringLiteral("com"), QStringLiteral("org"),     QStringLiteral("net"), QStringLiteral("io"),
        QStringLiteral("co"),  QStringLiteral("company"), QStringLiteral("app"),
    };
    return prefixes;
}

// The date in the user's locale without the time, in the style between the
// short and the long one ("Mar 5, 2024"). Qt has no such style, so it is
// made from the long one without the weekday and with short month names.
QString mediumDateText(const QDateTime& when)
{
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Takes the weekday together with a comma or full stop and the spaces behind it: "dddd, MMMM
    // d, yyyy" becomes "MMMM d, yyyy", and the next replacement makes it "MMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("dddd[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // A format that ends with the weekday keeps the space before it, which trimmed removes. The
    // day is taken after the change to local time, so a backup made near midnight UTC shows the
    // user's own calendar day.
    return locale.toString(when.toLocalTime().date(), format.trimmed());
}

// The device name and backup date a backup folder describes, each absent
// when its Info.plist is missing, damaged or lacks the value.
std::pair<std::optional<QString>, std::optional<QDateTime>> backupInfo(const QString& folder)
{
    QVariantMap info;
    try {
        info = PropertyListFile::read(folder + kBackupInfoFile).toMap();
    } catch (const PropertyListError&) {
        // A damaged description is treated as absent.
    } catch (const ToolError&) {
        // So is one that cannot be read.
    }
    std::pair<std::optional<QString>, std::optional<QDateTime>> result;
    const QVariant name = info.value(kDeviceNameKey);
    // The exact type is checked because a QVariant holding a number would also convert to text. A
    // missing key, or a map left empty by a failed read, gives an invalid variant and fails the
    // check too.
    if (name.typeId() == QMetaType::QString)
        result.first = name.toString();
    const QVariant date = info.value(kLastBackupDateKey);
    if (date.typeId() == QMetaType::QDateTime)
        result.second = date.toDateTime();
    return result;
}

// JunkScanner::measure of the entry at `path` already looked at (`info`,
// absent when it could not be).
JunkScanner::AllocatedSize measured(const QString& path, const std::optional<EntryInfo>& info,
                                    const std::stop_token& stop)
{
    if (!info)
        return {};
    // Only a folder is walked. Anything else reports the bytes of the entry itself and counts as a
    // file only when it is regular, so a link gives its own size and 0 files.
    if (info->type != EntryType::directory)
        return {info->allocatedBytes, info->type == EntryType::regular ? 1 : 0};

    JunkScanner::AllocatedSize total;
    qint64 visited = 0;
    bool cancelled = false;
    // Hard links inside the tree share their blocks: count each file once.
    DiskSpaceTally space;
    TreeWalker().walk(path, [&](const TreeEntry& entry) {
        // The counter is tested first, so the token is asked at entries 2000, 4000 and so on. A
        // folder with 1999 entries is measured to its end without asking.
        if (++visited % JunkScanner::cancellationInterval == 0 && stop.stop_requested()) {
            cancelled = true;
            return WalkAction::stop;
        }
        // The file count rises only when the tally accepts the entry, which keeps the number of
        // files in step with the bytes when hard links repeat.
        if (entry.type == EntryType::regular && space.add(DiskFootprint::of(entry)))
            ++total.files;
        return WalkAction::proceed;
    });
    // Stopping the walk merely ends it, so this flag is what keeps a partial sum from being
    // returned as the full size.
    if (cancelled)
        throw ToolError::cancelled();
    total.bytes = space.bytes();
    return total;
}

qint64 allocatedBytes(const QString& path, const std::optional<EntryInfo>& info, const std::stop_token& stop)
{
    return measured(path, info, stop).bytes;
}

// The modification date of the entry itself (links not followed).
std::optional<QDateTime> modifiedDate(const std::optional<EntryInfo>& info)
{
    if (!info)
        return std::nullopt;
    return toDateTime(info->modified);
}

} // namespace

JunkScanner::JunkScanner(const QString& home, qint64 minimumBytes, std::optional<QString> ownBundleID,
                         JunkLocations locations)
    : m_home(DirectoryAuthorizer::normalize(home)),
      m_minimumBytes(minimumBytes),
      m_ownBundleID(std::move(ownBundleID)),
      m_locations(std::move(locations))
{
}

QStringList JunkScanner::allowedLocations() const
{
    QStringList out;
    // Joined in the same way as in scan and scanContainer, so every reported item path is either
    // one of these paths or lies directly below one.
    for (const JunkContainer& container : m_locations.containers)
        out.append(m_home + container.relativePath);
    for (const JunkSingleLocation& single : m_locations.singles)
        out.append(m_home + single.relativePath);
    return out;
}

JunkReport JunkScanner::scan(const std::stop_token& stop, const PauseGate* pause, const Progress& progress) const
{
    JunkReport report;
    for (const JunkContainer& container : m_locations.containers)
        scanContainer(container, stop, pause, progress, report.items, report.inaccessible);

    for (const JunkSingleLocation& single : m_locations.singles) {
        const QString path = m_home + single.relativePath;
        // exists follows links, so a dangling link is skipped just like a missing path. Neither is
        // listed as inaccessible.
        if (!QFileInfo::exists(path))
            continue;
        // Waiting comes before the progress call, so a paused scan does not announce a path it has
        // not begun to measure.
        if (pause)
            pause->waitIfPaused(stop);
        if (progress)
            progress(path);
        const std::optional<EntryInfo> info = TreeWalker::stat(path);
        const qint64 size = allocatedBytes(path, info, stop);
        if (size < m_minimumBytes)
            continue;
        report.items.append(JunkItem{path, single.kind, L(single.titleKey), size, single.confidence,
                                     L(single.detailKey), modifiedDate(info)});
    }

    try {
        report.trashBytes = allocatedSize(m_locations.trashPath(m_home), stop);
    } catch (const ToolError&) {
        // Only cancellation is thrown here; the Trash size is then unknown.
        report.trashBytes = 0;
    }

    // Items arrive in table order and, within a container, in name order. The stable sort keeps
    // that order between equal sizes, so scans of an unchanged home agree.
    std::stable_sort(report.items.begin(), report.items.end(),
                     [](const JunkItem& a, const JunkItem& b) { return a.sizeBytes > b.sizeBytes; });
    return report;
}

void JunkScanner::scanContainer(const JunkContainer& container, const std::stop_token& stop, const PauseGate* pause,
                                const Progress& progress, QList<JunkItem>& items, QStringList& inaccessible) const
{
    const QString path = m_home + container.relativePath;
    if (!QFileInfo::exists(path))
        return;

    // The container itself may be a link (a cache folder moved to another
    // disk): its target is listed, while items keep paths under home.
    QStringList names;
    // If the real path cannot be found, the path itself is tried, and a failure to open it then
    // shows up in the outcome. The names arrive as views that own nothing, so they are decoded
    // into strings inside the callback.
    const TreeWalker::Outcome outcome = TreeWalker::list(
        DirectoryAuthorizer::realPath(path).value_or(path), [&](const std::vector<std::string_view>& entries) {
            for (std::string_view name : entries)
                names.append(NativeName::decode(name));
        });
    // An unreadable container adds one text and no items, and the scan goes on with the next. The
    // kind is optional: an empty one compares unequal to iosBackup and gets the general message
    // with the system error.
    if (!outcome.rootOpened) {
        if (container.kind == JunkKind::iosBackup)
            inaccessible.append(L("iPhone/iPad backups (%@) need Full Disk Access to be measured.", {path}));
        else
            inaccessible.append(L("%@ could not be read: %@",
                                  {path, FileErrorMapper::mapPOSIX(outcome.rootError, path).errorDescription()}));
        return;
    }

    // A directory listing has no promised order. Sorting fixes both the order of progress calls
    // and the order of items of equal size.
    std::sort(names.begin(), names.end());
    for (const QString& name : std::as_const(names)) {
        // Applies to the direct entries only; hidden files deeper inside an entry still count
        // towards its size.
        if (name.startsWith(u'.'))
            continue;
        // Needed for each entry because measured asks the token only at its 2000th entry: a
        // container of many small folders would otherwise run through without noticing a pause or
        // a cancellation.
        checkpoint(stop, pause);
        const QString entryPath = path + u'/' + name;
        if (progress)
            progress(entryPath);
        // The size is known only once classify has measured the entry, so the minimum is applied
        // afterwards and progress also names entries that are then dropped. An item of exactly the
        // minimum size is kept.
        std::optional<JunkItem> item = classify(name, entryPath, container, stop);
        if (item && item->sizeBytes >= m_minimumBytes)
            items.append(std::move(*item));
    }
}

std::optional<JunkItem> JunkScanner::classify(const QString& name, const QString& path, const JunkContainer& container,
                                              const std::stop_token& stop) const
{
    const std::optional<EntryInfo> info = TreeWalker::stat(path);
    // A container without a kind holds mixed caches, whose kind is decided entry by entry from the
    // name.
    if (!container.kind)
        return cacheEntry(name, path, info, stop);
    const std::optional<QDateTime> lastModified = modifiedDate(info);
    switch (*container.kind) {
    case JunkKind::developerCache:
        return JunkItem{path,
                        JunkKind::developerCache,
                        L("Device support: %@", {name}),
                        allocatedBytes(path, info, stop),
                        CleanupConfidence::medium,
                        L("Debug symbols for a device OS version; Xcode downloads them again when you connect that "
                          "device."),
                        lastModified};
    case JunkKind::logs:
        return JunkItem{path,
                        JunkKind::logs,
                        prettyName(name),
                        allocatedBytes(path, info, stop),
                        CleanupConfidence::medium,
                        L("Log and diagnostic files written by apps."),
                        lastModified};
    case JunkKind::iosBackup:
        return deviceBackup(path, info, stop);
    case JunkKind::xcodeArchive:
        return JunkItem{path,
                        JunkKind::xcodeArchive,
                        L("Archives from %@", {name}),
                        allocatedBytes(path, info, stop),
                        CleanupConfidence::low,
                        L("App builds you archived in Xcode. Keep them if you need to symbolicate crash reports."),
                        lastModified};
    // These three are told apart by name in cacheEntry, so a container that carries one of them as
    // its own kind yields no items. Naming them instead of using a default lets the compiler warn
    // when JunkKind gains a value.
    case JunkKind::browserCache:
    case JunkKind::appCache:
    case JunkKind::packageManagerCache:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<JunkItem> JunkScanner::cacheEntry(const QString& name, const QString& path,
                                                const std::optional<EntryInfo>& info,
                                                const std::stop_token& stop) const
{
    // An absent bundle ID equals no name, so it excludes nothing. The name checks come before the
    // measuring, so a skipped folder costs no walk.
    if (name == m_ownBundleID || m_locations.skippedCacheNames.contains(name))
        return std::nullopt;
    for (const QString& prefix : m_locations.skippedCachePrefixes) {
        if (name.startsWith(prefix))
            return std::nullopt;
    }
    JunkItem item{path, JunkKind::appCache, prettyName(name), allocatedBytes(path, info, stop), CleanupConfidence::medium,
                  QString(), modifiedDate(info)};
    // The browser list is asked first, so a name in both lists becomes a browser cache. A name in
    // neither keeps the app cache kind and medium confidence set above.
    if (m_locations.browserCacheNames.contains(name)) {
        item.kind = JunkKind::browserCache;
        item.confidence = CleanupConfidence::high;
        item.detail = L("Web page cache. The browser rebuilds it as you browse; logins and bookmarks are not "
                        "stored here.");
    } else if (m_locations.packageManagerCacheNames.contains(name)) {
        item.kind = JunkKind::packageManagerCache;
        item.confidence = CleanupConfidence::high;
        item.detail = L("Downloaded packages kept for reuse; they are downloaded again when needed.");
    } else {
        item.detail = L("App cache. Apps recreate caches, but some keep offline content here (e.g. downloaded "
                        "music), so quit the app first.");
    }
    return item;
}

JunkItem JunkScanner::deviceBackup(const QString& path, const std::optional<EntryInfo>& info,
                                   const std::stop_token& stop)
{
    auto [deviceName, backupDate] = backupInfo(path);
    const QString device = deviceName.value_or(L("Unknown device"));
    // The date from Info.plist wins; the folder's own modification date stands in when it is
    // absent. "unknown date" appears only when both are, and the item then has no date either.
    if (!backupDate)
        backupDate = modifiedDate(info);
    const QString dateText = backupDate ? mediumDateText(*backupDate) : L("unknown date");
    return JunkItem{path,
                    JunkKind::iosBackup,
                    device + QStringLiteral(" — ") + dateText,
                    allocatedBytes(path, info, stop),
                    CleanupConfidence::low,
                    L("Local backup of %@ from %@. Delete only if you have a newer backup (or use iCloud Backup).",
                      {device, dateText}),
                    backupDate};
}

qint64 JunkScanner::allocatedSize(const QString& path, const std::stop_token& stop)
{
    return allocatedBytes(path, TreeWalker::stat(path), stop);
}

JunkScanner::AllocatedSize JunkScanner::measure(const QString& path, const std::stop_token& stop)
{
    return measured(path, TreeWalker::stat(path), stop);
}

QString JunkScanner::prettyName(const QString& name)
{
    const QStringList pieces = name.split(u'.', Qt::SkipEmptyParts);
    // "com.example.app.helper" becomes "example app helper", while "org.example" has only two
    // pieces and stays whole. Empty pieces are dropped before counting, so "com..tool" also counts
    // as two and is returned with its dots. The prefix must match in lower case.
    if (pieces.size() > 2 && prettyNamePrefixes().contains(pieces.first()))
        return pieces.mid(1).join(u' ');
    return name;
}

} // namespace velmora
