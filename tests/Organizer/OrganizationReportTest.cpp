/*
 * Checks the texts and totals that a report derives from its scan, planned moves, cleanup
 * candidates and optional junk data. Small helpers build these inputs by hand, and the tests
 * compare whole summaries line by line, so wording, order, rounding and cut-off lists are all
 * pinned. One test instead sends real files through the analyzer, to show that space to free is
 * counted in disk blocks and once per file. The model summary is tested last, as the plain summary
 * with a note before it and examples after it.
 */
#include "Organizer/OrganizationReport.h"

#include "Organizer/AnalyzerFixtures.h"
#include "Organizer/CleanupAnalyzer.h"
#include "Store/ByteCountFormatter.h"
#include "Support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace velmora;

namespace {

// The parent is cut at the last slash, so "/home/u/Desktop/f0" gives "/home/u/Desktop" and a
// top-level path such as "/a" gives an empty parent.
ScannedFile file(const QString& path, qint64 size, FileCategory category = FileCategory::other, bool isPackage = false)
{
    const QString parent = path.left(path.lastIndexOf(u'/'));
    return ScannedFile(path, size, category, std::nullopt, std::nullopt, QStringLiteral("/home/u"), parent, isPackage);
}

// The optional fields stay empty, and the totals expected from these candidates then follow the
// plain size given here. The fixed text "Because." reappears at the end of each example line in
// the model summary.
CleanupCandidate candidate(const QString& path, qint64 size, CleanupReason reason, CleanupConfidence confidence)
{
    return CleanupCandidate{file(path, size), reason, confidence, QStringLiteral("Because."), std::nullopt, std::nullopt,
                            std::nullopt};
}

PlannedMove move(const QString& source, const QString& destination, qint64 size = 1)
{
    PlannedMove planned;
    planned.source = source;
    planned.destination = destination;
    planned.category = FileCategory::documents;
    planned.sizeBytes = size;
    return planned;
}

// The third field is the last path component. It is the name shown in the model summary, where
// "/home/u/.cache/j0" becomes "j0".
JunkItem junkItem(const QString& path, JunkKind kind, qint64 size, CleanupConfidence confidence)
{
    return JunkItem{path, kind, lastPathComponent(path), size, confidence, QString(), std::nullopt};
}

// The junk data is left unset, which is different from a junk report without items: unset means
// that the summary has no section for caches at all.
OrganizationReport emptyReport()
{
    OrganizationReport report;
    report.scan.roots = {QStringLiteral("/home/u")};
    return report;
}

// Empty pieces are kept by the split, so the blank lines between sections are compared too. The
// std::string elements hold UTF-8 and print as readable text when a comparison fails.
std::vector<std::string> lines(const QString& text)
{
    std::vector<std::string> out;
    for (const QString& line : text.split(u'\n'))
        out.push_back(line.toStdString());
    return out;
}

} // namespace

// The summary of a report with nothing in it.
const std::vector<std::string> kEmptyLines = {
    "Scanned 0 items (Zero KB) in /home/u in 0.0 s.",
    "",
    "WHAT IS THERE",
    "",
    "PLANNED ORGANIZATION",
    "No loose files to sort — the top level of the scanned folders is already tidy.",
    "",
    "FILES YOU COULD DELETE",
    "Nothing obvious to delete was found.",
    "",
    "Nothing has been moved or deleted. Deleting only moves files to the Trash.",
};

TEST(OrganizationReport, AnEmptyReportGivesTheFixedLines)
{
    EXPECT_EQ(lines(emptyReport().summaryText()), kEmptyLines);
    EXPECT_EQ(emptyReport().reclaimableBytes(CleanupConfidence::low), 0);
}

