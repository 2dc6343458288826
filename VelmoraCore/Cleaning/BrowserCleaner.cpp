/*
 * Turns a table of browser locations into real paths below one home folder, measures what lies
 * there and moves chosen paths to the Trash. Both scanning and trashing start from locate(), which
 * probes the disk through safari(), chromium() and firefox() and gives each browser its paths per
 * kind of data. A report handed back for trashing is therefore only a request: each path must turn
 * up again in a new locate() before it is touched. The two measuring methods stop by exception
 * when cancelled, while trashing turns each problem into an outcome for the path concerned.
 */
#include "Cleaning/BrowserCleaner.h"

#include "Organizer/FolderTrash.h"
#include "Organizer/JunkScanner.h"
#include "Platform/FileTrashing.h"
#include "Platform/RunningApplications.h"
#include "Platform/TreeWalker.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/FileErrorMapper.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace velmora {

namespace {

// Paths relative to one profile folder. An entry may span several levels, such as "Service
// Worker/CacheStorage", because appendExisting joins it as text and probes the whole path.
const QStringList profileCaches = {QStringLiteral("Cache"), QStringLiteral("Code Cache"), QStringLiteral("GPUCache"),
                                   QStringLiteral("DawnCache"), QStringLiteral("Service Worker/CacheStorage")};
// Cookies are looked for both in the profile itself and in its Network folder; whichever files
// exist are taken. The journals are listed so that they go together with their database.
const QStringList profileCookies = {QStringLiteral("Cookies"), QStringLiteral("Cookies-journal"),
                                    QStringLiteral("Network/Cookies"), QStringLiteral("Network/Cookies-journal")};
const QStringList profileHistory = {QStringLiteral("History"), QStringLiteral("History-journal")};
// SQLite keeps recent changes in the -wal file and its index in -shm, so they belong to the
// database and must be taken along with it.
const QStringList firefoxCookies = {QStringLiteral("cookies.sqlite"), QStringLiteral("cookies.sqlite-wal"),
                                    QStringLiteral("cookies.sqlite-shm")};
const QStringList safariHistory = {QStringLiteral("History.db"), QStringLiteral("History.db-wal"),
                                   QStringLiteral("History.db-shm")};

// Follows links: a link to an existing target exists, a dangling one does not.
bool exists(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// The entry names of a folder in ascending order; nothing when it cannot be listed.
std::optional<QStringList> listing(const QString& folder)
{
    // An empty list and no list mean different things here: the first is a folder that opened but
    // holds nothing, the second one that could not be opened. safari() relies on that difference
    // to decide whether to show its note.
    QStringList names;
    const TreeWalker::Outcome outcome = TreeWalker::list(folder, [&](const std::vector<std::string_view>& entries) {
        for (std::string_view name : entries)
            names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
    });
    if (!outcome.rootOpened)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

// Treats a folder that cannot be opened as empty. Plain files are returned too, which does no harm
// to the callers: they only append further names, and a path that leads through a plain file fails
// the exists() test.
QStringList folders(const QString& folder)
{
    return listing(folder).value_or(QStringList());
}

// Adds the names that exist below `folder`, in the order of `names`, and silently drops the
// others. Callers can thus pass every place a browser might use.
void appendExisting(QStringList& paths, const QString& folder, const QStringList& names)
{
    for (const QString& name : names) {
        const QString path = folder + u'/' + name;
        if (exists(path))
            paths.append(path);
    }
}

// Empty parts are dropped, so "/a//b/" and "/a/b" both give [a, b]. Parts such as ".." are kept as
// they are and not resolved.
QStringList components(const QString& path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

// `path` equals or lies inside `folder`, component by component.
bool liesInside(const QStringList& path, const QStringList& folder)
{
    if (path.size() < folder.size())
        return false;
    // Comparing whole parts keeps "/a/bc" from counting as inside "/a/b", which a plain text
    // prefix test would accept. A folder without parts, such as "/", contains every path.
    for (qsizetype i = 0; i < folder.size(); ++i) {
        if (path[i] != folder[i])
            return false;
    }
    return true;
}

void throwIfCancelled(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw ToolError::cancelled();
}

} // namespace

BrowserCleaner::BrowserCleaner(const QString& home, std::shared_ptr<const FileTrashing> trasher,
                               RunningCheck isRunning, BrowserTable table)
    : m_home(DirectoryAuthorizer::normalize(home))
    , m_trasher(std::move(trasher))
    , m_isRunning(std::move(isRunning))
    , m_table(std::move(table))
{
    // Only an absolute value is accepted; an unset, empty or relative one falls back to .config in
    // the home folder. The fallback reads m_home, which the initialiser list has already
    // normalised.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    m_configHome = configHome.startsWith(u'/') ? configHome : m_home + QStringLiteral("/.config");
}

BrowserCleaner::RunningCheck BrowserCleaner::systemRunningCheck()
{
    return [](const QStringList& bundleIDs) { return RunningApplications::anyNamed(bundleIDs); };
}

// Table locations are text to append, not full paths. One that starts with the configHome marker
// has the marker replaced by the configuration folder; any other gets the home folder in front, so
// "/.cache/chromium" becomes "/home/u/.cache/chromium".
QString BrowserCleaner::resolve(const QString& location) const
{
    if (location.startsWith(BrowserTable::configHome))
        return m_configHome + location.mid(BrowserTable::configHome.size());
    return m_home + location;
}

std::optional<BrowserCleaner::Located> BrowserCleaner::chromium(const Chromium& browser) const
{
    // Data and cache folders are probed separately, since either alone is enough for the browser
    // to be listed. A browser with only a leftover cache folder still shows up, just without
    // profiles.
    QStringList dataFolders;
    QStringList caches;
    for (const QString& data : browser.dataFolders) {
        if (exists(resolve(data)))
            dataFolders.append(resolve(data));
    }
    for (const QString& cache : browser.cacheFolders) {
        if (exists(resolve(cache)))
            caches.append(resolve(cache));
    }
    if (dataFolders.isEmpty() && caches.isEmpty())
        return std::nullopt;

    // Only "Default" and names like "Profile 1" count as profiles; other entries of the data
    // folder are passed over.
    QStringList profiles;
    for (const QString& data : dataFolders) {
        for (const QString& name : folders(data)) {
            if (name == QLatin1String("Default") || name.startsWith(QLatin1String("Profile ")))
                profiles.append(data + u'/' + name);
        }
        // Opera keeps its own profile directly in its data folder.
        if (browser.id == QLatin1String("opera") && exists(data + QStringLiteral("/History")))
            profiles.append(data);
    }

    Located located{browser.id, browser.name, browser.bundleIDs, {}, std::nullopt};
    QStringList& cache = located.paths[BrowserDataKind::cache];
    QStringList& cookies = located.paths[BrowserDataKind::cookies];
    QStringList& history = located.paths[BrowserDataKind::history];
    // The browser's own cache folders come first, followed by the caches inside each profile.
    cache = caches;
    for (const QString& profile : profiles) {
        appendExisting(cache, profile, profileCaches);
        appendExisting(cookies, profile, profileCookies);
        appendExisting(history, profile, profileHistory);
    }
    return located;
}

std::optional<BrowserCleaner::Located> BrowserCleaner::safari() const
{
    const QString folder = m_home + QStringLiteral("/Library/Safari");
    const QString cacheFolder = m_home + QStringLiteral("/Library/Caches/com.apple.Safari");
    // Either folder is enough, so a readable cache is still offered when the other folder is
    // missing.
    if (!exists(folder) && !exists(cacheFolder))
        return std::nullopt;

    Located located{QStringLiteral("safari"), QStringLiteral("Safari"), {QStringLiteral("com.apple.Safari")}, {},
                    std::nullopt};
    QStringList& cache = located.paths[BrowserDataKind::cache];
    QStringList& cookies = located.paths[BrowserDataKind::cookies];
    QStringList& history = located.paths[BrowserDataKind::history];
    if (exists(cacheFolder))
        cache.append(cacheFolder);
    // The system lets only programs with Full Disk Access list this folder.
    if (listing(folder)) {
        appendExisting(history, folder, safariHistory);
        const QString cookieFile =
            m_home + QStringLiteral("/Library/Containers/com.apple.Safari/Data/Library/Cookies/Cookies.binarycookies");
        // The cookie file lies in a different folder from the history, but it is only looked for
        // once the Safari folder could be listed.
        if (exists(cookieFile))
            cookies.append(cookieFile);
    } else {
        located.note = L("Safari's cookies and history are protected by macOS. To include them, give Quenfold Full "
                         "Disk Access in System Settings › Privacy & Security.");
    }
    return located;
}

std::optional<BrowserCleaner::Located> BrowserCleaner::firefox() const
{
    QStringList profileFolders;
    QStringList caches;
    for (const QString& folder : m_table.firefox.profileFolders) {
        // A location that resolves to a path already taken is dropped; otherwise its cookie files
        // would be listed and measured twice.
        if (exists(resolve(folder)) && !profileFolders.contains(resolve(folder)))
            profileFolders.append(resolve(folder));
    }
    for (const QString& folder : m_table.firefox.cacheFolders) {
        if (exists(resolve(folder)))
            caches.append(resolve(folder));
    }
    if (profileFolders.isEmpty() && caches.isEmpty())
        return std::nullopt;

    Located located{QStringLiteral("firefox"), QStringLiteral("Firefox"), m_table.firefox.bundleIDs, {},
                    L("Firefox keeps history and bookmarks in the same file, so clear the history inside Firefox.")};
    located.paths[BrowserDataKind::cache] = caches;
    QStringList& cookies = located.paths[BrowserDataKind::cookies];
    for (const QString& folder : profileFolders) {
        // Profile folders have no fixed names here, so every entry is tried and only those holding
        // a cookie file add anything.
        for (const QString& profile : folders(folder))
            appendExisting(cookies, folder + u'/' + profile, firefoxCookies);
    }
    // The empty entry keeps the rule that every kind is present. It also makes scan() offer no
    // history item and moveToTrash() refuse any history path for Firefox.
    located.paths[BrowserDataKind::history] = {};
    return located;
}

// The order set here, Safari, then the table's rows, then Firefox, becomes the order of the
// browsers in the report.
QList<BrowserCleaner::Located> BrowserCleaner::locate() const
{
    QList<Located> browsers;
    if (m_table.includesSafari) {
        if (std::optional<Located> found = safari())
            browsers.append(*found);
    }
    for (const Chromium& row : m_table.chromium) {
        if (std::optional<Located> found = chromium(row))
            browsers.append(*found);
    }
    if (std::optional<Located> found = firefox())
        browsers.append(*found);
    return browsers;
}

BrowserReport BrowserCleaner::scan(const std::stop_token& stop) const
{
    BrowserReport report;
    for (const Located& browser : locate()) {
        BrowserInfo info{browser.id, browser.name, false, {}, browser.note};
        for (BrowserDataKind kind : allCases<BrowserDataKind>()) {
            const QStringList paths = browser.paths.value(kind);
            // A kind without paths gets no item, so the items of a report always have something to
            // measure.
            if (paths.isEmpty())
                continue;
            qint64 size = 0;
            for (const QString& path : paths) {
                // Checked before each path, and the token is handed on as well so that a large
                // folder can be interrupted. The exception discards the report built so far.
                throwIfCancelled(stop);
                size += JunkScanner::allocatedSize(path, stop);
            }
            info.items.append(BrowserDataItem{browser.id, kind, paths, size});
        }
        // Without a check function the browser counts as not running.
        info.isRunning = m_isRunning && m_isRunning(browser.bundleIDs);
        report.browsers.append(info);
    }
    return report;
}

qint64 BrowserCleaner::uniqueCacheBytes(const BrowserReport& report, const QStringList& excluded,
                                        const std::stop_token& stop) const
{
    // Split once up front, because every cache path is compared with every excluded folder.
    QList<QStringList> excludedParts;
    for (const QString& path : excluded)
        excludedParts.append(components(path));

    qint64 total = 0;
    for (const BrowserInfo& browser : report.browsers) {
        for (const BrowserDataItem& item : browser.items) {
            if (item.kind != BrowserDataKind::cache)
                continue;
            for (const QString& path : item.paths) {
                const QStringList parts = components(path);
                // With "/home/u/.cache" excluded, "/home/u/.cache/chromium" is skipped. The test
                // works in one direction only: excluding a folder deeper inside a cache path
                // leaves that path counted in full.
                const bool skipped = std::any_of(excludedParts.begin(), excludedParts.end(), [&](const QStringList& e) {
                    return liesInside(parts, e);
                });
                if (skipped)
                    continue;
                throwIfCancelled(stop);
                total += JunkScanner::allocatedSize(path, stop);
            }
        }
    }
    return total;
}

QList<OrganizerItemOutcome> BrowserCleaner::moveToTrash(const QList<BrowserDataItem>& items) const
{
    // Located once for the whole call, so all items are judged against the same picture of the
    // disk.
    const QList<Located> browsers = locate();
    QList<OrganizerItemOutcome> outcomes;
    FolderTrash folders(m_trasher);
    for (const BrowserDataItem& item : items) {
        const auto browser = std::find_if(browsers.begin(), browsers.end(),
                                          [&](const Located& located) { return located.id == item.browserID; });
        if (browser == browsers.end()) {
            for (const QString& path : item.paths)
                outcomes.append({path, OrganizerItemStatus::skipped(L("no longer exists"))});
            continue;
        }
        // Asked again for each item instead of relying on the report's isRunning, since the
        // browser may have been opened after the scan.
        if (m_isRunning && m_isRunning(browser->bundleIDs)) {
            for (const QString& path : item.paths)
                outcomes.append({path, OrganizerItemStatus::skipped(L("%@ is open. Close it first.", {browser->name}))});
            continue;
        }
        const QStringList allowed = browser->paths.value(item.kind);
        for (const QString& path : item.paths) {
            // An exact text comparison within the item's own kind: a cookie path sent in a cache
            // item is refused, and so is a file inside a listed folder.
            if (!allowed.contains(path)) {
                outcomes.append({path, OrganizerItemStatus::skipped(L("not a known browser location"))});
                continue;
            }
            // Looks at the entry itself, not at a link's target. A path that has vanished gives no
            // info and passes this test; the call to folders.trash() below then deals with it.
            const std::optional<EntryInfo> info = TreeWalker::stat(path);
            if (info && info->type == EntryType::symlink) {
                outcomes.append({path, OrganizerItemStatus::skipped(L("symbolic links are left alone"))});
                continue;
            }
            // The place the browser's paths are built from is the root: nothing
            // below it is followed, so a profile folder that is a link or a
            // mount leads nowhere.
            const QString configFolder = m_configHome + u'/';
            // The slash at the end of configFolder keeps "/home/u/.config-old" from matching
            // "/home/u/.config". The configuration folder needs to be a root of its own because
            // XDG_CONFIG_HOME may lie outside the home folder.
            const QString root = path.startsWith(configFolder) ? m_configHome : m_home;
            // The identity is taken before the hook runs, so a file swapped in at that moment
            // differs from the expected one.
            const FolderTrash::Expected expected{FolderTrash::identityOf(path), false};
            try {
                // An empty result means the path was moved; a refusal becomes a skipped outcome
                // with its reason.
                const std::optional<FolderTrash::Refusal> refusal = folders.trash(root, path, expected, [&] {
                    if (m_beforeChange)
                        m_beforeChange(path);
                });
                outcomes.append({path, refusal ? OrganizerItemStatus::skipped(FolderTrash::reasonText(*refusal))
                                               : OrganizerItemStatus::done()});
            } catch (...) {
                // Any exception is turned into a failed outcome for this path alone, so the
                // remaining paths are still handled.
                outcomes.append(
                    {path, OrganizerItemStatus::failed(
                               FileErrorMapper::map(std::current_exception(), path).errorDescription())});
            }
        }
    }
    return outcomes;
}

} // namespace velmora
