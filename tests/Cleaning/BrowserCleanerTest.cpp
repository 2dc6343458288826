/*
 * Each test that drives the cleaner builds a temporary home folder, scans it with the macOS or the
 * freedesktop table, and compares the report or the per-path outcomes of a removal with expected
 * lists. Scan items are fed back into moveToTrash, often after the disk has been changed in
 * between, so stale reports are covered too. Most removals go to a recording trash that leaves the
 * files where they are; the tests that check where a file ends up use SystemTrash inside the
 * temporary home. Whether a browser runs is answered by a fixed false, except in the test that
 * starts a real process.
 */
#include "Cleaning/BrowserCleaner.h"

#include "Organizer/JunkScanner.h"
#include "Platform/FileTrashing.h"
#include "Platform/SystemTrash.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <mutex>
#include <system_error>

using namespace velmora;
using namespace velmora::test;

namespace {

// Moves nothing: records each path and refuses the ones it was told to.
class RecordingTrash final : public FileTrashing {
public:
    // The refused paths are matched as whole strings, so they must be spelled exactly as the
    // cleaner passes them. The list is set only here, which is why trash() can read it without the
    // lock.
    explicit RecordingTrash(QStringList refused = {}) : m_refused(std::move(refused)) {}

    // A refused path throws before anything is recorded, so it never appears in trashed(). The
    // EACCES code matters: RemovalRechecksEveryPath expects it to come back as the
    // permission-denied text.
    std::optional<QString> trash(const QString& path) const override
    {
        if (m_refused.contains(path))
            throw std::system_error(EACCES, std::generic_category());
        const std::lock_guard lock(m_mutex);
        m_trashed.append(path);
        return std::nullopt;
    }

    QStringList trashed() const
    {
        // The list is copied while the lock is held, so the caller gets a snapshot that later
        // calls to trash() cannot change.
        const std::lock_guard lock(m_mutex);
        return m_trashed;
    }

private:
    QStringList m_refused;
    // Mutable, like the list below, because trash() is const and still has to lock and record.
    mutable std::mutex m_mutex;
    mutable QStringList m_trashed;
};

// Answers false for whatever list it is given, so a browser that happens to be open on the machine
// running the tests cannot change a result.
BrowserCleaner::RunningCheck nothingRuns()
{
    return [](const QStringList&) { return false; };
}

// Ties a temporary folder to a recording trash that the test and its cleaners share, so the test
// can read afterwards what was handed over. cleaner() passes on the pointer held at that moment:
// replacing the trash member affects only cleaners made later.
struct Fixture {
    TestFolder folder;
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();

    QString home() const { return folder.home(); }
    QString path(const QString& relative) const { return home() + u'/' + relative; }
    // Takes a path relative to home, but TestFolder::write counts from the root of the temporary
    // folder, hence the added prefix. The returned path is what tests compare with the reported
    // ones.
    QString file(const QString& relative, qsizetype bytes = 100) const
    {
        return folder.write(QStringLiteral("home/") + relative, QByteArray(bytes, 'x'));
    }
    QString dir(const QString& relative) const { return folder.mkdir(QStringLiteral("home/") + relative); }

    BrowserCleaner cleaner(const BrowserTable& table, BrowserCleaner::RunningCheck running = nothingRuns()) const
    {
        return BrowserCleaner(home(), trash, std::move(running), table);
    }
};

// The result points into the report's own list, so it is valid only while that report lives
// unchanged; do not call this on a temporary. An id that is not listed gives nullptr.
const BrowserInfo* find(const BrowserReport& report, const QString& id)
{
    for (const BrowserInfo& browser : report.browsers) {
        if (browser.id == id)
            return &browser;
    }
    return nullptr;
}

// Returns the paths of the first item of that kind, in report order. A missing item also gives an
// empty list, so a test that must tell the two apart has to check the number of items as well.
QStringList paths(const BrowserInfo& browser, BrowserDataKind kind)
{
    for (const BrowserDataItem& item : browser.items) {
        if (item.kind == kind)
            return item.paths;
    }
    return {};
}

// Keeps the report's order, so comparing with a list checks the order of the browsers and not just
// which ones were found.
QStringList ids(const BrowserReport& report)
{
    QStringList result;
    for (const BrowserInfo& browser : report.browsers)
        result.append(browser.id);
    return result;
}

// Builds the expected result in the order written. The comparison is between lists, so the order
// in which moveToTrash answers is part of what the tests demand.
QList<OrganizerItemOutcome> outcomes(std::initializer_list<std::pair<QString, OrganizerItemStatus>> list)
{
    QList<OrganizerItemOutcome> result;
    for (const auto& [path, status] : list)
        result.append({path, status});
    return result;
}

// Relative to home, so it has to go through Fixture::file, dir or path. The Linux test below
// declares a local list with the same name that hides this one.
const QString chromeData = QStringLiteral("Library/Application Support/Google/Chrome");

} // namespace