TEST(OrganizationReport, SummarisesScanMovesCandidatesAndJunk)
{
    OrganizationReport report = emptyReport();
    report.scan.roots = {QStringLiteral("/home/u/Desktop"), QStringLiteral("/home/u/Downloads")};
    // Rounded to one decimal, this becomes the "2.5 s" of the first summary line.
    report.duration = 2.46;
    report.scan.duration = 0.04; // the walk alone; the summary gives the whole analysis
    report.scan.reachedFileLimit = true;
    report.scan.unreadableCount = 3;
    report.scan.projectFolders = {QStringLiteral("/home/u/Desktop/app")};
    // Four entries are one more than the warning names: it gives the full count, the first three
    // paths and then an ellipsis.
    report.scan.otherMountsSkipped = {QStringLiteral("/home/u/Desktop/Data"), QStringLiteral("/home/u/Desktop/b"),
                                      QStringLiteral("/home/u/Desktop/c"), QStringLiteral("/home/u/Desktop/d")};
    // 14 categories; category i holds (i + 1) * 1000 bytes, so "other" has the most.
    int i = 0;
    for (FileCategory category : allCases<FileCategory>()) {
        // The sizes add up to 1000 * (1 + 2 + … + 14) = 105,000 bytes, shown as 105 KB because the
        // units are decimal. With the package below, the count is 14 + 1 = 15 items. The summary
        // prints just the eight largest categories, so those of 1 to 6 KB are missing from the
        // expected text.
        report.scan.files.append(file(QStringLiteral("/home/u/Desktop/f%1").arg(i), (i + 1) * 1000, category));
        ++i;
    }
    // A package counts among the scanned items but in no category.
    report.scan.files.append(file(QStringLiteral("/home/u/Desktop/Tool.app"), 0, FileCategory::other, true));
    // 20 destination folders, listed in code-point order, the first 12 of them.
    for (int f = 0; f < 20; ++f) {
        // The folder number is padded to two digits, so f = 3 moves m3 to F03/m3. Without the
        // padding, code-point order would put F10 before F2 and the expected list would no longer
        // run in number order.
        report.moves.append(move(QStringLiteral("/home/u/Downloads/m%1").arg(f),
                                 QStringLiteral("/home/u/Downloads/F%1/m%2").arg(f, 2, 10, QChar(u'0')).arg(f)));
    }
    // This is move number 20, counting from 0, and it shares F00 with move 0. The two are far
    // apart in the list, so grouping has to go by folder and not by neighbouring entries.
    report.moves.append(move(QStringLiteral("/home/u/Downloads/extra"), QStringLiteral("/home/u/Downloads/F00/extra")));
    // The two unfinished downloads are deliberately not adjacent, at indexes 0 and 2. They also
    // come first here but second in the expected groups, so the order of the groups doesn't follow
    // the order of this list.
    report.candidates = {
        candidate("/home/u/Downloads/a.part", 2'000'000, CleanupReason::partialDownload, CleanupConfidence::high),
        candidate("/home/u/Desktop/x (1).txt", 500, CleanupReason::numberedCopy, CleanupConfidence::low),
        candidate("/home/u/Downloads/b.crdownload", 1'000'000, CleanupReason::partialDownload,
                  CleanupConfidence::medium),
        candidate("/home/u/Desktop/empty", 0, CleanupReason::emptyFile, CleanupConfidence::medium),
    };
    JunkReport junk;
    junk.items = {junkItem("/home/u/.cache/google-chrome", JunkKind::browserCache, 30'000'000, CleanupConfidence::high),
                  junkItem("/home/u/.cache/app", JunkKind::appCache, 5'000'000, CleanupConfidence::medium)};
    junk.inaccessible = {QStringLiteral("/home/u/.cache could not be read")};
    // The Trash gets a line of its own and isn't part of the space that could be freed.
    junk.trashBytes = 1'500'000;
    report.junk = junk;

    // The totals go by the confidence of each single entry, and each level includes the ones above
    // it. High gives 2 MB + 30 MB = 32 MB. Medium adds 1 MB of b.crdownload, the empty file and 5
    // MB of app cache, giving 38 MB. Low adds 500 bytes, which vanish in rounding, so the last two
    // figures look the same.
    const std::vector<std::string> expected = {
        "Scanned 15 items (105 KB) in /home/u/Desktop, /home/u/Downloads in 2.5 s.",
        "⚠︎ The file limit was reached, so this analysis is partial.",
        "⚠︎ 3 locations could not be read (permission denied); they were skipped.",
        "⚠︎ 4 folders on another disk or mount were not scanned (/home/u/Desktop/Data, /home/u/Desktop/b, "
        "/home/u/Desktop/c, …). Add such a folder itself to include it.",
        "1 software project folder was kept intact and not reorganized.",
        "",
        "WHAT IS THERE",
        "• Other: 1 file, 14 KB",
        "• Fonts: 1 file, 13 KB",
        "• 3D & CAD: 1 file, 12 KB",
        "• Design: 1 file, 11 KB",
        "• Code & Scripts: 1 file, 10 KB",
        "• Installers: 1 file, 9 KB",
        "• Archives: 1 file, 8 KB",
        "• E-books: 1 file, 7 KB",
        "",
        "PLANNED ORGANIZATION",
        "21 loose files would be moved into these folders (20):",
        "• /home/u/Downloads/F00 ← 2 files",
        "• /home/u/Downloads/F01 ← 1 file",
        "• /home/u/Downloads/F02 ← 1 file",
        "• /home/u/Downloads/F03 ← 1 file",
        "• /home/u/Downloads/F04 ← 1 file",
        "• /home/u/Downloads/F05 ← 1 file",
        "• /home/u/Downloads/F06 ← 1 file",
        "• /home/u/Downloads/F07 ← 1 file",
        "• /home/u/Downloads/F08 ← 1 file",
        "• /home/u/Downloads/F09 ← 1 file",
        "• /home/u/Downloads/F10 ← 1 file",
        "• /home/u/Downloads/F11 ← 1 file",
        "Files already inside your own subfolders are not moved.",
        "",
        "FILES YOU COULD DELETE",
        "• Numbered copies (“(1)”, “copy”): 1 file, 500 bytes — review",
        "• Unfinished downloads: 2 files, 3 MB — safe",
        "• Empty files: 1 file, Zero KB — probably safe",
        "Space you could free: 32 MB safe, 38 MB including probably-safe, 38 MB including files to review.",
        "",
        "CACHES, LOGS AND BACKUPS",
        "• Browser caches: 1 item, 30 MB — safe",
        "• App caches: 1 item, 5 MB — probably safe",
        "⚠︎ /home/u/.cache could not be read",
        "The Trash already holds 1.5 MB; empty it in the file manager to free that space.",
        "",
        "Nothing has been moved or deleted. Deleting only moves files to the Trash.",
    };
    EXPECT_EQ(lines(report.summaryText()), expected);

    // The groups as copies and as indexes into the report's lists agree.
    const QList<ReasonCandidateIndexes> reasons = report.candidateIndexesByReason();
    // The sizes are asserted before indexing, because a wrong count would make the accesses below
    // read past the end of the list.
    ASSERT_EQ(reasons.size(), 3);
    EXPECT_EQ(reasons[1].reason, CleanupReason::partialDownload);
    EXPECT_EQ(reasons[1].candidates, (QList<qsizetype>{0, 2}));
    const QList<ReasonCandidates> copied = report.candidatesByReason();
    ASSERT_EQ(copied.size(), 3);
    EXPECT_EQ(copied[1].items, (QList<CleanupCandidate>{report.candidates[0], report.candidates[2]}));
    // All 20 folders are returned here; the limit of 12 applies to the summary text alone. Indexes
    // point into report.moves and so hold just as long as that list isn't reordered or shortened.
    const QList<FolderMoveIndexes> folders = report.moveIndexesByFolder();
    ASSERT_EQ(folders.size(), 20);
    EXPECT_EQ(folders[0].folder, QStringLiteral("/home/u/Downloads/F00"));
    EXPECT_EQ(folders[0].moves, (QList<qsizetype>{0, 20}));
    EXPECT_EQ(report.movesByFolder()[0].moves, (QList<PlannedMove>{report.moves[0], report.moves[20]}));

    // The statistics cover all 14 categories, largest first. The package has the category "other"
    // but isn't counted, so that entry still has one file.
    const QList<CategoryStat> stats = report.categoryStats();
    ASSERT_EQ(stats.size(), 14);
    EXPECT_EQ(stats.first(), (CategoryStat{FileCategory::other, 1, 14000}));
}

