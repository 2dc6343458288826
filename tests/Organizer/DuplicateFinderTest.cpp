/*
 * Checks how identical files are found, from hashing a single file to choosing which copy stays.
 * The tests write real files, describe them with scanned() as a scan would have seen them, and
 * hand that list to the analyzer. What was scanned can therefore differ from what is on disk,
 * which is used for pipes, links and files that change during the work. Results are reduced to
 * pairs of offered and kept path for comparison. The last tests cover progress reports,
 * cancellation and pausing.
 */
#include "Organizer/CleanupAnalyzer.h"

#include "Files/PauseGate.h"
#include "Organizer/AnalyzerFixtures.h"
#include "Store/ToolError.h"
#include "Support/TestEnv.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Hashes the file for its failure alone: gives the kind of error thrown, or no value when hashing
// succeeds. The error's text must be the path itself, which is checked on the way.
std::optional<ToolError::Kind> hashErrorKind(const QString& path)
{
    try {
        CleanupAnalyzer::sha256(path);
    } catch (const ToolError& error) {
        EXPECT_EQ(error.text(), path);
        return error.kind();
    }
    return std::nullopt;
}

// Midnight UTC on the first of January, so that dates do not depend on the machine's time zone.
QDateTime year(int y)
{
    return QDateTime(QDate(y, 1, 1), QTime(0, 0), Qt::UTC);
}

// One expected or found result: the copy offered for cleanup and the copy that stays.
struct DuplicateRow {
    QString path;
    QString keptPath;
};

// Reduces candidates to rows in their given order and checks what every duplicate has in common:
// the reason, high confidence, a detail sentence naming the kept copy, and no related file. The
// tables then only need to list paths.
QList<DuplicateRow> rowsOf(const QList<CleanupCandidate>& candidates)
{
    QList<DuplicateRow> rows;
    for (const CleanupCandidate& candidate : candidates) {
        EXPECT_EQ(candidate.reason, CleanupReason::duplicate);
        EXPECT_EQ(candidate.confidence, CleanupConfidence::high);
        EXPECT_EQ(candidate.detail, QStringLiteral("Identical to %1 (that copy is kept).").arg(*candidate.duplicateOf));
        EXPECT_EQ(candidate.relatedTo, std::nullopt);
        rows.append({candidate.file.path(), candidate.duplicateOf.value_or(QString())});
    }
    return rows;
}

// Lets whole lists of rows be compared with EXPECT_EQ.
bool operator==(const DuplicateRow& a, const DuplicateRow& b)
{
    return a.path == b.path && a.keptPath == b.keptPath;
}

// GoogleTest finds this by the argument's type and uses it to show rows as readable paths in
// failure messages.
void PrintTo(const DuplicateRow& row, std::ostream* out)
{
    *out << row.path.toStdString() << " -> " << row.keptPath.toStdString();
}

} // namespace