TEST(BrowserDataKindTest, RawFormsTitlesAndIDs)
{
    EXPECT_EQ(allCases<BrowserDataKind>(),
              (QList<BrowserDataKind>{BrowserDataKind::cache, BrowserDataKind::cookies, BrowserDataKind::history}));
    EXPECT_EQ(fromRaw<BrowserDataKind>(QStringLiteral("cookies")), BrowserDataKind::cookies);
    // Raw forms are case sensitive: "cache" is a kind, "Cache" is not and gives nullopt.
    EXPECT_EQ(fromRaw<BrowserDataKind>(QStringLiteral("Cache")), std::nullopt);
    EXPECT_EQ(title(BrowserDataKind::history), QStringLiteral("History"));
    // The id joins browser and kind with a colon, so the items of one browser stay distinct.
    EXPECT_EQ((BrowserDataItem{QStringLiteral("brave"), BrowserDataKind::cookies, {}, 0}.id()),
              QStringLiteral("brave:cookies"));
    EXPECT_EQ(BrowserReport{}.totalBytes(), 0);
}

TEST(BrowserCleanerTest, MacProfilesFollowTheNameRule)
{
    Fixture f;
    // All six folders get a History file, so only the name can decide. "Default", "Profile 1" and
    // "Profile 10" count as profiles; "Guest Profile", "System Profile" and "Profiles" must be
    // left out, the last one showing that a matching beginning is not enough.
    for (const char* profile : {"Default", "Profile 1", "Profile 10", "Guest Profile", "System Profile", "Profiles"})
        f.file(chromeData + u'/' + QString::fromUtf8(profile) + QStringLiteral("/History"));
    // Cookies may lie in a Network subfolder or directly in the profile. One profile uses each
    // layout, and both must be found.
    f.file(chromeData + QStringLiteral("/Default/Network/Cookies"));
    f.file(chromeData + QStringLiteral("/Profile 1/Cookies"));
    f.dir(chromeData + QStringLiteral("/Profile 10/Code Cache"));
    f.dir(QStringLiteral("Library/Caches/com.google.Chrome"));

    const BrowserReport report = f.cleaner(BrowserTable::macOS()).scan();
    ASSERT_EQ(ids(report), QStringList{QStringLiteral("chrome")});
    const BrowserInfo& chrome = report.browsers[0];
    const QString data = f.path(chromeData);
    EXPECT_EQ(paths(chrome, BrowserDataKind::history),
              (QStringList{data + QStringLiteral("/Default/History"), data + QStringLiteral("/Profile 1/History"),
                           data + QStringLiteral("/Profile 10/History")}));
    EXPECT_EQ(paths(chrome, BrowserDataKind::cookies),
              (QStringList{data + QStringLiteral("/Default/Network/Cookies"), data + QStringLiteral("/Profile 1/Cookies")}));
    // The browser-wide cache folder comes before the caches inside profiles.
    EXPECT_EQ(paths(chrome, BrowserDataKind::cache),
              (QStringList{f.path(QStringLiteral("Library/Caches/com.google.Chrome")),
                           data + QStringLiteral("/Profile 10/Code Cache")}));
    EXPECT_EQ(chrome.note, std::nullopt);
    EXPECT_FALSE(chrome.isRunning);
    qint64 sum = 0;
    for (const BrowserDataItem& item : chrome.items) {
        // The expected size is recomputed from the item's own paths, because the space a file
        // takes on disk depends on the file system and cannot be written down as a fixed number.
        qint64 expected = 0;
        for (const QString& path : item.paths)
            expected += JunkScanner::allocatedSize(path);
        EXPECT_EQ(item.sizeBytes, expected) << qPrintable(item.id());
        sum += expected;
    }
    EXPECT_EQ(report.totalBytes(), sum);
    // Without this, a scan that measured everything as zero would satisfy the comparisons above if
    // the helper did the same.
    EXPECT_GT(sum, 0);
}

