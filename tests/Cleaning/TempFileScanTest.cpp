/*
 * Checks which items a scan of real folders reports and which it passes over or counts. Tests
 * write files with chosen ages under a temporary area, run scan() against a fixed "now" and
 * compare the sorted paths, counters, roots and log entries of the report. They cover age limits,
 * links, skipped folders, ownership, nested and protected roots, the item limit, progress and
 * cancelling. The last test compares the scan with evaluate() called on each file, so the two ways
 * to a verdict cannot drift apart.
 */
#include "CleaningSupport.h"

#include "Files/PauseGate.h"
#include "Store/ToolError.h"
#include "Support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Gives each test its own tree, log and reference time. The scan and the helpers that age files
// must use the same "now", or ages at the edge of a limit would shift by the time the test takes.
class TempFileScanTest : public ::testing::Test {
protected:
    TestFolder folder;
    DiagnosticsLog log{100, LogLevel::debug, false};
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();
    // A little ahead of the clock: folders made or changed during the test
    // must not look changed in the future.
    QDateTime now = QDateTime::currentDateTimeUtc().addSecs(3);

    QString area(const QString& relative = {}) const
    {
        return folder.file(QStringLiteral("area") + (relative.isEmpty() ? QString() : u'/' + relative));
    }
    QString oldFile(const QString& relative, qint64 ageSeconds = 30 * kDay, const QByteArray& bytes = "x")
    {
        const QString path = folder.write(QStringLiteral("area/") + relative, bytes);
        setAge(path, now, ageSeconds);
        return path;
    }
    // A missing roots argument means the default area, while a given list is passed on as it is.
    // Each call builds a new cleaner, so nothing is carried from one scan to the next except the
    // shared log and trash.
    TempFileReport scan(TempFileCleaner::Options options = {}, std::optional<QStringList> roots = std::nullopt)
    {
        return makeCleaner(roots.value_or(QStringList{area()}), folder.home(), log, trash, options).scan(now);
    }
    // Sorted, so that tests do not depend on the order in which the scan meets the files. Expected
    // lists must be sorted too.
    static QStringList paths(const TempFileReport& report)
    {
        QStringList out;
        for (const TempFileItem& item : report.items)
            out.append(item.path);
        out.sort();
        return out;
    }
};

} // namespace

TEST_F(TempFileScanTest, AgeThresholdsPerKind)
{
    struct Case {
        const char* name;
        qint64 age;
        bool offered;
    };
    // A .tmp file is offered at exactly one day and refused a minute earlier; plain and rotated
    // logs are offered at 14 days and refused at 13. The .DS_Store row needs no age at all. A
    // negative age is a modification time in the future, and such files are refused, even
    // Thumbs.db, which is only an hour ahead.
    const Case cases[] = {
        {"a.tmp", kDay, true},          {"b.tmp", kDay - 60, false},   {"c.log", 14 * kDay, true},
        {"d.log", 13 * kDay, false},    {"e.log.1", 14 * kDay, true}, {"f.log.gz", 13 * kDay, false},
        {".DS_Store", 0, true},         {"Thumbs.db", -3600, false},   {"g.part", 2 * kDay, true},
        {"h.tmp", -2 * kDay, false},
    };
    for (const Case& c : cases)
        oldFile(QString::fromLatin1(c.name), c.age);
    const TempFileReport report = scan();
    QStringList expected;
    for (const Case& c : cases) {
        if (c.offered)
            expected.append(area(QString::fromLatin1(c.name)));
    }
    expected.sort();
    EXPECT_EQ(paths(report), expected);
    // The five rows marked false: b.tmp, d.log, f.log.gz, Thumbs.db and h.tmp. Files dated in the
    // future are counted as recent too.
    EXPECT_EQ(report.skippedRecent, 5);
    EXPECT_EQ(report.skippedNotOwned, 0);
    // The report repeats the roots and the time it was given, so "now" comes back unchanged and is
    // not read from the clock again.
    EXPECT_EQ(report.roots, QStringList{area()});
    EXPECT_EQ(report.scannedAt, now);
    EXPECT_FALSE(report.reachedLimit);
}