TEST(OrganizationReport, AJunkReportWithoutItemsStillGetsItsSection)
{
    OrganizationReport report = emptyReport();
    report.junk = JunkReport{{}, {QStringLiteral("first"), QStringLiteral("second")}, 2'000};
    // The junk section comes before the closing empty line and note.
    std::vector<std::string> expected = kEmptyLines;
    // The last two lines of the empty summary are a blank line and the closing note. Inserting at
    // end() - 2 puts the section before both, and its own leading blank line separates it from the
    // text above.
    expected.insert(expected.end() - 2, {"", "CACHES, LOGS AND BACKUPS", "No significant caches or backups were found.",
                                         "⚠︎ first", "⚠︎ second",
                                         "The Trash already holds 2 KB; empty it in the file manager to free that space."});
    EXPECT_EQ(lines(report.summaryText()), expected);

    // With nothing in the Trash, its line disappears. It is third from the end, before the blank
    // line and the closing note, hence end() - 3.
    report.junk->trashBytes = 0;
    expected.erase(expected.end() - 3);
    EXPECT_EQ(lines(report.summaryText()), expected);
}

TEST(OrganizationReport, ReclaimableBytesCountEverythingAtOrAboveTheLevel)
{
    OrganizationReport report = emptyReport();
    // Each amount fills its own decimal digits, so a wrong total shows which entry was missed or
    // added. With junk, the medium level gives 100 + 20 + 4000 + 500 = 4620, and low adds 3 and 60
    // for 4683.
    report.candidates = {candidate("/a", 100, CleanupReason::duplicate, CleanupConfidence::high),
                         candidate("/b", 20, CleanupReason::emptyFile, CleanupConfidence::medium),
                         candidate("/c", 3, CleanupReason::largeUnused, CleanupConfidence::low)};
    struct Case {
        const char* name;
        bool withJunk;
        CleanupConfidence level;
        qint64 expected;
    };
    const Case cases[] = {
        {"high, candidates only", false, CleanupConfidence::high, 100},
        {"medium, candidates only", false, CleanupConfidence::medium, 120},
        {"low, candidates only", false, CleanupConfidence::low, 123},
        {"high with junk", true, CleanupConfidence::high, 100 + 4000},
        {"medium with junk", true, CleanupConfidence::medium, 120 + 4000 + 500},
        {"low with junk", true, CleanupConfidence::low, 123 + 4000 + 500 + 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy, so junk added for one can't leak into another. The
        // 99,999 bytes of Trash set below appear in none of the expected totals.
        OrganizationReport r = report;
        if (c.withJunk) {
            r.junk = JunkReport{{junkItem("/j1", JunkKind::browserCache, 4000, CleanupConfidence::high),
                                 junkItem("/j2", JunkKind::logs, 500, CleanupConfidence::medium),
                                 junkItem("/j3", JunkKind::iosBackup, 60, CleanupConfidence::low)},
                                {},
                                99'999};
        }
        EXPECT_EQ(r.reclaimableBytes(c.level), c.expected);
    }
}

// Figures of space to free count what the files take on disk, as Free Up
// Space does: a sparse unfinished download its written blocks, not its
// length; two names of one file (a hard link) once.
TEST(OrganizationReport, SpaceToFreeCountsEachFileOnceByItsBlocks)
{
    test::TestFolder folder;
    const QString sparse = folder.write("home/Downloads/ubuntu.iso.part", QByteArray(8192, 'u'));
    {
        // The inner scope closes the file before its blocks are measured. Growing it by resize
        // writes no data, so the length becomes 1 GiB while the 8192 bytes written earlier remain
        // the real content.
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(qint64(1) << 30)); // a hole up to 1 GiB, as a download reserves it
    }
    const QString manual = folder.write("home/Downloads/manual.pdf", QByteArray(100'000, 'm'));
    const QString manualLink = folder.file("home/Downloads/manual (link).pdf");
    // Both names now lead to the same inode, so each reports the full block count although
    // deleting the pair frees those blocks once.
    ASSERT_EQ(::link(QFile::encodeName(manual).constData(), QFile::encodeName(manualLink).constData()), 0);
    // st_blocks counts units of 512 bytes whatever block size the file system uses. The check
    // inside is an EXPECT because ASSERT can't be used in a function that returns a value.
    const auto allocated = [](const QString& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        return qint64(status.st_blocks) * 512;
    };
    // Stops the test where the file system doesn't keep the hole, since length and allocated space
    // would then be too close to tell apart.
    ASSERT_LT(allocated(sparse), qint64(1) << 20);

    const CleanupAnalyzer analyzer(folder.home(), test::fixedNow(), [](const QString&) { return std::optional<QDateTime>(); });
    CleanupAnalyzerOptions options;
    options.findSimilarImages = false;
    OrganizationReport report = emptyReport();
    // The analyzer is given the lengths, 1 GiB and 100,000 bytes. The expected totals come from
    // the allocated blocks instead, so it has to obtain those from the files on disk.
    report.candidates = analyzer.analyze({test::scanned(sparse, qint64(1) << 30, test::daysAgo(2)),
                                          test::scanned(manual, 100'000, test::daysAgo(200)),
                                          test::scanned(manualLink, 100'000, test::daysAgo(200))},
                                         options);
    ASSERT_EQ(report.candidates.size(), 3);
    EXPECT_EQ(report.candidates[0].reason, CleanupReason::partialDownload);
    EXPECT_EQ(report.candidates[0].space().allocatedBytes, allocated(sparse));
    EXPECT_EQ(report.candidates[1].reason, CleanupReason::staleDownload);

    EXPECT_EQ(report.reclaimableBytes(CleanupConfidence::high), allocated(sparse));
    // Both names of the manual are candidates, yet its blocks are added once. Adding up the
    // candidates one by one would count them twice.
    EXPECT_EQ(report.reclaimableBytes(CleanupConfidence::low), allocated(sparse) + allocated(manual));
    const QStringList summary = report.summaryText().split(u'\n');
    // The line counts both names as files but gives the size of one, the same rule as in the
    // total.
    EXPECT_TRUE(summary.contains(QStringLiteral("• Downloads not used for a long time: 2 files, %1 — review")
                                     .arg(formatFileBytes(allocated(manual)))))
        << report.summaryText().toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("• Unfinished downloads: 1 file, %1 — safe")
                                     .arg(formatFileBytes(allocated(sparse)))))
        << report.summaryText().toStdString();
}

TEST(OrganizationReport, ModelSummaryAddsTheNoteJunkAndExamples)
{
    OrganizationReport report = emptyReport();
    for (int i = 0; i < 5; ++i) {
        // The sizes rise from 1000 to 5000 bytes, yet the examples expected below are c0 and c1.
        // Examples therefore follow the order of the list, not the size.
        report.candidates.append(candidate(QStringLiteral("/home/u/Desktop/c%1 (1).txt").arg(i), 1000 * (i + 1),
                                           CleanupReason::numberedCopy, CleanupConfidence::low));
    }
    report.candidates.append(candidate("/home/u/Downloads/x.part", 2000, CleanupReason::partialDownload,
                                       CleanupConfidence::high));
    JunkReport junk;
    // Six items are one more than the model summary lists, so j5, the smallest, is left out. The
    // sizes differ by single bytes and all print as 1 MB.
    for (int i = 0; i < 6; ++i)
        junk.items.append(junkItem(QStringLiteral("/home/u/.cache/j%1").arg(i), JunkKind::appCache, 1'000'000 - i,
                                   CleanupConfidence::medium));
    report.junk = junk;

    // The argument limits the examples for each reason separately: numbered copies show 2 of 5 and
    // a line for the 3 others, while the single unfinished download is shown in full and needs no
    // such line.
    const QString text = report.modelSummary(2);
    const QString note = QStringLiteral("NOTE: Nothing was moved or deleted. The user applies changes in the Organizer "
                                        "screen; the assistant cannot move or delete files.\n\n");
    // The offset used further down is the length of the note plus that of the summary, so it means
    // something only if the text really starts with the two.
    ASSERT_TRUE(text.startsWith(note + report.summaryText()));
    const QString expectedTail = QStringLiteral(
        "\n\nLARGEST CACHES AND BACKUPS"
        "\n- j0 — App caches, probably safe, 1 MB"
        "\n- j1 — App caches, probably safe, 1 MB"
        "\n- j2 — App caches, probably safe, 1 MB"
        "\n- j3 — App caches, probably safe, 1 MB"
        "\n- j4 — App caches, probably safe, 1 MB"
        "\n\nFILES THE USER COULD DELETE (tell the user about these)"
        "\n- c0 (1).txt — Numbered copies (“(1)”, “copy”), review, 1 KB: Because."
        "\n- c1 (1).txt — Numbered copies (“(1)”, “copy”), review, 2 KB: Because."
        "\n  …and 3 more numbered copies (“(1)”, “copy”)"
        "\n- x.part — Unfinished downloads, safe, 2 KB: Because.");
    EXPECT_EQ(text.mid(note.size() + report.summaryText().size()).toStdString(), expectedTail.toStdString());

    // No examples at all: only the lines of remaining files.
    const QString none = report.modelSummary(0);
    EXPECT_TRUE(none.endsWith(QStringLiteral("\n\nFILES THE USER COULD DELETE (tell the user about these)"
                                             "\n  …and 5 more numbered copies (“(1)”, “copy”)"
                                             "\n  …and 1 more unfinished downloads")))
        << none.toStdString();
}