TEST(BrowserCleanerTest, MacOperaHistoryInItsOwnFolderAndFirefoxNote)
{
    Fixture f;
    // Opera's History lies directly in its data folder, with no profile folder in between.
    const QString opera = f.file(QStringLiteral("Library/Application Support/com.operasoftware.Opera/History"));
    f.file(QStringLiteral("Library/Application Support/Firefox/Profiles/ab12.default/cookies.sqlite"));
    f.file(QStringLiteral("Library/Application Support/Firefox/Profiles/ab12.default/places.sqlite"));
    f.file(QStringLiteral("Library/Application Support/Firefox/Profiles/profiles.ini"));
    // An empty cache folder is enough for a browser to be listed; Chrome has no data folder here
    // and so ends up with a single item.
    f.dir(QStringLiteral("Library/Caches/Google/Chrome"));

    const BrowserReport report = f.cleaner(BrowserTable::macOS()).scan();
    EXPECT_EQ(ids(report), (QStringList{QStringLiteral("chrome"), QStringLiteral("opera"), QStringLiteral("firefox")}));
    const BrowserInfo* chrome = find(report, QStringLiteral("chrome"));
    ASSERT_EQ(chrome->items.size(), 1);
    EXPECT_EQ(chrome->items[0].paths, QStringList{f.path(QStringLiteral("Library/Caches/Google/Chrome"))});
    EXPECT_EQ(chrome->totalBytes(), chrome->items[0].sizeBytes);
    EXPECT_EQ(paths(*find(report, QStringLiteral("opera")), BrowserDataKind::history), QStringList{opera});

    const BrowserInfo* firefox = find(report, QStringLiteral("firefox"));
    EXPECT_EQ(paths(*firefox, BrowserDataKind::cookies),
              QStringList{f.path(QStringLiteral("Library/Application Support/Firefox/Profiles/ab12.default/cookies.sqlite"))});
    // places.sqlite exists in the profile but is not offered for removal, since bookmarks would go
    // with the history. The note checked below tells the user why.
    EXPECT_TRUE(paths(*firefox, BrowserDataKind::history).isEmpty());
    EXPECT_EQ(firefox->items.size(), 1);
    EXPECT_EQ(firefox->note, L("Firefox keeps history and bookmarks in the same file, so clear the history inside Firefox."));
}

// Scans the same home twice: first with everything readable, where all three kinds appear and
// there is no note, then with the Safari folder closed, where only the cache is left and the note
// asks for access.
TEST(BrowserCleanerTest, MacSafariWithAndWithoutAccess)
{
    Fixture f;
    const QString cache = f.dir(QStringLiteral("Library/Caches/com.apple.Safari"));
    const QString history = f.file(QStringLiteral("Library/Safari/History.db"));
    const QString cookies =
        f.file(QStringLiteral("Library/Containers/com.apple.Safari/Data/Library/Cookies/Cookies.binarycookies"));

    const BrowserReport open = f.cleaner(BrowserTable::macOS()).scan();
    const BrowserInfo* safari = find(open, QStringLiteral("safari"));
    ASSERT_NE(safari, nullptr);
    EXPECT_EQ(safari->items.size(), 3);
    EXPECT_EQ(paths(*safari, BrowserDataKind::history), QStringList{history});
    EXPECT_EQ(paths(*safari, BrowserDataKind::cookies), QStringList{cookies});
    EXPECT_EQ(safari->note, std::nullopt);

    const QString safariFolder = f.path(QStringLiteral("Library/Safari"));
    openForOthers(cache);
    // Mode 0 stops ordinary users from listing or entering the folder, but root is not held back
    // by mode bits. That is why the second scan goes through runAsUnprivileged. The mode is put
    // back right after it.
    ASSERT_EQ(::chmod(QFile::encodeName(safariFolder).constData(), 0), 0);
    const BrowserCleaner cleaner = f.cleaner(BrowserTable::macOS());
    const QString note = L("Safari's cookies and history are protected by macOS. To include them, give Quenfold Full "
                           "Disk Access in System Settings › Privacy & Security.");
    // The result comes back as a number that names the first check to fail: 1 for the wrong
    // browsers, 2 for the wrong items, 3 for a wrong or missing note, 0 when all hold.
    const int status = runAsUnprivileged([&] {
        const BrowserReport report = cleaner.scan();
        if (report.browsers.size() != 1 || report.browsers[0].id != QLatin1String("safari"))
            return 1;
        const BrowserInfo& protectedSafari = report.browsers[0];
        if (protectedSafari.items.size() != 1 || protectedSafari.items[0].kind != BrowserDataKind::cache)
            return 2;
        return protectedSafari.note == note ? 0 : 3;
    });
    ::chmod(QFile::encodeName(safariFolder).constData(), 0755);
    EXPECT_EQ(status, 0);
}