TEST(Sha256, HashesWholeFilesAndLeadingBytes)
{
    TestFolder folder;
    const QString abc = folder.write("abc.txt", "abc");
    EXPECT_EQ(CleanupAnalyzer::sha256(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The second argument limits how many leading bytes are hashed, here "ab".
    EXPECT_EQ(CleanupAnalyzer::sha256(abc, 2), "fb8e20fc2e4c3f248c60c39bd652f3c1347298bb977b8b4d5903b85055620603");
    // A limit of 0 means no bytes at all, not the whole file: this is the SHA-256 of empty input.
    EXPECT_EQ(CleanupAnalyzer::sha256(abc, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A limit beyond the end of the file gives the same result as no limit.
    EXPECT_EQ(CleanupAnalyzer::sha256(abc, 1 << 20), CleanupAnalyzer::sha256(abc));

    // More than one read chunk.
    const QString big = folder.write("big.bin", QByteArray(3 * 1024 * 1024 + 7, 'x'));
    QCryptographicHash reference(QCryptographicHash::Sha256);
    reference.addData(QByteArray(3 * 1024 * 1024 + 7, 'x'));
    EXPECT_EQ(CleanupAnalyzer::sha256(big), QString::fromLatin1(reference.result().toHex()));
}

TEST(Sha256, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    TestFolder folder;
    const QString target = folder.write("target.txt", "abc");
    const QString link = folder.file("link.txt");
    // The link leads to a readable regular file, so a refusal can only be about the link itself.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    const QString fifo = folder.file("pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);

    struct Case {
        const char* name;
        QString path;
    };
    const Case cases[] = {
        {"missing", folder.file("missing.txt")},
        {"symbolic link", link},
        {"FIFO (no writer: a blocking open would hang)", fifo},
        {"folder", folder.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every refusal is reported as the same kind, a missing file included, so callers cannot
        // tell these cases apart by kind.
        EXPECT_EQ(hashErrorKind(c.path), ToolError::Kind::permissionDenied);
    }
}

TEST(Sha256, DoesNotMoveTheAccessTime)
{
    TestFolder folder;
    const QString path = folder.write("photo.jpg", "some bytes");
    // An access time older than the change time: a relatime mount would
    // update it on a plain read.
    const timespec times[2] = {{946684800, 0}, {1577836800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    CleanupAnalyzer::sha256(path);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Read back with stat, which does not touch the access time itself.
    EXPECT_EQ(info.st_atim.tv_sec, 946684800);
}

TEST(Sha256, ReadsOthersFilesWhereNoAccessTimeFlagIsRefused)
{
    TestFolder folder;
    const QString path = folder.write("shared/readable.txt", "abc");
    ::chmod(QFile::encodeName(path).constData(), 0644);
    openForOthers(folder.file("shared"));
    // Hashed as the owner first, to have a value that the unprivileged run must reproduce.
    const QString expected = CleanupAnalyzer::sha256(path);
    // Not the owner: the kernel refuses O_NOATIME and the open is retried without it.
    const int status = runAsUnprivileged([&] { return CleanupAnalyzer::sha256(path) == expected ? 0 : 1; });
    EXPECT_EQ(status, 0);
}

TEST(DuplicateFinder, KeepsTheCopyOutsideTemporaryPlacesThenTheOldestThenTheShortestPath)
{
    TestFolder folder;
    const QString home = folder.home();
    const QString downloads = folder.write("home/Downloads/a.pdf", "same contents");
    const QString documents = folder.write("home/Documents/a.pdf", "same contents");
    const QString old = folder.write("home/Documents/old/a.pdf", "same contents");
    const CleanupAnalyzer analyzer(home, fixedNow(), {});

    struct Case {
        const char* name;
        QList<ScannedFile> files;
        QList<DuplicateRow> expected;
    };
    // In the first row the 2023 copy stays, being the oldest outside Downloads. In the second the
    // Downloads copy is the oldest, from 2020, but place counts before age; the other two tie at
    // 2025, so the shorter path stays. Rows without a creation date fall back on the modification
    // date, and with no dates at all only the path length decides. Offered copies are expected in
    // the order of the input.
    const Case cases[] = {
        {"oldest outside temporary places stays",
         {scanned(downloads, 13, {}, year(2024)), scanned(documents, 13, {}, year(2025)),
          scanned(old, 13, {}, year(2023))},
         {{downloads, old}, {documents, old}}},
        {"oldest in Downloads still loses",
         {scanned(downloads, 13, {}, year(2020)), scanned(documents, 13, {}, year(2025)),
          scanned(old, 13, {}, year(2025))},
         {{downloads, documents}, {old, documents}}},
        {"modification date stands in for creation",
         {scanned(documents, 13, year(2025)), scanned(old, 13, year(2022))},
         {{documents, old}}},
        {"no dates: shortest path", {scanned(old, 13), scanned(documents, 13)}, {{old, documents}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsOf(analyzer.findDuplicates(c.files)), c.expected);
    }
}

TEST(DuplicateFinder, ComparesWholeContentsNotSizesOrLeadingBytes)
{
    TestFolder folder;
    // Exactly 64 KiB, so both files share size and leading part, 65536 + 6 = 65542 bytes, and
    // differ in their last byte only.
    const QByteArray head(65536, 'h');
    const QString a = folder.write("home/a.bin", head + "tail-1");
    const QString b = folder.write("home/b.bin", head + "tail-2");
    // Two empty files have equal size and contents, yet they must not show up as duplicates.
    const QString emptyA = folder.write("home/e1.txt", "");
    const QString emptyB = folder.write("home/e2.txt", "");
    const QString small1 = folder.write("home/s1.txt", "xyz");
    const QString small2 = folder.write("home/s/s2.txt", "xyz");
    const QString other = folder.write("home/s3.txt", "xyw");
    const CleanupAnalyzer analyzer(folder.home(), fixedNow(), {});
    const QList<CleanupCandidate> result = analyzer.findDuplicates(
        {scanned(a, 65542), scanned(b, 65542), scanned(emptyA, 0), scanned(emptyB, 0), scanned(small1, 3),
         scanned(small2, 3), scanned(other, 3)});
    // Only the two "xyz" files pair up. The one with the shorter path stays; s3.txt has the same
    // size but another last byte.
    EXPECT_EQ(rowsOf(result), (QList<DuplicateRow>{{small2, small1}}));
}

// Files of one size are first told apart by their first page, then by the
// hash of their first 64 KiB, then by the whole hash: a difference on either
// side of each boundary must part them, and a true copy must still be found.
TEST(DuplicateFinder, FilesDifferingAtAnyByteArePartedAndCopiesStillFound)
{
    TestFolder folder;
    const CleanupAnalyzer analyzer(folder.home(), fixedNow(), {});
    QByteArray contents(70000, Qt::Uninitialized);
    for (qsizetype i = 0; i < contents.size(); ++i)
        contents[i] = char((i * 7919) >> 3);
    for (const qsizetype size : {qsizetype(1), qsizetype(4096), qsizetype(5000), qsizetype(70000)}) {
        // Offsets on both sides of the 4096 and 65536 byte boundaries, plus the last byte. Those
        // past the end are skipped: a file of 5000 bytes is tried at 0, 4095, 4096 and 4999.
        for (const qsizetype at : {qsizetype(0), qsizetype(4095), qsizetype(4096), qsizetype(65535), qsizetype(65536),
                                   size - 1}) {
            if (at >= size)
                continue;
            SCOPED_TRACE(QStringLiteral("%1 bytes, differing at %2").arg(size).arg(at).toStdString());
            const QByteArray original = contents.left(size);
            QByteArray changed = original;
            // XOR with a value other than zero changes the byte whatever it was, so the two files
            // are sure to differ.
            changed[at] = char(changed[at] ^ 0x5a);
            const QString name = QStringLiteral("home/%1-%2").arg(size).arg(at);
            const QString a = folder.write(name + "/a.bin", original);
            const QString b = folder.write(name + "/b.bin", changed);
            const QString copy = folder.write(name + "/copy/a.bin", original);
            EXPECT_EQ(rowsOf(analyzer.findDuplicates({scanned(a, size), scanned(b, size)})), QList<DuplicateRow>{});
            // The differing file comes first in the list, so the pair has to be found among the
            // others and not only against the first entry. The copy lies one folder deeper, so the
            // shorter path of a stays.
            EXPECT_EQ(rowsOf(analyzer.findDuplicates({scanned(b, size), scanned(copy, size), scanned(a, size)})),
                      (QList<DuplicateRow>{{copy, a}}));
        }
    }
}

// More files of one size than are kept open between the stages: those
// opened again are hashed as fully as those kept open.
TEST(DuplicateFinder, SizeGroupsLargerThanTheOpenFilesKeptAreFoundWhole)
{
    TestFolder folder;
    const CleanupAnalyzer analyzer(folder.home(), fixedNow(), {});
    // Three copies of 50 contents make 150 files of one size, which all land in the same size
    // group.
    constexpr int kContents = 50;
    constexpr qsizetype kSize = 70000;
    QList<ScannedFile> files;
    QList<DuplicateRow> expected;
    for (int copy = 0; copy < 3; ++copy) {
        for (int n = 0; n < kContents; ++n) {
            // Every second pair shares its first 64 KiB with the pair before.
            QByteArray bytes(kSize, char('a' + (n / 2) % 26));
            // Contents 2 and 3 both start with byte 1 and are filled with 'b'. They differ only at
            // offsets 69999 and 69998, beyond the first 64 KiB, so only the whole hash parts them.
            bytes[kSize - 1 - n % 2] = char(n);
            bytes[0] = char(n / 2);
            const QString path = folder.write(QStringLiteral("home/c%1/f%2.bin").arg(copy).arg(n), bytes);
            files.append(scanned(path, kSize));
            // Paths are equally long and carry no dates, so the copy in c0 stays and those in c1
            // and c2 are offered.
            if (copy > 0)
                expected.append({path, folder.file(QStringLiteral("home/c0/f%1.bin").arg(n))});
        }
    }
    QList<DuplicateRow> rows = rowsOf(analyzer.findDuplicates(files));
    const auto byPath = [](const DuplicateRow& a, const DuplicateRow& b) { return a.path < b.path; };
    // The order of the groups is not what is tested, so both lists are sorted by the offered path
    // before comparing.
    std::sort(rows.begin(), rows.end(), byPath);
    std::sort(expected.begin(), expected.end(), byPath);
    EXPECT_EQ(rows, expected);
}

TEST(DuplicateFinder, NamesOfOneFileAreNeverDuplicatesNorOffered)
{
    TestFolder folder;
    const QString a = folder.write("home/Documents/a.bin", "linked contents");
    const QString b = folder.file("home/Documents/b.bin");
    // Two names for one file on disk: the finder cannot go by path alone but has to see that both
    // lead to the same file.
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()), 0);
    const QString nearCopy = folder.write("home/c.bin", "linked contents");
    const QString farCopy = folder.write("home/Documents/deeper/c.bin", "linked contents");
    const CleanupAnalyzer analyzer(folder.home(), fixedNow(), {});

    struct Case {
        const char* name;
        QList<ScannedFile> files;
        QList<DuplicateRow> expected;
    };
    // The path lengths decide which file stays. The far copy lies deeper than a.bin, so the linked
    // file stays and the copy is offered. The near copy has the shortest path and stays, and then
    // neither a.bin nor b.bin may be offered.
    const Case cases[] = {
        {"hard links alone", {scanned(a, 15), scanned(b, 15)}, {}},
        {"one file listed twice", {scanned(a, 15), scanned(a, 15)}, {}},
        // The hard-linked file stays; its other name is not offered.
        {"separate copy of a kept hard-linked file", {scanned(a, 15), scanned(b, 15), scanned(farCopy, 15)},
         {{farCopy, a}}},
        // Trashing one name of a linked file frees nothing: only the copy stays.
        {"hard-linked files next to a kept copy", {scanned(a, 15), scanned(b, 15), scanned(nearCopy, 15)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsOf(analyzer.findDuplicates(c.files)), c.expected);
    }
}

// A file that changes between the print of its leading page and its hash
// was not compared as it now is: it is neither offered nor kept, also when
// its bytes come out the same. The change is made by the finder's hook, on
// its hashing thread, right before the file is hashed.
TEST(DuplicateFinder, AFileChangedBetweenItsPrintAndItsHashIsNeitherOfferedNorKept)
{
    // In place, same bytes: only the file's change time tells.
    const auto rewriteInPlace = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    // Another file with the same bytes renamed onto the path.
    const auto replace = [](const QString& path) {
        QFile::copy(path, path + QStringLiteral(".new"));
        ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData()), 0);
    };
    struct Row {
        const char* name;
        qsizetype size;  // above 64 KiB: hashed in two stages
        int count;       // more than 64: some are opened again for each stage
        int changed;     // the index of the file changed
        std::function<void(const QString&)> change;
    };
    // With 3 files all can stay open between the stages. With 70 the changed indexes 68 and 69 lie
    // beyond the first 64, which makes them files that are opened again.
    const Row rows[] = {
        {"small copy rewritten", 1000, 3, 1, rewriteInPlace},
        {"large copy rewritten", 100000, 3, 1, rewriteInPlace},
        {"copy replaced by a file with its bytes", 1000, 3, 1, replace},
        {"the copy that would stay rewritten", 1000, 3, 0, rewriteInPlace},
        {"a copy opened again for its hash rewritten", 1000, 70, 68, rewriteInPlace},
        {"a large copy opened again for its hash replaced", 100000, 70, 69, replace},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestFolder folder;
        CleanupAnalyzer analyzer(folder.home(), fixedNow(), {});
        QByteArray bytes(row.size, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 3);
        QList<ScannedFile> files;
        // Numbers are padded to two digits, f00 to f69, so that all paths have the same length and
        // none wins by being shorter.
        for (int i = 0; i < row.count; ++i)
            files.append(scanned(folder.write(QStringLiteral("home/f%1.bin").arg(i, 2, 10, QLatin1Char('0')), bytes), row.size));
        const QString changed = files[row.changed].path();
        std::mutex lock;
        // Has to be set before the search starts. The lock lets one call at a time run the change,
        // should files be hashed on several threads.
        analyzer.setBeforeHash([&](const QString& path) {
            const std::lock_guard guard(lock);
            if (path == changed)
                row.change(path);
        });

        // The first file stays (equal dates and path lengths), unless it changed.
        const QString kept = files[row.changed == 0 ? 1 : 0].path();
        QList<DuplicateRow> expected;
        for (const ScannedFile& file : files) {
            // The changed file is left out on both sides although its bytes are the same. With 70
            // files, one kept and one changed, 68 rows remain.
            if (file.path() != kept && file.path() != changed)
                expected.append({file.path(), kept});
        }
        QList<DuplicateRow> found = rowsOf(analyzer.findDuplicates(files));
        std::sort(found.begin(), found.end(), [](const DuplicateRow& a, const DuplicateRow& b) { return a.path < b.path; });
        EXPECT_EQ(found, expected);
    }
}

TEST(DuplicateFinder, UnreadableFifoAndLinkedEntriesTakeNoPart)
{
    TestFolder folder;
    const QString a = folder.write("home/a.txt", "0123456789");
    const QString b = folder.write("home/sub/b.txt", "0123456789");
    const QString fifo = folder.file("home/pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString link = folder.file("home/link.txt");
    ASSERT_EQ(::symlink(QFile::encodeName(a).constData(), QFile::encodeName(link).constData()), 0);
    const QString locked = folder.write("home/locked/c.txt", "0123456789");
    ::chmod(QFile::encodeName(locked).constData(), 0600);
    openForOthers(folder.file("home/locked"));
    openForOthers(folder.file("home/sub"));
    ::chmod(QFile::encodeName(a).constData(), 0644);
    ::chmod(QFile::encodeName(b).constData(), 0644);

    // The scan saw ten bytes at every one of these paths.
    const CleanupAnalyzer analyzer(folder.home(), fixedNow(), {});
    // The pipe and the link come first in the list, so they must neither block the search nor
    // become the copy that stays. Of the two real files a.txt has the shorter path.
    EXPECT_EQ(rowsOf(analyzer.findDuplicates({scanned(fifo, 10), scanned(link, 10), scanned(a, 10), scanned(b, 10)})),
              (QList<DuplicateRow>{{b, a}}));

    // The list is built before the rights are dropped, so the file that cannot be read is still
    // listed with its scanned size.
    const QList<ScannedFile> files{scanned(locked, 10), scanned(a, 10), scanned(b, 10)};
    // Without the rights to read one copy the two others still pair up.
    const int status = runAsUnprivileged([&] {
        const QList<CleanupCandidate> result = analyzer.findDuplicates(files);
        // Success is exactly one candidate, b offered with a kept. The result becomes 0 or 1
        // because only a status comes back.
        return result.size() == 1 && result[0].file.path() == b && result[0].duplicateOf == a ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(DuplicateFinder, ReportsCheckedBytesPerSizeGroup)
{
    TestFolder folder;
    const QString a = folder.write("home/a.txt", "12345");
    const QString b = folder.write("home/b.txt", "12345");
    const QString c = folder.write("home/c.txt", "1234567");
    const CleanupAnalyzer analyzer(folder.home(), fixedNow(), {});
    QList<std::pair<qint64, qint64>> reports;
    auto record = [&](qint64 checked, qint64 total) { reports.append({checked, total}); };

    // Only sizes shared by two or more files count towards the total: 5 + 5 = 10, without the
    // single file of 7 bytes. One report comes at the start and one when the group is done.
    analyzer.findDuplicates({scanned(a, 5), scanned(b, 5), scanned(c, 7)}, {}, nullptr, record);
    EXPECT_EQ(reports, (QList<std::pair<qint64, qint64>>{{0, 10}, {10, 10}}));

    reports.clear();
    analyzer.findDuplicates({scanned(a, 5), scanned(c, 7)}, {}, nullptr, record);
    // With no shared size there is nothing to compare, but one report of 0 out of 0 is still made.
    EXPECT_EQ(reports, (QList<std::pair<qint64, qint64>>{{0, 0}}));
}

TEST(DuplicateFinder, CancellationBeforeTheWorkOrAtTheLastGroupFails)
{
    TestFolder folder;
    const QString a = folder.write("home/a.txt", "12345");
    const QString b = folder.write("home/b.txt", "12345");
    const CleanupAnalyzer analyzer(folder.home(), fixedNow(), {});
    const QList<ScannedFile> files{scanned(a, 5), scanned(b, 5)};

    std::stop_source early;
    // The stop is requested before the call. The gate is open, so the error cannot come from
    // waiting there.
    early.request_stop();
    PauseGate gate;
    EXPECT_THROW(analyzer.findDuplicates(files, early.get_token(), &gate), ToolError);

    // Asked for once the last group is done: no finished result either.
    std::stop_source late;
    bool lastGroupDone = false;
    EXPECT_THROW(analyzer.findDuplicates(files, late.get_token(), nullptr,
                                         [&](qint64 checked, qint64 total) {
                                             // Without the check for a total above 0, a report of
                                             // 0 out of 0 would also count as finished.
                                             if (total > 0 && checked == total) {
                                                 lastGroupDone = true;
                                                 late.request_stop();
                                             }
                                         }),
                 ToolError);
    // Shows that the search reached its final report, so the error came from the stop requested
    // there and not from an earlier failure.
    EXPECT_TRUE(lastGroupDone);
}

TEST(DuplicateFinder, WaitsAtThePauseGateAndLeavesItWhenCancelled)
{
    TestFolder folder;
    QList<ScannedFile> files;
    for (int i = 0; i < 8; ++i) {
        // Four size groups of two identical files each.
        const QByteArray bytes(10 + i / 2, char('a' + i / 2));
        files.append(scanned(folder.write(QStringLiteral("home/f%1.txt").arg(i), bytes), bytes.size()));
    }
    const CleanupAnalyzer analyzer(folder.home(), fixedNow(), {});
    PauseGate gate;
    // Closed before the thread starts, so that no group can slip through first.
    gate.pause();
    std::stop_source source;
    // Guards the reports, which the worker adds to while the test reads them.
    std::mutex mutex;
    QList<std::pair<qint64, qint64>> reports;
    std::optional<ToolError::Kind> failure;
    std::thread worker([&] {
        try {
            analyzer.findDuplicates(files, source.get_token(), &gate, [&](qint64 checked, qint64 total) {
                std::lock_guard lock(mutex);
                reports.append({checked, total});
            });
        } catch (const ToolError& error) {
            // Caught inside the thread, since an exception leaving a thread's function ends the
            // program. It is read only after join(), so it needs no lock.
            failure = error.kind();
        }
    });
    // Gives the worker time to make its first report and arrive at the gate.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard lock(mutex);
        // The sizes are 10, 11, 12 and 13 bytes, two files each, which makes 92. The opening
        // report is made even while paused, but no group may finish.
        EXPECT_EQ(reports, (QList<std::pair<qint64, qint64>>{{0, 92}}));
    }
    // The gate is still paused, so the stop request alone has to wake the worker; otherwise join()
    // would wait forever.
    source.request_stop();
    worker.join();
    EXPECT_EQ(failure, ToolError::Kind::cancelled);
}