TEST_F(TempFileScanTest, ItemValuesOfAFileAndACacheFolder)
{
    const QString file = oldFile(QStringLiteral("Notes.TMP"), 2 * kDay, QByteArray(10000, 'a'));
    const QString cache = folder.mkdir(QStringLiteral("area/proj/__pycache__"));
    folder.write(QStringLiteral("area/proj/__pycache__/a.pyc"), QByteArray(5000, 'b'));
    // This name would match the .tmp rule by itself. Inside a cache folder it must not become an
    // item of its own, which is why two items are expected and not three.
    folder.write(QStringLiteral("area/proj/__pycache__/sub/b.tmp"), QByteArray(100, 'c'));
    setAge(file, now, 2 * kDay);

    const TempFileReport report = scan();
    ASSERT_EQ(report.items.size(), 2);
    // The two items are told apart by path, since their order in the report is not part of what is
    // tested here.
    const TempFileItem& f = report.items[0].path == file ? report.items[0] : report.items[1];
    const TempFileItem& c = report.items[0].path == file ? report.items[1] : report.items[0];
    EXPECT_EQ(f.kind, TempFileKind::temporaryFile);
    EXPECT_EQ(f.reason, QStringLiteral("Temporary file"));
    EXPECT_EQ(f.confidence, CleanupConfidence::high);
    EXPECT_FALSE(f.isDirectory);
    EXPECT_EQ(f.fileCount, 1);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0);
    // The size is the space taken on disk, in st_blocks units of 512 bytes, and not the length of
    // 10000 bytes. The expected value is read from the file system because it depends on how that
    // allocates.
    EXPECT_EQ(f.sizeBytes, qint64(info.st_blocks) * 512);
    // Built from whole seconds in UTC, so any fraction of a second in "now" is dropped before
    // comparing.
    EXPECT_EQ(f.modified, QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() - 2 * kDay, Qt::UTC));

    EXPECT_EQ(c.path, cache);
    EXPECT_TRUE(c.isDirectory);
    EXPECT_EQ(c.kind, TempFileKind::cacheFolder);
    // Files are counted through subfolders: a.pyc and sub/b.tmp make two, and the folder "sub" is
    // not counted.
    EXPECT_EQ(c.fileCount, 2);
    EXPECT_EQ(c.sizeBytes, JunkScanner::allocatedSize(cache));
    // Rules out that the comparison above passes only because both sides are zero.
    EXPECT_GT(c.sizeBytes, 0);
}

TEST_F(TempFileScanTest, LinksSkippedFoldersHiddenFoldersAndNodeModules)
{
    oldFile(QStringLiteral("target.txt"));
    // The link has a matching name and was made just now. It must be ignored altogether; were it
    // judged by age, the recent counter checked below would be 1.
    makeLink(area(QStringLiteral("target.txt")), area(QStringLiteral("link.tmp")));
    oldFile(QStringLiteral(".git/objects/x.tmp"));
    oldFile(QStringLiteral("venv/lib/x.log"));
    oldFile(QStringLiteral(".hidden/x.tmp"));
    oldFile(QStringLiteral("Some.app/Contents/x.tmp"));
    // Files of packages in node_modules are left alone. Of the two .cache folders written next,
    // only the one directly in node_modules is offered; the one inside "pkg" is not.
    oldFile(QStringLiteral("web/node_modules/pkg/x.tmp"));
    oldFile(QStringLiteral("web/node_modules/.cache/babel/entry.json"));
    oldFile(QStringLiteral("web/node_modules/pkg/.cache/y.json"));
    oldFile(QStringLiteral("app/.next/cache/z.json"));
    oldFile(QStringLiteral("visible/.eslintcache"));

    const TempFileReport report = scan();
    // A dot file in a visible folder is found, although x.tmp in the folder ".hidden" is not:
    // being hidden excludes folders here, not files.
    EXPECT_EQ(paths(report), (QStringList{area(QStringLiteral("visible/.eslintcache")),
                                          area(QStringLiteral("web/node_modules/.cache"))}));
    EXPECT_EQ(report.skippedRecent, 0);

    // Only a root that is the ".next" folder itself finds its cache.
    const TempFileReport next = scan({}, QStringList{area(QStringLiteral("app/.next"))});
    EXPECT_EQ(paths(next), QStringList{area(QStringLiteral("app/.next/cache"))});
    // value(0) gives a default item if the list is empty, so a failed scan shows up as a wrong
    // reason and not as a bad index.
    EXPECT_EQ(next.items.value(0).reason, QStringLiteral("Next.js build cache"));
}