// Lays out the same browsers as plain, Flatpak and snap installs. However many places a browser is
// found in, it must appear once, with the paths of all its installs merged into one item per kind.
TEST(BrowserCleanerTest, LinuxInstallsOfOneBrowserFormOneEntry)
{
    Fixture f;
    const QStringList chromeData = {QStringLiteral(".config/google-chrome"),
                                    QStringLiteral(".var/app/com.google.Chrome/config/google-chrome")};
    const QStringList chromeCaches = {QStringLiteral(".cache/google-chrome"),
                                      QStringLiteral(".var/app/com.google.Chrome/cache/google-chrome")};
    for (const QString& data : chromeData) {
        f.file(data + QStringLiteral("/Default/Cookies"));
        f.file(data + QStringLiteral("/Default/History"));
        f.dir(data + QStringLiteral("/Default/GPUCache"));
    }
    for (const QString& cache : chromeCaches)
        f.file(cache + QStringLiteral("/Default/Cache/data_0"), 5000);
    f.file(QStringLiteral("snap/chromium/common/chromium/Profile 2/History"));
    // Only a file deep inside the snap cache is created, yet the expected path further down is the
    // Brave-Browser folder: the cache is reported as a whole, not file by file.
    f.file(QStringLiteral("snap/brave/current/.cache/BraveSoftware/Brave-Browser/Default/Cache/x"));
    const QStringList firefoxProfiles = {
        QStringLiteral(".mozilla/firefox"), QStringLiteral(".config/mozilla/firefox"),
        QStringLiteral(".var/app/org.mozilla.firefox/.mozilla/firefox"),
        QStringLiteral("snap/firefox/common/.mozilla/firefox")};
    for (const QString& profiles : firefoxProfiles) {
        f.file(profiles + QStringLiteral("/x1.default-release/cookies.sqlite"));
        // The -wal file is SQLite's write-ahead log and can hold cookies not yet written to the
        // database, so it has to be listed along with it.
        f.file(profiles + QStringLiteral("/x1.default-release/cookies.sqlite-wal"));
        f.file(profiles + QStringLiteral("/profiles.ini"));
    }
    const QStringList firefoxCaches = {QStringLiteral(".cache/mozilla/firefox"),
                                       QStringLiteral(".var/app/org.mozilla.firefox/cache/mozilla/firefox"),
                                       QStringLiteral("snap/firefox/common/.cache/mozilla/firefox")};
    for (const QString& cache : firefoxCaches)
        f.dir(cache + QStringLiteral("/x1.default-release/cache2"));
    // Mac locations mean nothing here.
    f.dir(QStringLiteral("Library/Caches/Google/Chrome"));

    const BrowserReport report = f.cleaner(BrowserTable::freedesktop()).scan();
    EXPECT_EQ(ids(report), (QStringList{QStringLiteral("chrome"), QStringLiteral("chromium"), QStringLiteral("brave"),
                                        QStringLiteral("firefox")}));

    const BrowserInfo& chrome = *find(report, QStringLiteral("chrome"));
    EXPECT_EQ(chrome.name, QStringLiteral("Google Chrome"));
    // The order is both browser-wide caches first, then the profile caches of each install, so the
    // loop below appends after these two.
    QStringList expectedCache = {f.path(chromeCaches[0]), f.path(chromeCaches[1])};
    QStringList expectedCookies, expectedHistory;
    for (const QString& data : chromeData) {
        expectedCache.append(f.path(data + QStringLiteral("/Default/GPUCache")));
        expectedCookies.append(f.path(data + QStringLiteral("/Default/Cookies")));
        expectedHistory.append(f.path(data + QStringLiteral("/Default/History")));
    }
    EXPECT_EQ(paths(chrome, BrowserDataKind::cache), expectedCache);
    EXPECT_EQ(paths(chrome, BrowserDataKind::cookies), expectedCookies);
    EXPECT_EQ(paths(chrome, BrowserDataKind::history), expectedHistory);
    // The cache item comes first. Its two data_0 files hold 5000 bytes each, so the size must be
    // at least 10000; the upper end is left open because disk blocks and folders may add to it.
    EXPECT_GE(chrome.items[0].sizeBytes, 2 * 5000);

    EXPECT_EQ(paths(*find(report, QStringLiteral("chromium")), BrowserDataKind::history),
              QStringList{f.path(QStringLiteral("snap/chromium/common/chromium/Profile 2/History"))});
    EXPECT_EQ(paths(*find(report, QStringLiteral("brave")), BrowserDataKind::cache),
              QStringList{f.path(QStringLiteral("snap/brave/current/.cache/BraveSoftware/Brave-Browser"))});

    const BrowserInfo& firefox = *find(report, QStringLiteral("firefox"));
    QStringList firefoxCookies;
    for (const QString& profiles : firefoxProfiles) {
        firefoxCookies.append(f.path(profiles + QStringLiteral("/x1.default-release/cookies.sqlite")));
        // Within each profile the database comes before its log, and the profiles follow the order
        // of the install list.
        firefoxCookies.append(f.path(profiles + QStringLiteral("/x1.default-release/cookies.sqlite-wal")));
    }
    EXPECT_EQ(paths(firefox, BrowserDataKind::cookies), firefoxCookies);
    QStringList expectedFirefoxCaches;
    for (const QString& cache : firefoxCaches)
        expectedFirefoxCaches.append(f.path(cache));
    EXPECT_EQ(paths(firefox, BrowserDataKind::cache), expectedFirefoxCaches);
    // One cookies item and one cache item: a kind with nothing to offer gets no item at all, and
    // the note stands in for the history.
    EXPECT_EQ(firefox.items.size(), 2);
    EXPECT_TRUE(firefox.note.has_value());
}

