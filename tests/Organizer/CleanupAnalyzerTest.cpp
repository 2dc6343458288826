#include "Organizer/CleanupAnalyzer.h"

#include "Files/RecentChange.h"
#include "Organizer/AnalyzerFixtures.h"
#include "Store/ByteCountFormatter.h"
#include "Store/ToolError.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace velmora;
using namespace velmora::test;

namespace {

// The single-file rules alone: no finder reads the (absent) files.
CleanupAnalyzerOptions rulesOnly()
{
    CleanupAnalyzerOptions options;
    options.findDuplicates = false;
    options.findSimilarImages = false;
    return options;
}

struct Expected {
    CleanupReason reason;
    CleanupConfidence confidence;
    QString detail;
};

} // namespace

TEST(CleanupAnalyzer, SingleFileRulesAtTheirBoundaries)
{
    const QString home = QStringLiteral("/home/u");
    struct Case {
        const char* name;
        QString path;
        qint64 size;
        std::optional<int> modifiedDaysAgo;
        std::optional<int> createdDaysAgo;
        std::optional<int> usedDaysAgo;
        std::optional<Expected> expected;
    };
    const qint64 video = 209'715'200;
    const qint64 large = 600'000'000;
    const QString tb = formatFileBytes(video);
    const QString lb = formatFileBytes(large);
    const QString installer = QStringLiteral("Installer last changed %1 days ago; the app is usually already installed. "
                                             "You can download it again if needed.");
    const QString archive = QStringLiteral("Archive in Downloads, last changed %1 days ago. If you already extracted "
                                           "or no longer need it, it can go.");
    const Case cases[] = {
        {"unfinished download, extension lower-cased, 0 bytes", "/home/u/Downloads/movie.MP4.PART", 0, {}, {}, {},
         Expected{CleanupReason::partialDownload, CleanupConfidence::high,
                  "Incomplete download (.part); it cannot be opened."}},
        {"office lock file beats empty file", "/home/u/Documents/~$report.docx", 0, {}, {}, {},
         Expected{CleanupReason::officeLockFile, CleanupConfidence::high,
                  "Temporary lock file left behind by Microsoft Office."}},
        {"lock prefix is case-sensitive text", "/home/u/Documents/$~report.docx", 5, {}, {}, {}, std::nullopt},
        {"empty file", "/home/u/Documents/empty.txt", 0, {}, {}, {},
         Expected{CleanupReason::emptyFile, CleanupConfidence::medium, "The file is empty (0 bytes)."}},
        {"installer 14 days in Downloads at depth", "/home/u/Downloads/a/b/setup.dmg", 10, 14, {}, {},
         Expected{CleanupReason::oldInstaller, CleanupConfidence::high, installer.arg(14)}},
        {"installer 14 days elsewhere", "/home/u/Documents/setup.dmg", 10, 14, {}, {},
         Expected{CleanupReason::oldInstaller, CleanupConfidence::medium, installer.arg(14)}},
        {"installer 13 days", "/home/u/Downloads/setup.dmg", 10, 13, {}, {}, std::nullopt},
        {"installer age from creation when never modified", "/home/u/Documents/tool.pkg", 10, {}, 20, {},
         Expected{CleanupReason::oldInstaller, CleanupConfidence::medium, installer.arg(20)}},
        {"a modification after now is age 0", "/home/u/Downloads/setup.dmg", 10, -5, {}, {}, std::nullopt},
        {"self-extracting Linux installer in Downloads", "/home/u/Downloads/NVIDIA-Linux-x86_64-550.78.run", 10, 20,
         {}, {}, Expected{CleanupReason::oldInstaller, CleanupConfidence::high, installer.arg(20)}},
        {"Downloads prefix is not Downloads", "/home/u/Downloads2/setup.dmg", 10, 20, {}, {},
         Expected{CleanupReason::oldInstaller, CleanupConfidence::medium, installer.arg(20)}},
        {"archive in Downloads 90 days", "/home/u/Downloads/old.zip", 10, 90, {}, {},
         Expected{CleanupReason::oldArchiveInDownloads, CleanupConfidence::medium, archive.arg(90)}},
        {"archive in Downloads 89 days", "/home/u/Downloads/old.zip", 10, 89, {}, {}, std::nullopt},
        {"archive outside Downloads", "/home/u/Documents/old.zip", 10, 900, {}, {}, std::nullopt},
        {"video at the size threshold, 200 days, never opened", "/home/u/Movies/film.mp4", video, 200, {}, {},
         Expected{CleanupReason::unwatchedVideo, CleanupConfidence::low,
                  QStringLiteral("%1 video, not opened for 200 days.").arg(tb)}},
        {"the same video opened yesterday", "/home/u/Movies/film.mp4", video, 200, {}, 1, std::nullopt},
        {"video one byte below the threshold", "/home/u/Movies/film.mp4", video - 1, 200, {}, {}, std::nullopt},
        {"video 180 days without use", "/home/u/Movies/film.mkv", video, 180, {}, {},
         Expected{CleanupReason::unwatchedVideo, CleanupConfidence::low,
                  QStringLiteral("%1 video, not opened for 180 days.").arg(tb)}},
        {"video 179 days without use", "/home/u/Movies/film.mkv", video, 179, {}, {}, std::nullopt},
        {"large document opened 10 days ago", "/home/u/Documents/big.pdf", large, 400, {}, 10, std::nullopt},
        {"large document never opened", "/home/u/Documents/big.pdf", large, 400, {}, {},
         Expected{CleanupReason::largeUnused, CleanupConfidence::low,
                  QStringLiteral("%1, not opened or changed for 400 days.").arg(lb)}},
        {"large file 365 days", "/home/u/Documents/big.bin", 524'288'000, 365, {}, {},
         Expected{CleanupReason::largeUnused, CleanupConfidence::low,
                  QStringLiteral("%1, not opened or changed for 365 days.").arg(formatFileBytes(524'288'000))}},
        {"large file 364 days", "/home/u/Documents/big.bin", 524'288'000, 364, {}, {}, std::nullopt},
        {"last use newer than the change counts", "/home/u/Documents/big.bin", large, 900, {}, 364, std::nullopt},
        {"large file failing rule 8 is still a stale download", "/home/u/Downloads/big.bin", large, 200, {}, {},
         Expected{CleanupReason::staleDownload, CleanupConfidence::low,
                  "In Downloads and not opened or changed for 200 days."}},
        {"download 180 days", "/home/u/Downloads/notes.txt", 10, 180, {}, {},
         Expected{CleanupReason::staleDownload, CleanupConfidence::low,
                  "In Downloads and not opened or changed for 180 days."}},
        {"download 179 days", "/home/u/Downloads/notes.txt", 10, 179, {}, {}, std::nullopt},
        {"download without any date", "/home/u/Downloads/notes.txt", 10, {}, {}, {}, std::nullopt},
        {"creation date plays no part in use", "/home/u/Downloads/notes.txt", 10, {}, 400, {}, std::nullopt},
        {"download modified in the future", "/home/u/Downloads/notes.txt", 10, -3, {}, {}, std::nullopt},
        {"small old file outside Downloads", "/home/u/Documents/notes.txt", 10, 3000, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QDateTime> used = daysAgo(c.usedDaysAgo);
        const CleanupAnalyzer analyzer(home, fixedNow(), [&](const QString&) { return used; });
        const QList<CleanupCandidate> result =
            analyzer.analyze({scanned(c.path, c.size, daysAgo(c.modifiedDaysAgo), daysAgo(c.createdDaysAgo))},
                             rulesOnly());
        if (!c.expected) {
            EXPECT_TRUE(result.isEmpty()) << (result.isEmpty() ? "" : toRaw(result[0].reason).toStdString());
            continue;
        }
        ASSERT_EQ(result.size(), 1);
        EXPECT_EQ(result[0].reason, c.expected->reason);
        EXPECT_EQ(result[0].confidence, c.expected->confidence);
        EXPECT_EQ(result[0].detail, c.expected->detail);
        EXPECT_EQ(result[0].duplicateOf, std::nullopt);
        EXPECT_EQ(result[0].relatedTo, std::nullopt);
    }
}

// An unfinished download or an Office lock file changed within Free Up
// Space's threshold may still be written or held open: nothing offers it,
// not even as an empty file. Other files changed just now keep their rules.
TEST(CleanupAnalyzer, AFileThatMayStillBeInUseIsNotOffered)
{
    struct Case {
        const char* name;
        QString path;
        qint64 size;
        qint64 modifiedSecondsAgo;
        std::optional<std::pair<CleanupReason, CleanupConfidence>> expected;
    };
    const qint64 day = kRecentChangeSeconds;
    const Case cases[] = {
        {"download changed a minute ago", "/home/u/Downloads/film.mkv.part", 400'000'000, 60, std::nullopt},
        {"download changed just under the threshold", "/home/u/Downloads/disk.iso.crdownload", 10, day - 1,
         std::nullopt},
        {"download changed at the threshold", "/home/u/Downloads/film.mkv.part", 400'000'000, day,
         std::pair{CleanupReason::partialDownload, CleanupConfidence::high}},
        {"empty download changed a minute ago", "/home/u/Downloads/new.PART", 0, 60, std::nullopt},
        {"download changed in the future", "/home/u/Downloads/film.mkv.part", 10, -60, std::nullopt},
        {"lock file of a document open now", "/home/u/Documents/~$plan.docx", 162, 60, std::nullopt},
        {"lock file left two days ago", "/home/u/Documents/~$plan.docx", 162, 2 * day,
         std::pair{CleanupReason::officeLockFile, CleanupConfidence::high}},
        {"empty document made a minute ago", "/home/u/Documents/empty.txt", 0, 60,
         std::pair{CleanupReason::emptyFile, CleanupConfidence::medium}},
    };
    const CleanupAnalyzer analyzer(QStringLiteral("/home/u"), fixedNow(), [](const QString&) { return std::optional<QDateTime>(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<CleanupCandidate> result =
            analyzer.analyze({scanned(c.path, c.size, fixedNow().addSecs(-c.modifiedSecondsAgo))}, rulesOnly());
        if (!c.expected) {
            EXPECT_TRUE(result.isEmpty()) << (result.isEmpty() ? "" : toRaw(result[0].reason).toStdString());
            continue;
        }
        ASSERT_EQ(result.size(), 1);
        EXPECT_EQ(result[0].reason, c.expected->first);
        EXPECT_EQ(result[0].confidence, c.expected->second);
    }
}

// Two downloads of one file running at once hold the same bytes: neither is
// a duplicate to remove, nor the copy kept for another, until both ended.
TEST(CleanupAnalyzer, DownloadsStillRunningAreNeitherDuplicatesNorKeptCopies)
{
    TestFolder folder;
    const QString first = folder.write("home/Downloads/ubuntu.iso.part", QByteArray(5000, 'u'));
    const QString second = folder.write("home/Downloads/ubuntu (1).iso.part", QByteArray(5000, 'u'));
    const QString finished = folder.write("home/Documents/ubuntu.iso", QByteArray(5000, 'u'));
    const CleanupAnalyzer analyzer(folder.home(), fixedNow(), [](const QString&) { return std::optional<QDateTime>(); });
    CleanupAnalyzerOptions options;
    options.findSimilarImages = false;

    const QDateTime minuteAgo = fixedNow().addSecs(-60);
    EXPECT_TRUE(analyzer
                    .analyze({scanned(first, 5000, minuteAgo), scanned(second, 5000, minuteAgo),
                              scanned(finished, 5000, daysAgo(3))},
                             options)
                    .isEmpty());

    const QList<CleanupCandidate> later = analyzer.analyze(
        {scanned(first, 5000, daysAgo(2)), scanned(second, 5000, daysAgo(2)), scanned(finished, 5000, daysAgo(3))},
        options);
    ASSERT_EQ(later.size(), 2);
    for (const CleanupCandidate& candidate : later) {
        EXPECT_EQ(candidate.reason, CleanupReason::duplicate);
        EXPECT_EQ(candidate.duplicateOf, finished);
    }
}

TEST(CleanupAnalyzer, AsksForLastUseOnlyForFilesThatCanStillMatchAndOnce)
{
    std::mutex mutex;
    QStringList asked;
    const CleanupAnalyzer analyzer(QStringLiteral("/home/u"), fixedNow(), [&](const QString& path) {
        std::lock_guard lock(mutex);
        asked.append(path);
        return std::optional<QDateTime>();
    });
    const QList<ScannedFile> files{
        scanned("/home/u/Documents/small.txt", 10, daysAgo(900)),
        scanned("/home/u/Downloads/a.txt", 10, daysAgo(1)),
        scanned("/home/u/Downloads/part.crdownload", 10, daysAgo(900)),
        scanned("/home/u/Movies/small.mp4", 1000, daysAgo(900)),
        scanned("/home/u/Movies/big.mp4", 209'715'200, daysAgo(1)),
        scanned("/home/u/Documents/huge.bin", 524'288'000, daysAgo(1)),
        scanned("/home/u/Downloads/App.app", 0, daysAgo(900), std::nullopt, true),
    };
    const QList<CleanupCandidate> result = analyzer.analyze(files, rulesOnly());
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].reason, CleanupReason::partialDownload);
    EXPECT_EQ(asked, (QStringList{"/home/u/Downloads/a.txt", "/home/u/Movies/big.mp4", "/home/u/Documents/huge.bin"}));
}

TEST(CleanupAnalyzer, ExtractedArchivesAgainstFoldersOnDiskAndInTheScan)
{
    TestFolder folder;
    const QString home = folder.home();
    folder.mkdir("home/Downloads/photos");
    folder.mkdir("home/Documents/data");
    folder.mkdir("home/Documents/v1.parts/notes");
    folder.write("home/Documents/plain", "not a folder");
    const CleanupAnalyzer analyzer(home, fixedNow(), [](const QString&) { return std::optional<QDateTime>(); });

    struct Case {
        const char* name;
        QString relative;
        QList<ScannedFile> alsoScanned;
        std::optional<QString> extractedAs;
    };
    const Case cases[] = {
        {"folder on disk that was not scanned", "Downloads/photos.zip", {}, "photos"},
        {"compressed tarball against its stem", "Documents/data.tar.gz", {}, "data"},
        {"plain tar", "Documents/data.tar", {}, "data"},
        {"a file of that name is not a folder", "Documents/plain.zip", {}, std::nullopt},
        {"no folder at all", "Documents/other.7z", {}, std::nullopt},
        {"a scanned file inside the folder", "Documents/music.rar",
         {scanned(home + "/Documents/music/a/song.mp3", 5)}, "music"},
        {"a scanned folder name only begins alike", "Documents/music.rar",
         {scanned(home + "/Documents/musicbox/song.mp3", 5)}, std::nullopt},
        {"a package's folder counts", "Documents/game.zip",
         {scanned(home + "/Documents/game/Game.app", 0, std::nullopt, std::nullopt, true)}, "game"},
        // ".tar" in a folder name is not part of the archive's name.
        {"'.tar' inside a folder of the path stays", "Documents/v1.tar.parts/notes.zip", {}, std::nullopt},
        {"a bare '.tar.gz' name", "Documents/.tar.gz", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home + u'/' + c.relative;
        QList<ScannedFile> files{scanned(path, 100, daysAgo(1))};
        files += c.alsoScanned;
        const QList<CleanupCandidate> result = analyzer.analyze(files, rulesOnly());
        const CleanupCandidate* candidate = candidateFor(result, path);
        if (!c.extractedAs) {
            EXPECT_EQ(candidate, nullptr);
            continue;
        }
        ASSERT_NE(candidate, nullptr);
        EXPECT_EQ(candidate->reason, CleanupReason::extractedArchive);
        EXPECT_EQ(candidate->confidence, CleanupConfidence::medium);
        EXPECT_EQ(candidate->detail,
                  QStringLiteral("A folder with the same name (%1) exists next to it, so it was probably already "
                                 "extracted.")
                      .arg(*c.extractedAs));
    }
}

TEST(CleanupAnalyzer, MergeKeepsTheHigherConfidenceAndTheEarlierFindingOnTies)
{
    TestFolder folder;
    const QString home = folder.home();
    const QString lockA = folder.write("home/Documents/~$plan.docx", "owner lock");
    const QString lockB = folder.write("home/Documents/old/~$plan.docx", "owner lock");
    const QString partial = folder.write("home/Documents/file.crdownload", "abc");
    const QString partialCopy = folder.write("home/Documents/file (1).crdownload", "abcd");
    const QString report = folder.write("home/Downloads/report.txt", "first");
    const QString reportCopy = folder.write("home/Downloads/report (2).txt", "second");
    const QString app = folder.write("home/Documents/Tool (2).app", "");

    const CleanupAnalyzer analyzer(home, fixedNow(), [](const QString&) { return std::optional<QDateTime>(); });
    const QList<ScannedFile> files{
        scanned(lockA, 10), scanned(lockB, 10), scanned(partial, 3), scanned(partialCopy, 4),
        scanned(report, 5, daysAgo(400)), scanned(reportCopy, 6, daysAgo(400)),
        scanned(app, 0, std::nullopt, std::nullopt, true),
        scanned(home + "/Documents/Tool.app", 0, std::nullopt, std::nullopt, true),
    };
    CleanupAnalyzerOptions options;
    options.findSimilarImages = false;
    const QList<CleanupCandidate> result = analyzer.analyze(files, options);

    struct Row {
        QString path;
        CleanupReason reason;
    };
    // Sorted: high before low; within high, duplicate before partialDownload
    // before officeLockFile; within one reason the larger file first.
    const Row expected[] = {
        {lockB, CleanupReason::duplicate},          {partialCopy, CleanupReason::partialDownload},
        {partial, CleanupReason::partialDownload},  {lockA, CleanupReason::officeLockFile},
        {reportCopy, CleanupReason::numberedCopy},  {report, CleanupReason::staleDownload},
    };
    ASSERT_EQ(result.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result[qsizetype(i)].file.path(), expected[i].path);
        EXPECT_EQ(result[qsizetype(i)].reason, expected[i].reason);
    }
    EXPECT_EQ(result[0].duplicateOf, lockA);
    EXPECT_EQ(result[4].relatedTo, report);
}

TEST(CleanupAnalyzer, EmptyInputReportsEmptyProgressOnce)
{
    const CleanupAnalyzer analyzer(QStringLiteral("/home/u"), fixedNow(), {});
    QList<std::pair<qint64, qint64>> reports;
    QList<std::pair<int, int>> imageReports;
    const QList<CleanupCandidate> result = analyzer.analyze(
        {}, {}, {}, nullptr, [&](qint64 checked, qint64 total) { reports.append({checked, total}); },
        [&](int done, int total) { imageReports.append({done, total}); });
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(reports, (QList<std::pair<qint64, qint64>>{{0, 0}}));
    EXPECT_TRUE(imageReports.isEmpty());
}

TEST(CleanupAnalyzer, CancellationInAFinderFailsTheWholeAnalysis)
{
    TestFolder folder;
    const QString a = folder.write("home/a.txt", "same");
    const QString b = folder.write("home/b.txt", "same");
    const CleanupAnalyzer analyzer(folder.home(), fixedNow(), {});
    std::stop_source source;
    source.request_stop();
    try {
        analyzer.analyze({scanned(a, 4), scanned(b, 4)}, {}, source.get_token());
        FAIL() << "expected cancellation";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::cancelled);
    }
}