TEST_F(TempFileScanTest, ForeignFilesAreCountedNeverOffered)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to give a file to another user";
    const QString foreign = oldFile(QStringLiteral("foreign.tmp"), 60); // also too recent
    ASSERT_EQ(::lchown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    oldFile(QStringLiteral("mine.tmp"));
    const TempFileReport report = scan();
    EXPECT_EQ(paths(report), QStringList{area(QStringLiteral("mine.tmp"))});
    // The foreign file is both too recent and not owned, yet it is counted once, as not owned.
    // Ownership is therefore decided before age.
    EXPECT_EQ(report.skippedNotOwned, 1);
    EXPECT_EQ(report.skippedRecent, 0);
}

TEST_F(TempFileScanTest, NestedRootsProtectedRootsAndExcludedAreas)
{
    oldFile(QStringLiteral("outer.tmp"));
    oldFile(QStringLiteral("inner/inner.tmp"));
    const QString inner = area(QStringLiteral("inner"));
    const QString guarded = area(QStringLiteral("guarded"));
    oldFile(QStringLiteral("guarded/g.tmp"));

    // "inner" lies within the area and is listed before it, while "/tmp" and "guarded" are
    // authorized or inside an authorized root but also protected.
    TempFileCleaner cleaner(DirectoryAuthorizer({inner, area(), QStringLiteral("/tmp")}), {}, folder.home(),
                            QStringList{QStringLiteral("/tmp"), guarded}, trash, log);
    const TempFileReport report = cleaner.scan(now);
    // "inner" is missing because the area already covers it, so its file is reported once and not
    // twice. "/tmp" stays in the list of roots even though it is protected. Sorting is needed as
    // the area's path differs between runs.
    QStringList roots{QStringLiteral("/tmp"), area()};
    roots.sort();
    EXPECT_EQ(report.roots, roots);
    EXPECT_EQ(paths(report), (QStringList{area(QStringLiteral("inner/inner.tmp")), area(QStringLiteral("outer.tmp"))}));
    // Protected folders are passed over on purpose and must not be reported as unreadable.
    EXPECT_EQ(report.unreadableCount, 0);

    // The home folder's excluded areas are not looked into.
    const QString home = folder.home();
    // oldFile() writes only below the area, so these two files are written and aged by hand. Both
    // would match by name and age; only their place in the home folder differs.
    folder.write(QStringLiteral("home/.config/app/x.tmp"));
    folder.write(QStringLiteral("home/Documents/y.tmp"));
    setAge(home + QStringLiteral("/.config/app/x.tmp"), now, 30 * kDay);
    setAge(home + QStringLiteral("/Documents/y.tmp"), now, 30 * kDay);
    const TempFileReport homeReport = makeCleaner({home}, home, log, trash).scan(now);
    EXPECT_EQ(paths(homeReport), QStringList{home + QStringLiteral("/Documents/y.tmp")});
}

TEST_F(TempFileScanTest, NoRootsMissingRootAndLimit)
{
    EXPECT_THROW(makeCleaner({}, folder.home(), log, trash).scan(now), ToolError);
    // EXPECT_THROW checks the type alone. The second run catches the error to compare its value as
    // well.
    try {
        makeCleaner({}, folder.home(), log, trash).scan(now);
    } catch (const ToolError& error) {
        EXPECT_EQ(error, ToolError::noAuthorizedDirectories());
    }

    // A root that does not exist is counted as unreadable and does not end the scan with an error,
    // unlike an empty list of roots.
    const TempFileReport missing = scan({}, QStringList{area(QStringLiteral("missing"))});
    EXPECT_EQ(missing.unreadableCount, 1);
    EXPECT_TRUE(missing.items.isEmpty());

    for (int i = 0; i < 6; ++i)
        oldFile(QStringLiteral("f%1.tmp").arg(i));
    oldFile(QStringLiteral("young.tmp"), 10);
    log.clear();
    TempFileCleaner::Options options;
    // Six old files qualify, so a limit of 3 has to cut the list short and set reachedLimit.
    options.maxItems = 3;
    const TempFileReport limited = scan(options);
    EXPECT_EQ(limited.items.size(), 3);
    EXPECT_TRUE(limited.reachedLimit);
    ASSERT_FALSE(log.entries().isEmpty());
    // The summary counts the items that were kept, 3, and not the number that would have
    // qualified.
    EXPECT_EQ(log.entries().constLast().message, QStringLiteral("Found 3 temporary/cache item(s) in 1 folder(s)"));
    EXPECT_EQ(log.entries().constLast().category, QStringLiteral("cleaner"));
}