TEST(BrowserCleanerTest, NoBrowserGivesAnEmptyReport)
{
    Fixture f;
    // An unrelated folder in .config must not be taken for a browser.
    f.dir(QStringLiteral(".config/some-editor"));
    for (const BrowserTable* table : {&BrowserTable::macOS(), &BrowserTable::freedesktop()}) {
        const BrowserReport report = f.cleaner(*table).scan();
        EXPECT_TRUE(report.browsers.isEmpty());
        EXPECT_EQ(report.totalBytes(), 0);
    }
}

TEST(BrowserCleanerTest, ScanStopsWhenCancelled)
{
    Fixture f;
    f.dir(QStringLiteral(".cache/google-chrome"));
    std::stop_source stop;
    // The stop is requested before the scan begins, so the result does not depend on timing.
    // Cancelling must surface as a ToolError, not as a shortened report.
    stop.request_stop();
    EXPECT_THROW(f.cleaner(BrowserTable::freedesktop()).scan(stop.get_token()), ToolError);
}

// Gives moveToTrash items that were true at scan time or never true at all, and expects each path
// to be judged again on its own. One bad path must not stop the ones after it.
TEST(BrowserCleanerTest, RemovalRechecksEveryPath)
{
    Fixture f;
    const QString cache = f.dir(QStringLiteral(".cache/google-chrome"));
    f.file(QStringLiteral(".cache/google-chrome/Default/Cache/data_1"));
    const QString profileCache = f.dir(QStringLiteral(".config/google-chrome/Default/Code Cache"));
    const QString cookies = f.file(QStringLiteral(".config/google-chrome/Default/Cookies"));
    const QString gpu = f.dir(QStringLiteral(".config/google-chrome/Default/GPUCache"));
    const QString refused = f.dir(QStringLiteral(".config/google-chrome/Default/DawnCache"));
    const QString firefoxCache = f.dir(QStringLiteral(".cache/mozilla/firefox"));
    const QString elsewhere = f.dir(QStringLiteral("Elsewhere"));

    const BrowserTable& table = BrowserTable::freedesktop();
    const BrowserReport report = f.cleaner(table).scan();
    const BrowserInfo& chrome = *find(report, QStringLiteral("chrome"));
    ASSERT_EQ(paths(chrome, BrowserDataKind::cache), (QStringList{cache, profileCache, gpu, refused}));

    // After the scan: the cache folder becomes a link to a folder, the code
    // cache a dangling link, Firefox disappears.
    ASSERT_TRUE(QDir(cache).removeRecursively());
    // The link takes the exact path the scan reported as a real folder. Following it would remove
    // Elsewhere, which is checked at the end.
    makeLink(elsewhere, cache);
    ASSERT_TRUE(QDir(profileCache).removeRecursively());
    // The target "gone" is never created. A link that leads nowhere is expected to be skipped with
    // a different reason than the live link above.
    makeLink(f.path(QStringLiteral("gone")), profileCache);
    ASSERT_TRUE(QDir(firefoxCache).removeRecursively());

    // A copy, so adding a path leaves the report as it was. The cookies path is a real browser
    // file, but not one that belongs to the cache kind, and must be turned down for that.
    BrowserDataItem item = chrome.items[0];
    item.paths.append(cookies); // a cookies file handed in as cache
    const BrowserDataItem firefoxItem = find(report, QStringLiteral("firefox"))->items[0];
    // Has to come before the call to cleaner() on the next line, which hands over the pointer. The
    // scan above used the earlier trash.
    f.trash = std::make_shared<RecordingTrash>(QStringList{refused});
    const QList<OrganizerItemOutcome> result = f.cleaner(table).moveToTrash({item, firefoxItem});

    // One outcome per path, first those of the Chrome item, then Firefox. Of the six, four are
    // skipped by the checks, one is moved and one is refused by the trash; the two after the
    // refusal still get their answers.
    EXPECT_EQ(result, outcomes({
                          {cache, OrganizerItemStatus::skipped(QStringLiteral("symbolic links are left alone"))},
                          {profileCache, OrganizerItemStatus::skipped(QStringLiteral("not a known browser location"))},
                          {gpu, OrganizerItemStatus::done()},
                          {refused, OrganizerItemStatus::failed(ToolError::permissionDenied(refused).errorDescription())},
                          {cookies, OrganizerItemStatus::skipped(QStringLiteral("not a known browser location"))},
                          {firefoxCache, OrganizerItemStatus::skipped(QStringLiteral("no longer exists"))},
                      }));
    // The refused folder did reach the trash but threw before being recorded, so only the GPU
    // cache is listed.
    EXPECT_EQ(f.trash->trashed(), QStringList{gpu});
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(QFileInfo::exists(cookies));
}

