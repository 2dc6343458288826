/*
 * Checks what the organizer's executor does when files, cleanup candidates or junk items found
 * earlier are to be moved to the Trash: an item still as recorded goes, others are skipped with a
 * reason or fail. The tests build real files in a temporary home, give them a fixed modification
 * time, hand matching scan records to the executor, and then compare the outcomes, in input order,
 * with what is left on disk and in the Trash. Two hooks of the executor let a test step in at an
 * exact moment: after hashing, and before a change. The last test builds its own scanner and
 * executor, because it needs its own protected paths.
 */
#include "ExecutorFixture.h"

#include "Files/ScannedFile.h"
#include "Organizer/CleanupCandidate.h"
#include "Organizer/JunkItem.h"
#include "Organizer/JunkLocations.h"
#include "Organizer/JunkScanner.h"
#include "Platform/SystemTrash.h"
#include "Store/DirectoryAuthorizer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stop_token>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// A fixed moment in the past, so a file just written by a test carries a different date from its
// scan record until setModified() puts it back to this value.
constexpr time_t kScanTime = 1'700'000'000;

// Sets the access and modification times of a path. A symbolic link gets the times itself and its
// target keeps its own, because of AT_SYMLINK_NOFOLLOW.
void setModified(const QString& path, time_t seconds, long nanoseconds = 0)
{
    // utimensat() reads the access time from the first element and the modification time from the
    // second.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// The file as a scan at kScanTime (plus `offsetMs`) saw it.
ScannedFile scanned(const QString& path, std::optional<qint64> offsetMs = 0)
{
    // Stays empty when the caller passes std::nullopt, which stands for a scan that recorded no
    // date.
    std::optional<QDateTime> modified;
    // The cast makes the multiplication run in 64 bits, whatever the width of time_t. An offset of
    // 1000 gives 1'700'000'001'000 ms, one second after kScanTime.
    if (offsetMs)
        modified = QDateTime::fromMSecsSinceEpoch(qint64(kScanTime) * 1000 + *offsetMs, Qt::UTC);
    return ScannedFile(path, 1, FileCategory::other, std::nullopt, modified, QFileInfo(path).path(), QFileInfo(path).path(), false);
}

// Builds a candidate whose scan date is exactly kScanTime, so an existing file must first go
// through setModified() or it counts as changed. Without a keeper the file is offered for a reason
// other than duplication; `related` names a file it merely resembles.
CleanupCandidate candidate(const QString& path, std::optional<QString> keeper, std::optional<QString> related = {})
{
    CleanupCandidate out;
    out.file = scanned(path);
    out.duplicateOf = std::move(keeper);
    out.relatedTo = std::move(related);
    return out;
}

// Names now in the test home's Trash.
QStringList trashed(const ExecutorFixture& fixture)
{
    // Hidden names are included so that no trashed entry is missed. A Trash folder that does not
    // exist yet gives an empty list, so this also works when nothing was moved.
    return QDir(fixture.home() + QStringLiteral("/.local/share/Trash/files")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// The limit is inclusive and works in both directions: a difference of exactly 1000 ms still lets
// the file go, while 2000 ms keeps it. A record without a date cannot show a change, so that file
// goes too.
TEST(OrganizerExecutorTrashTest, AFileChangedMoreThanASecondSinceTheScanStays)
{
    struct Row {
        const char* name;
        // Shifts the date in the scan record, not the one on disk, which is kScanTime in each row.
        // With -2000 the scan saw an older date than the file has now.
        std::optional<qint64> scanOffsetMs;
        bool goes;
    };
    const Row rows[] = {
        {"unchanged", 0, true},
        {"exactly one second", 1000, true},
        {"one second earlier", -1000, true},
        {"two seconds later", -2000, false},
        {"two seconds earlier", 2000, false},
        {"no date from the scan", std::nullopt, true},
    };
    ExecutorFixture fixture;
    QList<ScannedFile> files;
    for (const Row& row : rows) {
        const QString path = fixture.write(QString::fromLatin1(row.name) + QStringLiteral(".txt"), "x");
        setModified(path, kScanTime);
        files.append(scanned(path, row.scanOffsetMs));
    }

    const QList<OrganizerItemOutcome> outcomes = fixture.executor.moveFilesToTrash(files);

    // Stops here on a wrong count, because the loop below uses one index for rows, files and
    // outcomes.
    ASSERT_EQ(outcomes.size(), files.size());
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(outcomes[i], rows[i].goes ? done(files[i].path()) : skipped(files[i].path(), "file changed since the analysis"));
        EXPECT_EQ(exists(files[i].path()), !rows[i].goes);
    }
    // Four rows have `goes` set: the unchanged file, the two that are one second off and the one
    // without a date.
    EXPECT_EQ(trashed(fixture).size(), 4);
    EXPECT_EQ(fixture.messages(LogLevel::info), QStringList{QStringLiteral("Moved 4 of 6 file(s) to the Trash")});
}

// A duplicate may go only if another independent file with the same bytes remains. Equal content
// alone is not enough: a hard or symbolic link to the duplicate reads the same but is no second
// copy.
TEST(OrganizerExecutorTrashTest, ADuplicateGoesOnlyWhileItsKeptCopyStandsUnchangedAsAnotherFile)
{
    struct Row {
        const char* name;
        // Prepares the kept copy on disk and returns its path. It takes the duplicate's path
        // because the link rows have to point at that file.
        std::function<QString(const ExecutorFixture&, const QString& duplicate)> keeper;
        bool goes;
    };
    const Row rows[] = {
        {"identical kept copy", [](const ExecutorFixture& f, const QString&) { return f.write(QStringLiteral("keep/a.jpg"), "same"); }, true},
        {"edited kept copy", [](const ExecutorFixture& f, const QString&) { return f.write(QStringLiteral("keep/a.jpg"), "edited"); }, false},
        {"deleted kept copy", [](const ExecutorFixture& f, const QString&) { return f.path(QStringLiteral("keep/a.jpg")); }, false},
        {"kept copy is the same file by a hard link",
         [](const ExecutorFixture& f, const QString& duplicate) {
             // Both names lead to one inode, so a comparison of bytes would succeed; only the
             // identity of the file tells them apart from two real copies.
             const QString keeper = f.path(QStringLiteral("hardlink.jpg"));
             ::link(QFile::encodeName(duplicate).constData(), QFile::encodeName(keeper).constData());
             return keeper;
         },
         false},
        {"kept copy is a link to the duplicate",
         [](const ExecutorFixture& f, const QString& duplicate) {
             // Reading through this link gives the duplicate's own bytes. Once the duplicate was
             // in the Trash, the link would dangle and no copy would be left in place.
             const QString keeper = f.path(QStringLiteral("symlink.jpg"));
             ::symlink(QFile::encodeName(duplicate).constData(), QFile::encodeName(keeper).constData());
             return keeper;
         },
         false},
        {"kept copy replaced by a FIFO",
         [](const ExecutorFixture& f, const QString&) {
             // Opening a FIFO for reading normally blocks until a writer appears, and none ever
             // does here. An executor that opened it that way would hang this test instead of
             // failing it.
             const QString keeper = f.path(QStringLiteral("pipe.jpg"));
             ::mkfifo(QFile::encodeName(keeper).constData(), 0600);
             return keeper;
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row, since the rows reuse the same file names and must not see
        // what an earlier row left behind.
        ExecutorFixture fixture;
        const QString duplicate = fixture.write(QStringLiteral("copy/a.jpg"), "same");
        setModified(duplicate, kScanTime);
        // Runs after the duplicate exists, as the link rows need it. The kept copy keeps its fresh
        // date and still counts as identical in the first row, so it is judged by content and not
        // by date.
        const QString keeper = row.keeper(fixture, duplicate);

        const QList<OrganizerItemOutcome> outcomes = fixture.executor.moveToTrash({candidate(duplicate, keeper)});

        EXPECT_EQ(outcomes, QList<OrganizerItemOutcome>{row.goes ? done(duplicate)
                                                                : skipped(duplicate, "the kept copy is missing or no longer identical")});
        EXPECT_EQ(exists(duplicate), !row.goes);
    }
}

// The disk changes while the re-check of a duplicate reads it and its kept
// copy (seconds for a video): the change is made by the executor's hook,
// after both were hashed and before they are looked at again. Whatever
// changed, nothing goes and every file keeps its bytes.
// Select all and move to the Trash, where a kept copy is offered for
// another reason too: the duplicates go, and their kept copy stays as the
// last copy of its content outside the Trash, whatever the order of the list.
// A kept copy whose duplicates all stayed goes on its own merits.
TEST(OrganizerExecutorTrashTest, OneActionLeavesEveryContentACopyOutsideTheTrash)
{
    // Three groups and a single file: `cv` has two identical copies, `invoice` has one, `report`
    // has a copy that was edited, and `stale` has no duplicate at all.
    ExecutorFixture fixture;
    const QString cv = fixture.write(QStringLiteral("Downloads/CV.pdf"), "curriculum");
    const QString cvCopy = fixture.write(QStringLiteral("Documents/CV.pdf"), "curriculum");
    const QString cvOld = fixture.write(QStringLiteral("Old/CV (1).pdf"), "curriculum");
    const QString invoice = fixture.write(QStringLiteral("Downloads/invoice.pdf"), "invoice 42");
    const QString invoiceCopy = fixture.write(QStringLiteral("Mail/invoice.pdf"), "invoice 42");
    const QString report = fixture.write(QStringLiteral("Downloads/report.pdf"), "report");
    const QString reportCopy = fixture.write(QStringLiteral("Documents/report.pdf"), "report, edited");
    const QString stale = fixture.write(QStringLiteral("Downloads/notes.txt"), "notes");
    // Gives each file the date that candidate() records, so the check for changes since the scan
    // does not decide any outcome here.
    for (const QString& path : {cv, cvCopy, cvOld, invoice, invoiceCopy, report, reportCopy, stale})
        setModified(path, kScanTime);

    // Kept copies come both before and after their duplicates: `cv` and `invoice` are listed ahead
    // of theirs, `report` behind. The fate of `cv` therefore depends on entries further down the
    // list.
    const QList<OrganizerItemOutcome> outcomes = fixture.executor.moveToTrash(
        {candidate(cv, std::nullopt), candidate(cvCopy, cv), candidate(invoice, std::nullopt), candidate(stale, std::nullopt),
         candidate(cvOld, cv), candidate(reportCopy, report), candidate(report, std::nullopt),
         candidate(invoiceCopy, invoice)});

    // Expected outcome for a kept copy that stays. `copy` is the duplicate that went, and the
    // message shows it with the home folder shortened to a tilde.
    const auto lastCopy = [](const QString& path, const QString& copy) {
        return OrganizerItemOutcome{path, OrganizerItemStatus::skipped(QStringLiteral("kept: it is the last copy of %1")
                                                                           .arg(DirectoryAuthorizer::abbreviateTilde(copy)))};
    };
    // Outcomes follow the order of the input, not the order in which files were handled. `cv`
    // names `cvCopy`, the first of its two duplicates in the list. `reportCopy` differs from
    // `report` and stays, so nothing holds `report` back and it goes.
    EXPECT_EQ(outcomes, (QList<OrganizerItemOutcome>{
                            lastCopy(cv, cvCopy), done(cvCopy), lastCopy(invoice, invoiceCopy), done(stale), done(cvOld),
                            skipped(reportCopy, "the kept copy is missing or no longer identical"), done(report),
                            done(invoiceCopy)}));
    for (const QString& path : {cv, invoice, reportCopy})
        EXPECT_TRUE(exists(path)) << path.toStdString();
    for (const QString& path : {cvCopy, cvOld, invoiceCopy, report, stale})
        EXPECT_FALSE(exists(path)) << path.toStdString();
    EXPECT_EQ(trashed(fixture).size(), 5);
}

// Covers the moment between hashing and moving, when hashes already taken no longer describe what
// is on disk. The replacement texts are four bytes long like "same", so a comparison of sizes
// could not notice them.
TEST(OrganizerExecutorTrashTest, ADuplicateChangedWhileItIsReCheckedStays)
{
    // Writes over the start of the file without truncating or replacing it, so the inode and, with
    // four bytes for four, the size stay the same while the content changes.
    const auto rewriteInPlace = [](const QString& path, const QByteArray& bytes) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        // ASSERT_GE returns from this lambda only; the test itself goes on, with the failure
        // recorded.
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
        ::close(fd);
    };
    // Puts a different file at the path in one step: the name stays but the inode behind it is
    // new. This is the counterpart of rewriteInPlace(), which keeps the inode.
    const auto renameOnto = [](const ExecutorFixture& f, const QString& path, const QByteArray& bytes) {
        const QString other = f.write(QStringLiteral("other.jpg"), bytes);
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    };
    struct Row {
        const char* name;
        std::function<void(const ExecutorFixture&, const QString& duplicate, const QString& keeper)> change;
        const char* reason; // none: the duplicate goes
        // Read only in rows with a reason; where the duplicate goes there is nothing left to read.
        QByteArray duplicateAfter;
        // Checked in each row. "<missing>" is the text expected from contents() for a file that
        // has been removed.
        QByteArray keeperAfter;
    };
    const Row rows[] = {
        {"nothing changes", [](const ExecutorFixture&, const QString&, const QString&) {}, nullptr, {}, "same"},
        {"another file renamed onto the copy's path",
         [&](const ExecutorFixture& f, const QString& duplicate, const QString&) { renameOnto(f, duplicate, "mine"); },
         "file changed since the analysis", "mine", "same"},
        {"the copy rewritten",
         [&](const ExecutorFixture&, const QString& duplicate, const QString&) { rewriteInPlace(duplicate, "edit"); },
         "file changed since the analysis", "edit", "same"},
        {"the kept copy replaced",
         [&](const ExecutorFixture& f, const QString&, const QString& keeper) { renameOnto(f, keeper, "else"); },
         "the kept copy is missing or no longer identical", "same", "else"},
        {"the kept copy rewritten",
         [&](const ExecutorFixture&, const QString&, const QString& keeper) { rewriteInPlace(keeper, "edit"); },
         "the kept copy is missing or no longer identical", "same", "edit"},
        {"the kept copy removed",
         [](const ExecutorFixture&, const QString&, const QString& keeper) { QFile::remove(keeper); },
         "the kept copy is missing or no longer identical", "same", "<missing>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExecutorFixture fixture;
        const QString duplicate = fixture.write(QStringLiteral("copy/a.jpg"), "same");
        setModified(duplicate, kScanTime);
        const QString keeper = fixture.write(QStringLiteral("keep/a.jpg"), "same");
        // Counting the calls proves that the hook ran. Without it, a row could pass although its
        // change was never made.
        int calls = 0;
        fixture.executor.setAfterHashing([&](const QString& path, const QString& kept) {
            ++calls;
            // The hook receives the duplicate first and its kept copy second.
            EXPECT_EQ(path, duplicate);
            EXPECT_EQ(kept, keeper);
            row.change(fixture, duplicate, keeper);
        });

        const QList<OrganizerItemOutcome> outcomes = fixture.executor.moveToTrash({candidate(duplicate, keeper)});

        EXPECT_EQ(calls, 1);
        EXPECT_EQ(outcomes, QList<OrganizerItemOutcome>{row.reason ? skipped(duplicate, row.reason) : done(duplicate)});
        EXPECT_EQ(exists(duplicate), row.reason != nullptr);
        if (row.reason) {
            EXPECT_EQ(contents(duplicate), row.duplicateAfter);
            // The Trash must be empty as well: a file moved there and then put back would not be
            // enough if it left an entry behind.
            EXPECT_EQ(trashed(fixture), QStringList());
        } else {
            EXPECT_EQ(trashed(fixture), QStringList{QStringLiteral("a.jpg")});
        }
        EXPECT_EQ(contents(keeper), row.keeperAfter);
    }
}

// One list gathers the remaining grounds for leaving a file alone, so it also shows that one
// refused file does not stop those after it. Most end as a skip, but the file outside the
// permitted folders is reported as failed.
TEST(OrganizerExecutorTrashTest, EveryOtherReCheckSkipsOrFailsItsFile)
{
    ExecutorFixture fixture({QStringLiteral("home/Library/Mine")});
    const QString similar = fixture.write(QStringLiteral("IMG_2.jpg"), "b");
    // The folder is created first so that its path can be resolved, and the file is written into
    // it on the next line.
    const QString library = canonical(fixture.folder.mkdir(QStringLiteral("home/Library/Mine"))) + QStringLiteral("/old.zip");
    fixture.folder.write(QStringLiteral("home/Library/Mine/old.zip"), "z");
    const QString other = fixture.write(QStringLiteral("other.txt"), "keep me");
    const QString swapped = fixture.path(QStringLiteral("swapped.txt"));
    // `swapped` is a link to `other`. The checks at the end make sure that both the link and its
    // target are still there.
    ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(swapped).constData()), 0);
    // Written through the underlying folder and not through fixture.write(), which places it
    // beside the home. The refusal text expected for it comes from the fixture.
    const QString outside = fixture.folder.write(QStringLiteral("outside.txt"), "o");
    for (const QString& path : {similar, library, other, outside})
        setModified(path, kScanTime);

    const QList<OrganizerItemOutcome> outcomes = fixture.executor.moveToTrash(
        {candidate(similar, std::nullopt, fixture.path(QStringLiteral("IMG_1.jpg"))), candidate(library, std::nullopt),
         candidate(swapped, std::nullopt), candidate(fixture.path(QStringLiteral("gone.txt")), std::nullopt),
         candidate(outside, std::nullopt)});

    EXPECT_EQ(outcomes, (QList<OrganizerItemOutcome>{
                            skipped(similar, "the file it resembles no longer exists"),
                            skipped(library, "protected location"),
                            skipped(other, "file changed since the analysis"),
                            skipped(fixture.path(QStringLiteral("gone.txt")), "file no longer exists"),
                            {outside, OrganizerItemStatus::failed(fixture.refusal(outside))},
                        }));
    for (const QString& path : {similar, library, other, swapped, outside})
        EXPECT_TRUE(exists(path)) << path.toStdString();
    EXPECT_EQ(trashed(fixture), QStringList());
}

// Cancelling does not cut the list of outcomes short: files not yet reached still get an entry
// each.
TEST(OrganizerExecutorTrashTest, CancellingTurnsEveryRemainingFileIntoASkip)
{
    ExecutorFixture fixture;
    std::stop_source stop;
    // Requests the stop just before the first file is changed. That file still goes, so a move
    // already under way is completed and the request takes effect from the next file on.
    fixture.executor.setBeforeChange([&](const QString&, const QString&) { stop.request_stop(); });
    QList<ScannedFile> files;
    // These files keep the date of their creation, so the records carry none; a date of kScanTime
    // would have them skipped as changed.
    for (const char* name : {"1.txt", "2.txt", "3.txt"})
        files.append(scanned(fixture.write(QString::fromLatin1(name), "x"), std::nullopt));

    const QList<OrganizerItemOutcome> outcomes = fixture.executor.moveFilesToTrash(files, stop.get_token());

    EXPECT_EQ(outcomes, (QList<OrganizerItemOutcome>{done(files[0].path()), skipped(files[1].path(), "cancelled"),
                                                     skipped(files[2].path(), "cancelled")}));
    EXPECT_TRUE(exists(files[1].path()));
}

// Two kinds of location follow opposite rules. In a container such as Caches the entries may go
// but not the folder itself; a single location such as DerivedData goes as a whole, but not a part
// of it.
TEST(OrganizerExecutorTrashTest, JunkGoesOnlyFromInsideTheJunkScannersOwnLocations)
{
    ExecutorFixture fixture;
    const QString home = canonical(fixture.home());
    // The macOS locations are passed explicitly, so the paths below are the known ones whatever
    // platform the test runs on.
    const JunkScanner scanner(home, JunkScanner::defaultMinimumBytes, std::nullopt, JunkLocations::macOS());
    const QString caches = home + QStringLiteral("/Library/Caches");
    const QString derived = home + QStringLiteral("/Library/Developer/Xcode/DerivedData");
    fixture.folder.write(QStringLiteral("home/Library/Caches/com.example.app/data.bin"), "c");
    fixture.folder.write(QStringLiteral("home/Library/Caches/com.example.other/deep/x.bin"), "d");
    fixture.folder.write(QStringLiteral("home/Library/Developer/Xcode/DerivedData/Project-abc/Build/x.o"), "o");
    fixture.folder.write(QStringLiteral("home/Library/Preferences/com.example.app.plist"), "p");
    const QString documents = fixture.folder.write(QStringLiteral("home/Documents/thesis.tex"), "t");
    // The link lies inside Caches but leads to a document. Judged by its own path it would be
    // accepted; judged by where it leads it is not.
    const QString sneaky = caches + QStringLiteral("/com.example.link");
    ASSERT_EQ(::symlink(QFile::encodeName(documents).constData(), QFile::encodeName(sneaky).constData()), 0);

    struct Row {
        const char* name;
        QString path;
        const char* skipReason; // none: moved to the Trash
    };
    // The path with ".." begins with the Caches folder as text, yet resolves to
    // Library/Preferences. A plain prefix comparison would let it through.
    const Row rows[] = {
        {"an entry of a container", caches + QStringLiteral("/com.example.app"), nullptr},
        {"something deeper in a container", caches + QStringLiteral("/com.example.other/deep"), nullptr},
        {"a single location itself", derived, nullptr},
        {"the container itself", caches, "not a known cache, log or backup location"},
        {"an entry inside a single location", derived + QStringLiteral("/Project-abc"), "not a known cache, log or backup location"},
        {"climbing out with ..", caches + QStringLiteral("/../Preferences/com.example.app.plist"),
         "not a known cache, log or backup location"},
        {"a link leading elsewhere", sneaky, "not a known cache, log or backup location"},
        {"gone since the scan", caches + QStringLiteral("/com.example.gone"), "no longer exists"},
    };
    QList<JunkItem> items;
    // Apart from the path the items are identical, so the path alone accounts for the different
    // outcomes.
    for (const Row& row : rows)
        items.append(JunkItem{row.path, JunkKind::appCache, QString(), 0, CleanupConfidence::high, QString(), std::nullopt});

    const QList<OrganizerItemOutcome> outcomes = fixture.executor.moveJunkToTrash(items, scanner);

    ASSERT_EQ(outcomes.size(), items.size());
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(outcomes[i], rows[i].skipReason ? skipped(rows[i].path, rows[i].skipReason) : done(rows[i].path));
    }
    EXPECT_FALSE(exists(caches + QStringLiteral("/com.example.app")));
    EXPECT_FALSE(exists(derived));
    // The targets of the two escaping paths must be untouched: the preferences file reached
    // through ".." and, below, the document behind the link.
    EXPECT_TRUE(exists(home + QStringLiteral("/Library/Preferences/com.example.app.plist")));
    EXPECT_EQ(contents(documents), QByteArray("t"));
    // The three are the app's cache folder, the deeper folder and DerivedData; the missing entry
    // counts among the eight.
    EXPECT_EQ(fixture.messages(LogLevel::info), QStringList{QStringLiteral("Moved 3 of 8 cache/log/backup item(s) to the Trash")});
}

// udisks mounts drives below /run/media/<user>; the rest of /run stays
// closed. The test's own tree stands for /run, injected as the protected path
// and its volume folder.
TEST(OrganizerExecutorTrashTest, ADriveWhereUdisksMountsItIsScannedAndCleaned)
{
    TestFolder folder;
    const QString run = canonical(folder.mkdir(QStringLiteral("run")));
    // The drive and the user's runtime folder both lie below the protected `run`, but only the
    // drive lies below run/media.
    const QString drive = canonical(folder.mkdir(QStringLiteral("run/media/ann/USB")));
    const QString userRuntime = canonical(folder.mkdir(QStringLiteral("run/user/1000")));
    folder.write(QStringLiteral("run/media/ann/USB/old.zip"), "x");
    folder.write(QStringLiteral("run/user/1000/socket.txt"), "x");
    const QStringList protectedPaths = FileScanner::defaultProtectedPaths(folder.home()) << run;
    // The last argument opens run/media as an exception inside the protected `run`, so the more
    // specific folder wins over its protected parent.
    const FileScanner scanner(folder.home(), protectedPaths, {}, QStringList{run + QStringLiteral("/media")});
    EXPECT_EQ(scanner.openedPaths(), QStringList{run + QStringLiteral("/media")});

    // Both folders are asked for, and only the drive yields a file. The other is listed as skipped
    // because it is protected, so it does not vanish silently from the result.
    const ScanResult scan = scanner.scan({drive, userRuntime});
    ASSERT_EQ(scan.files.size(), 1);
    EXPECT_EQ(scan.files[0].path(), drive + QStringLiteral("/old.zip"));
    EXPECT_EQ(scan.protectedSkipped, QStringList{userRuntime});

    DiagnosticsLog log(DiagnosticsLog::minimumCapacity * 10, LogLevel::debug, false);
    // Both folders are authorized here, so the refusal of socket.txt below can only come from the
    // protected paths the executor takes from the scanner.
    OrganizerExecutor executor(DirectoryAuthorizer({drive, userRuntime}), scanner,
                               OrganizerExecutor::defaultJournalPath(), std::make_shared<SystemTrash>(), log);
    const QList<OrganizerItemOutcome> outcomes =
        executor.moveFilesToTrash({scan.files[0], scanned(userRuntime + QStringLiteral("/socket.txt"), std::nullopt)});
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0], done(drive + QStringLiteral("/old.zip")));
    EXPECT_EQ(outcomes[1], skipped(userRuntime + QStringLiteral("/socket.txt"), "protected location"));
    EXPECT_FALSE(exists(drive + QStringLiteral("/old.zip")));
    EXPECT_TRUE(exists(userRuntime + QStringLiteral("/socket.txt")));

    // With no volume folder opened the whole tree stays protected.
    const FileScanner closed(folder.home(), protectedPaths, {}, QStringList{});
    EXPECT_TRUE(closed.openedPaths().isEmpty());
    EXPECT_EQ(closed.scan({drive}).protectedSkipped, QStringList{drive});
}