TEST_F(TempFileScanTest, CancelAndProgress)
{
    for (int i = 0; i < 5; ++i)
        oldFile(QStringLiteral("d%1/x.tmp").arg(i));
    QStringList folders;
    const TempFileReport report = makeCleaner({area()}, folder.home(), log, trash)
                                      .scan(now, nullptr, [&](const QString& path, qint64) { folders.append(path); });
    ASSERT_FALSE(folders.isEmpty()); // the first folder always reports
    // The first report already names one of the folders d0 to d4 and not the root. Which one it is
    // depends on the order of the directory, so only the beginning is compared.
    EXPECT_TRUE(folders.first().startsWith(area(QStringLiteral("d"))));
    EXPECT_EQ(report.items.size(), 5);

    log.clear();
    std::stop_source stop;
    qint64 seen = 0;
    try {
        makeCleaner({area()}, folder.home(), log, trash).scan(now, nullptr, [&](const QString&, qint64) {
            ++seen;
            // Stopping from inside the callback makes the moment exact: the scan is under way and
            // has reported one folder. A second call would show that it went on after the request.
            stop.request_stop();
        }, stop.get_token());
        // Reached only if scan() returns normally. Without it, a scan that ignored the stop would
        // skip the catch block unnoticed.
        FAIL() << "the scan ended without being cancelled";
    } catch (const ToolError& error) {
        EXPECT_EQ(error, ToolError::cancelled());
    }
    EXPECT_EQ(seen, 1);
    // A cancelled scan throws before its summary and leaves no log entry, unlike a cancelled
    // removal, which still logs one.
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST_F(TempFileScanTest, OffersExactlyWhatEvaluatingEachFileOffers)
{
    // Names for every file rule, in other cases, with other than ASCII, and
    // ones no rule takes; each file's own verdict is the reference.
    struct Case {
        const char* name;
        qsizetype bytes;
    };
    // .DS_Store and .ds_store lie in the same folder and differ only in case, so the table needs a
    // file system that keeps them apart. Names such as "catalog", "template.txt" and "partner.pdf"
    // contain the letters of a rule without its dot or position, to catch a loose search.
    const Case cases[] = {
        {".eslintcache", 10},       {".stylelintcache", 10},  {".DS_Store", 10},        {".ds_store", 10},
        {"THUMBS.DB", 10},          {"EhThumbs_Vista.db", 10}, {"thumbs.db.bak", 10},   {"~$small.docx", 100},
        {"~$large.docx", 5000},     {"~$large.tmp", 5000},    {".~lock.a.ods#", 10},    {".~lock.a.ods", 10},
        {".notes.SWP", 10},         {"notes.swp", 10},        {"DATA.TMP", 10},         {"x.TeMp", 10},
        {"tmp", 10},                {"movie.PART", 10},       {"a.partial", 10},        {"Setup.crdownload", 10},
        {"b.opdownload", 10},       {"c.download", 10},       {"NPM-DEBUG.LOG.7", 10},  {"pnpm-debug.log", 10},
        {"hs_err_pid1.log", 10},    {"replay_pid2.LOG", 10},  {"hs_err_pid1.txt", 10},  {"app.log.12", 10},
        {"app.LOG.bz2", 10},        {"app.log.older", 10},    {"server.Log", 10},       {"Отчёт.TMP", 10},
        {"журнал.log", 10},         {"é.part", 10},           {"report.docx", 10},      {"IMG_0001.jpg", 10},
        {"catalog", 10},            {"template.txt", 10},     {"partner.pdf", 10},      {"dialog.c", 10},
    };
    QStringList files;
    for (const Case& c : cases)
        files.append(oldFile(QStringLiteral("mixed/") + QString::fromUtf8(c.name), 30 * kDay,
                             QByteArray(c.bytes, 'z')));

    // The same cleaner gives both sets of answers, so a difference can only come from the way a
    // file is reached and not from the options.
    const TempFileCleaner cleaner = makeCleaner({area()}, folder.home(), log, trash);
    QStringList expected;
    for (const QString& file : std::as_const(files)) {
        const TempFileCleaner::Evaluation verdict = cleaner.evaluate(file, now);
        if (verdict.kind() == TempFileCleaner::Evaluation::Kind::offered)
            expected.append(file);
    }
    expected.sort();
    // 26 of the 40 names are offered. The fixed number keeps the comparison below from passing
    // when evaluate() and scan() go wrong together, for example by both offering nothing. Adding a
    // row may change it.
    ASSERT_EQ(expected.size(), 26);
    EXPECT_EQ(paths(cleaner.scan(now)), expected);
}