TEST(BrowserCleanerTest, RemovalThroughTheRealTrash)
{
    TestFolder folder;
    const QString cache = folder.write(QStringLiteral("home/.cache/google-chrome/Default/Cache/data_0"), "cached");
    const BrowserCleaner cleaner(folder.home(), std::make_shared<SystemTrash>(), nothingRuns(),
                                 BrowserTable::freedesktop());
    const BrowserReport report = cleaner.scan();
    ASSERT_EQ(report.browsers.size(), 1);
    // The scan reports the whole google-chrome folder, so the removal is one move with one
    // outcome, although the test wrote only a file further down.
    const QString location = folder.home() + QStringLiteral("/.cache/google-chrome");
    const QList<OrganizerItemOutcome> result = cleaner.moveToTrash(report.browsers[0].items);
    EXPECT_EQ(result, outcomes({{location, OrganizerItemStatus::done()}}));
    EXPECT_FALSE(QFileInfo::exists(location));
    // The folder keeps its name and its inner structure in the trash of the temporary home, with
    // the file's content intact.
    EXPECT_EQ(contents(folder.home() + QStringLiteral("/.local/share/Trash/files/google-chrome/Default/Cache/data_0")),
              QByteArray("cached"));
}

TEST(BrowserCleanerTest, AnOpenBrowserIsLeftAloneUntilItEnds)
{
    Fixture f;
    const QString cache = f.dir(QStringLiteral(".cache/google-chrome"));
    const QString cookies = f.file(QStringLiteral(".config/google-chrome/Default/Cookies"));
    // The program is placed outside home, and its file name is what makes it look like Chrome. The
    // parent folder is created first because QFile::copy does not create folders.
    const QString program = f.folder.file(QStringLiteral("bin/chrome"));
    QDir().mkpath(QFileInfo(program).path());
    // A copy of sleep gives a real, harmless process for the system check to find, and QFile::copy
    // carries over the permission to execute it.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));

    const BrowserCleaner cleaner(f.home(), f.trash, BrowserCleaner::systemRunningCheck(), BrowserTable::freedesktop());
    QProcess browser;
    // Sixty seconds is only an upper limit; the test ends the process itself further down.
    browser.start(program, {QStringLiteral("60")});
    ASSERT_TRUE(browser.waitForStarted());

    const BrowserReport report = cleaner.scan();
    ASSERT_EQ(report.browsers.size(), 1);
    EXPECT_TRUE(report.browsers[0].isRunning);
    const QString reason = QStringLiteral("Google Chrome is open. Close it first.");
    // While the browser is open every path is skipped, each with the same reason, and nothing
    // reaches the trash.
    EXPECT_EQ(cleaner.moveToTrash(report.browsers[0].items),
              outcomes({{cache, OrganizerItemStatus::skipped(reason)}, {cookies, OrganizerItemStatus::skipped(reason)}}));
    EXPECT_TRUE(f.trash->trashed().isEmpty());

    browser.kill();
    // Waits until the process has really ended; otherwise the next scan could still see it.
    ASSERT_TRUE(browser.waitForFinished());
    EXPECT_FALSE(cleaner.scan().browsers[0].isRunning);
    // These items come from the scan made while the browser was open. That they are now moved
    // shows that moveToTrash asks again instead of relying on the report.
    EXPECT_EQ(cleaner.moveToTrash(report.browsers[0].items),
              outcomes({{cache, OrganizerItemStatus::done()}, {cookies, OrganizerItemStatus::done()}}));
}