// A session whose folders xdg-user-dirs localised: the "in Downloads" rules
// and the kept copy of duplicates follow the folders it names.
TEST(CleanupAnalyzer, DownloadsAndDesktopAreTheFoldersXdgUserDirsNames)
{
    TestFolder folder;
    folder.write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Работен плот\"\n"
                                                "XDG_DOWNLOAD_DIR=\"$HOME/Изтегляния\"\n");
    const QString home = folder.home();
    const QString downloads = home + QStringLiteral("/Изтегляния");
    const CleanupAnalyzer analyzer(home, fixedNow(), [](const QString&) { return std::optional<QDateTime>(); });
    EXPECT_EQ(analyzer.userFolders().downloads, downloads);

    const QList<CleanupCandidate> rules = analyzer.analyze(
        {scanned(downloads + QStringLiteral("/setup.deb"), 10, daysAgo(20)),
         scanned(downloads + QStringLiteral("/old.zip"), 10, daysAgo(90)),
         scanned(downloads + QStringLiteral("/notes.txt"), 10, daysAgo(180)),
         scanned(home + QStringLiteral("/Downloads/other.zip"), 10, daysAgo(90))},
        rulesOnly());
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(rules[0].reason, CleanupReason::oldInstaller);
    EXPECT_EQ(rules[0].confidence, CleanupConfidence::high);
    EXPECT_EQ(rules[1].reason, CleanupReason::oldArchiveInDownloads);
    EXPECT_EQ(rules[2].reason, CleanupReason::staleDownload);

    // Of two copies the one on the Desktop goes, though it is the older.
    const QString onDesktop = folder.write("home/Работен плот/a.pdf", "same contents");
    const QString kept = folder.write("home/Документи/a.pdf", "same contents");
    const QList<CleanupCandidate> duplicates =
        analyzer.findDuplicates({scanned(onDesktop, 13, {}, daysAgo(900)), scanned(kept, 13, {}, daysAgo(1))});
    ASSERT_EQ(duplicates.size(), 1);
    EXPECT_EQ(duplicates[0].file.path(), onDesktop);
    EXPECT_EQ(duplicates[0].duplicateOf, kept);
}