// Checks how many cache bytes remain once given folders are left out, as when another count
// already covers them.
TEST(BrowserCleanerTest, UniqueCacheBytesLeavesOutExcludedFolders)
{
    Fixture f;
    const QString caches = QStringLiteral("Library/Caches/");
    // The four sizes differ, so leaving out or adding the wrong folder changes the sum.
    f.file(caches + QStringLiteral("Google/Chrome/a"), 20000);
    f.file(caches + QStringLiteral("com.google.Chrome/b"), 30000);
    f.file(chromeData + QStringLiteral("/Default/Cache/c"), 40000);
    f.file(chromeData + QStringLiteral("/Default/Cookies"), 50000);
    const BrowserCleaner cleaner = f.cleaner(BrowserTable::macOS());
    const BrowserReport report = cleaner.scan();

    const qint64 google = JunkScanner::allocatedSize(f.path(caches + QStringLiteral("Google/Chrome")));
    const qint64 bundle = JunkScanner::allocatedSize(f.path(caches + QStringLiteral("com.google.Chrome")));
    const qint64 profile = JunkScanner::allocatedSize(f.path(chromeData + QStringLiteral("/Default/Cache")));
    struct Case {
        const char* name;
        QStringList excluded;
        qint64 expected;
    };
    // A cache is dropped when it equals an excluded folder or lies inside one, compared by whole
    // folder names: "Google" drops Google/Chrome, "Goo" does not. Excluding all of Library/Caches
    // drops the first two caches and leaves the profile's, which lies under Application Support.
    // Excluding something inside a cache takes nothing off.
    const Case cases[] = {
        {"nothing excluded, cookies never counted", {}, google + bundle + profile},
        {"the Google folder", {f.path(caches + QStringLiteral("Google"))}, bundle + profile},
        {"a prefix of a folder name", {f.path(caches + QStringLiteral("Goo"))}, google + bundle + profile},
        {"a trailing slash", {f.path(caches + QStringLiteral("Google/Chrome/"))}, bundle + profile},
        {"the whole Caches folder", {f.path(QStringLiteral("Library/Caches"))}, profile},
        {"a folder inside a cache", {f.path(caches + QStringLiteral("Google/Chrome/a"))}, google + bundle + profile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cleaner.uniqueCacheBytes(report, c.excluded), c.expected);
    }
}

// The files themselves are ordinary; it is the profile folder above them that leads elsewhere. The
// check therefore has to look at the folders on the way, not just at the last part of the path.
TEST(BrowserCleanerTest, AProfileFolderThatIsALinkOrAMountIsNeverFollowed)
{
    struct Row {
        const char* name;
        bool bindMount;
        const char* reason;
    };
    // The bind mount row has to stay last: GTEST_SKIP leaves the whole test, so rows after it
    // would not run without root.
    const Row rows[] = {
        {"a link", false, "symbolic links are left alone"},
        {"a bind mount", true, "mount points are left alone"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.bindMount && !isRoot()) // the last row
            GTEST_SKIP() << "a bind mount needs root";
        TestFolder folder;
        const QString outside = folder.mkdir(QStringLiteral("outside"));
        for (const char* name : {"Cache/data_0", "Cookies", "History"})
            folder.write(QStringLiteral("outside/") + QLatin1String(name), "outside");
        const QString profile = folder.home() + QStringLiteral("/.config/google-chrome/Default");
        if (row.bindMount) {
            // A mount needs an existing folder to cover, while a link takes the place of the
            // folder itself, so the other branch creates only the parent.
            folder.mkdir(QStringLiteral("home/.config/google-chrome/Default"));
            ASSERT_EQ(::mount(QFile::encodeName(outside).constData(), QFile::encodeName(profile).constData(), nullptr,
                              MS_BIND, nullptr),
                      0);
        } else {
            folder.mkdir(QStringLiteral("home/.config/google-chrome"));
            makeLink(outside, profile);
        }
        const BrowserCleaner cleaner(folder.home(), std::make_shared<SystemTrash>(), nothingRuns(),
                                     BrowserTable::freedesktop());
        const BrowserReport report = cleaner.scan();
        // The browser is still reported; it is the removal that must refuse.
        ASSERT_EQ(report.browsers.size(), 1);
        const QList<OrganizerItemOutcome> result = cleaner.moveToTrash(report.browsers[0].items);
        // Unmounted before the results are compared and before the temporary folder goes away, so
        // that clearing it does not reach through the mount. MNT_DETACH works even if something
        // still has a file open there.
        if (row.bindMount)
            ::umount2(QFile::encodeName(profile).constData(), MNT_DETACH);

        const auto skipped = OrganizerItemStatus::skipped(L(row.reason));
        EXPECT_EQ(result, outcomes({{profile + QStringLiteral("/Cache"), skipped},
                                    {profile + QStringLiteral("/Cookies"), skipped},
                                    {profile + QStringLiteral("/History"), skipped}}));
        for (const char* name : {"Cache/data_0", "Cookies", "History"})
            EXPECT_EQ(contents(outside + u'/' + QLatin1String(name)), QByteArray("outside")) << name;
        // A trash for files on another mount is kept at the top of that mount as .Trash- plus the
        // user id, which is 0 for root. Neither that nor the home trash may have been created.
        EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/.Trash-0")));
        EXPECT_FALSE(QFileInfo::exists(folder.home() + QStringLiteral("/.local/share/Trash/files")));
    }
}

TEST(BrowserCleanerTest, AProfileFolderSwappedForALinkAfterTheChecksLeadsNowhere)
{
    TestFolder folder;
    const QString outside = folder.mkdir(QStringLiteral("outside"));
    // Both Cookies files have the same name but different content, so the content tells at the end
    // which one was moved.
    folder.write(QStringLiteral("outside/Cookies"), "outside");
    const QString cookies = folder.write(QStringLiteral("home/.config/google-chrome/Default/Cookies"), "mine");
    const QString profile = folder.home() + QStringLiteral("/.config/google-chrome/Default");
    BrowserCleaner cleaner(folder.home(), std::make_shared<SystemTrash>(), nothingRuns(), BrowserTable::freedesktop());
    const BrowserReport report = cleaner.scan();
    ASSERT_EQ(report.browsers.size(), 1);
    // The hook swaps the folder at the last moment: Default is renamed to Default.real and a link
    // to the outside folder takes its place. The rename can succeed only once, which fits because
    // the report holds a single path.
    cleaner.setBeforeChange([&](const QString&) {
        ASSERT_EQ(::rename(QFile::encodeName(profile).constData(), QFile::encodeName(profile + QStringLiteral(".real")).constData()), 0);
        makeLink(outside, profile);
    });
    const QList<OrganizerItemOutcome> result = cleaner.moveToTrash(report.browsers[0].items);
    // The outcome still names the path as scanned, although that name now leads through the link.
    EXPECT_EQ(result, outcomes({{cookies, OrganizerItemStatus::done()}}));
    EXPECT_EQ(contents(outside + QStringLiteral("/Cookies")), QByteArray("outside"));
    // "mine" in the trash shows that the file from the renamed folder was moved. Looking the path
    // up again by name after the swap would have taken the outside file instead.
    EXPECT_EQ(contents(folder.home() + QStringLiteral("/.local/share/Trash/files/Cookies")), QByteArray("mine"));
}
