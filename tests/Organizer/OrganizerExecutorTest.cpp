/*
 * Runs sorts and undos through an OrganizerExecutor on real files and checks the outcomes, the
 * disk and the undo journal together. A sort gives one outcome per move in the order given and,
 * when something moved, a batch of entries and created folders, which it also writes to the
 * journal. An undo takes such a batch, works through it from the last entry to the first and
 * reports in that order. Cases cover refused moves, cancelling, partial undos, a hand-made batch,
 * a second file system and two executors on one journal.
 */
#include "ExecutorFixture.h"
#include "Support/SharedMemoryFolder.h"
#include "Support/SystemHome.h"

#include "Files/PlannedMove.h"
#include "Organizer/OrganizerExecutor.h"
#include "Organizer/UndoJournal.h"
#include "Platform/SystemTrash.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <stop_token>
#include <thread>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

TEST(OrganizerExecutorTest, AppliedMovesAreJournaledWithTheFoldersTheyCreated)
{
    ExecutorFixture fixture;
    const QString a = fixture.write(QStringLiteral("a.jpg"), "a");
    const QString b = fixture.write(QStringLiteral("b.jpg"), "b");
    const QString images = fixture.path(QStringLiteral("Images"));
    const QString year = fixture.path(QStringLiteral("Images/2024"));

    const auto result = fixture.executor.applyMoves(
        {plannedMove(a, year + QStringLiteral("/a.jpg")), plannedMove(b, year + QStringLiteral("/b.jpg"))});

    EXPECT_EQ(result.outcomes, (QList<OrganizerItemOutcome>{done(a), done(b)}));
    ASSERT_TRUE(result.batch);
    EXPECT_EQ(result.batch->entries, (QList<MoveBatch::Entry>{{a, year + QStringLiteral("/a.jpg")},
                                                              {b, year + QStringLiteral("/b.jpg")}}));
    // Outermost folder first, and each listed once although both moves went through it; Images and
    // Images/2024 did not exist before.
    EXPECT_EQ(result.batch->createdFolders, (QStringList{images, year}));
    EXPECT_EQ(contents(year + QStringLiteral("/b.jpg")), QByteArray("b"));
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(fixture.executor.lastBatch(), result.batch);
    EXPECT_EQ(fixture.messages(LogLevel::info), QStringList{QStringLiteral("Moved 2 file(s); 0 not moved")});
}

TEST(OrganizerExecutorTest, EveryReCheckSkipsOrFailsItsMoveAndTouchesNothing)
{
    ExecutorFixture fixture({}, QStringList{QStringLiteral("/never")});
    // Source of five rows below. That works because none of them may move it: if one did, the
    // later ones would report that the file no longer exists.
    const QString kept = fixture.write(QStringLiteral("kept.txt"), "kept");
    const QString taken = fixture.write(QStringLiteral("Docs/kept.txt"), "other");
    const QString target = fixture.write(QStringLiteral("target.txt"), "target");
    const QString linked = fixture.path(QStringLiteral("linked.txt"));
    // The link leads to an ordinary file inside the root, so a check that followed links would
    // accept it as a source.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linked).constData()), 0);
    const QString outside = fixture.folder.write(QStringLiteral("outside.txt"), "o");
    const QString free = fixture.path(QStringLiteral("Free/x.txt"));
    // Links where a file should land: one to a free name, one out of the authorised folders.
    const QString linkToFree = fixture.path(QStringLiteral("to-free.txt"));
    // The target name does not exist, so a check that followed the link would find nothing and
    // take the destination for free.
    ASSERT_EQ(::symlink(QFile::encodeName(fixture.path(QStringLiteral("free-target.txt"))).constData(),
                        QFile::encodeName(linkToFree).constData()), 0);
    const QString linkOut = fixture.path(QStringLiteral("to-outside.txt"));
    ASSERT_EQ(::symlink(QFile::encodeName(fixture.folder.file(QStringLiteral("new.txt"))).constData(),
                        QFile::encodeName(linkOut).constData()), 0);

    struct Row {
        const char* name;
        PlannedMove move;
        OrganizerItemStatus status;
    };
    // The moves go through one call in this order. A path outside the authorised folders fails,
    // the other cases are skipped; a link pointing outside is reported as a taken name, not as a
    // refusal, because the link itself stands inside the root.
    const Row rows[] = {
        {"destination taken", plannedMove(kept, taken),
         OrganizerItemStatus::skipped(QStringLiteral("a file already exists at the destination"))},
        {"onto its own source", plannedMove(kept, kept),
         OrganizerItemStatus::skipped(QStringLiteral("a file already exists at the destination"))},
        {"source gone", plannedMove(fixture.path(QStringLiteral("gone.txt")), free),
         OrganizerItemStatus::skipped(QStringLiteral("file no longer exists"))},
        {"source replaced by a link", plannedMove(linked, free),
         OrganizerItemStatus::skipped(QStringLiteral("file no longer exists"))},
        {"source outside the authorised folders", plannedMove(outside, free),
         OrganizerItemStatus::failed(fixture.refusal(outside))},
        {"destination outside the authorised folders", plannedMove(kept, fixture.folder.file(QStringLiteral("x.txt"))),
         OrganizerItemStatus::failed(fixture.refusal(fixture.folder.file(QStringLiteral("x.txt"))))},
        {"destination a link to a free name", plannedMove(kept, linkToFree),
         OrganizerItemStatus::skipped(QStringLiteral("a file already exists at the destination"))},
        {"destination a link out of the authorised folders", plannedMove(kept, linkOut),
         OrganizerItemStatus::skipped(QStringLiteral("a file already exists at the destination"))},
    };
    QList<PlannedMove> moves;
    for (const Row& row : rows)
        moves.append(row.move);

    const auto result = fixture.executor.applyMoves(moves);

    ASSERT_EQ(result.outcomes.size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < result.outcomes.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(result.outcomes[i], (OrganizerItemOutcome{rows[i].move.source, rows[i].status}));
    }
    EXPECT_FALSE(result.batch);
    EXPECT_EQ(contents(kept), QByteArray("kept"));
    EXPECT_EQ(contents(taken), QByteArray("other"));
    EXPECT_EQ(contents(target), QByteArray("target"));
    EXPECT_FALSE(exists(free));
    // Writing through one of the links would have created its target, here or outside the root.
    EXPECT_FALSE(exists(fixture.path(QStringLiteral("free-target.txt"))));
    EXPECT_FALSE(exists(fixture.folder.file(QStringLiteral("new.txt"))));
    EXPECT_TRUE(QFileInfo(linkToFree).isSymLink());
    EXPECT_TRUE(QFileInfo(linkOut).isSymLink());
    // Nothing moved: the journal is neither read nor written.
    EXPECT_FALSE(exists(fixture.executor.journalPath()));
    EXPECT_EQ(fixture.messages(LogLevel::info), QStringList{QStringLiteral("Moved 0 file(s); 8 not moved")});
}

TEST(OrganizerExecutorTest, ProtectedSourcesAndDestinationsAreSkippedEvenWhenAuthorised)
{
    // Authorising the folder rules out the other reason for a refusal, so the outcome below can
    // come only from the protection.
    ExecutorFixture fixture({QStringLiteral("home/Library/Caches")});
    const QString caches = canonical(fixture.folder.mkdir(QStringLiteral("home/Library/Caches")));
    const QString cached = caches + QStringLiteral("/x.bin");
    fixture.folder.write(QStringLiteral("home/Library/Caches/x.bin"), "x");
    const QString mine = fixture.write(QStringLiteral("mine.txt"), "m");

    const auto result = fixture.executor.applyMoves(
        {plannedMove(cached, fixture.path(QStringLiteral("x.bin"))), plannedMove(mine, caches + QStringLiteral("/mine.txt"))});

    // Skipped, where an unauthorised path would be failed; the second move shows that a protected
    // destination is enough, as its source is ordinary.
    EXPECT_EQ(result.outcomes, (QList<OrganizerItemOutcome>{skipped(cached, "protected location"),
                                                            skipped(mine, "protected location")}));
    EXPECT_TRUE(exists(cached));
    EXPECT_TRUE(exists(mine));
}

TEST(OrganizerExecutorTest, ADestinationThatAppearsAfterTheCheckIsNotOverwritten)
{
    ExecutorFixture fixture;
    const QString source = fixture.write(QStringLiteral("report.pdf"), "mine");
    const QString destination = fixture.path(QStringLiteral("Documents/report.pdf"));
    // Takes the name at the last moment, after it was found free. QFile makes no folders, so the
    // open succeeds only if Documents already exists when the hook runs.
    fixture.executor.setBeforeChange([&](const QString&, const QString& to) {
        QFile theirs(to);
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
        theirs.write("theirs");
    });

    const auto result = fixture.executor.applyMoves({plannedMove(source, destination)});

    EXPECT_EQ(result.outcomes, QList<OrganizerItemOutcome>{skipped(source, "a file already exists at the destination")});
    EXPECT_FALSE(result.batch);
    EXPECT_EQ(contents(source), QByteArray("mine"));
    EXPECT_EQ(contents(destination), QByteArray("theirs"));
}

TEST(OrganizerExecutorTest, CancellingAfterTheFirstMoveSkipsTheRestAndJournalsTheFirst)
{
    ExecutorFixture fixture;
    std::stop_source stop;
    // The stop is requested while the first move is under way; that move is completed, and the
    // request is seen before the second. Repeated requests would do nothing.
    fixture.executor.setBeforeChange([&](const QString&, const QString&) { stop.request_stop(); });
    QList<PlannedMove> moves;
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
        const QString file = fixture.write(QString::fromLatin1(name), name);
        moves.append(plannedMove(file, fixture.path(QStringLiteral("Sorted/") + QString::fromLatin1(name))));
    }

    const auto result = fixture.executor.applyMoves(moves, stop.get_token());

    EXPECT_EQ(result.outcomes, (QList<OrganizerItemOutcome>{done(moves[0].source), skipped(moves[1].source, "cancelled"),
                                                            skipped(moves[2].source, "cancelled")}));
    ASSERT_TRUE(result.batch);
    EXPECT_EQ(result.batch->entries.size(), 1);
    EXPECT_EQ(fixture.executor.lastBatch(), result.batch);
    EXPECT_TRUE(exists(moves[2].source));
}

TEST(OrganizerExecutorTest, TheTwentyFirstBatchDropsTheOldest)
{
    ExecutorFixture fixture;
    QList<QUuid> ids;
    // One batch more than the journal holds: ids[0] has to drop out, which makes ids[1] the first
    // of those left.
    for (int i = 0; i < UndoJournal::capacity + 1; ++i) {
        const QString file = fixture.write(QStringLiteral("f%1.txt").arg(i), "x");
        const auto result = fixture.executor.applyMoves({plannedMove(file, fixture.path(QStringLiteral("Sorted/f%1.txt").arg(i)))});
        ASSERT_TRUE(result.batch);
        ids.append(result.batch->id);
    }

    // A separate reader over the same file shows what was written, not what the executor
    // remembers. Batches stand oldest first.
    const QList<MoveBatch> journal = UndoJournal(fixture.executor.journalPath(), fixture.log).read();

    ASSERT_EQ(journal.size(), UndoJournal::capacity);
    EXPECT_EQ(journal.first().id, ids[1]);
    EXPECT_EQ(journal.last().id, ids.last());
    EXPECT_EQ(fixture.executor.lastBatch()->id, ids.last());
}

TEST(OrganizerExecutorTest, UndoTakesBackChainedMovesAndTheFoldersTheyCreated)
{
    ExecutorFixture fixture;
    const QString x = fixture.write(QStringLiteral("x.txt"), "was x");
    const QString z = fixture.write(QStringLiteral("z.txt"), "was z");
    const QString y = fixture.path(QStringLiteral("Text/2024/y.txt"));
    // The order matters: the first move frees the name x.txt that the second one takes.
    const auto applied = fixture.executor.applyMoves({plannedMove(x, y), plannedMove(z, x)});
    ASSERT_EQ(doneCount(applied.outcomes), 2);

    const QList<OrganizerItemOutcome> outcomes = fixture.executor.undo(*applied.batch);

    // Backwards: z.txt has to leave the name x.txt before the file at Text/2024/y.txt can return
    // to it. Undone in the original order, the first step would find its place taken.
    EXPECT_EQ(outcomes, (QList<OrganizerItemOutcome>{done(z), done(x)}));
    EXPECT_EQ(contents(x), QByteArray("was x"));
    EXPECT_EQ(contents(z), QByteArray("was z"));
    EXPECT_EQ(tree(fixture.root), (QStringList{QStringLiteral("x.txt"), QStringLiteral("z.txt")}));
    EXPECT_FALSE(fixture.executor.lastBatch());
    // An emptied journal stays as an empty JSON array; the file is not deleted.
    EXPECT_EQ(contents(fixture.executor.journalPath()).trimmed(), QByteArray("[\n]"));
    EXPECT_EQ(fixture.messages(LogLevel::info).last(), QStringLiteral("Undo restored 2 of 2 file(s)"));
}

TEST(OrganizerExecutorTest, UndoRemovesEmptiedFoldersButKeepsAnyThatHoldSomething)
{
    ExecutorFixture fixture;
    QList<PlannedMove> moves;
    // Each move creates two folders, the outer one and Inner, so an undo can remove the inner and
    // keep the outer.
    for (const char* folder : {"Only", "Clutter", "Hidden", "Other"}) {
        const QString file = fixture.write(QString::fromLatin1(folder) + QStringLiteral(".txt"), "x");
        moves.append(plannedMove(file, fixture.path(QString::fromLatin1(folder) + QStringLiteral("/Inner/f.txt"))));
    }
    const auto applied = fixture.executor.applyMoves(moves);
    ASSERT_EQ(doneCount(applied.outcomes), 4);
    // Finder's .DS_Store does not count as content, so Clutter still goes.
    fixture.write(QStringLiteral("Clutter/.DS_Store"), "finder");
    // A hidden file of the user's does count, and it keeps Inner and with it Hidden.
    fixture.write(QStringLiteral("Hidden/Inner/.notes"), "mine");
    // Lies beside Inner, not in it: Inner is removed and Other stays.
    fixture.write(QStringLiteral("Other/new.txt"), "mine");

    fixture.executor.undo(*applied.batch);

    EXPECT_EQ(tree(fixture.root),
              (QStringList{QStringLiteral("Clutter.txt"), QStringLiteral("Hidden"), QStringLiteral("Hidden.txt"),
                           QStringLiteral("Hidden/Inner"), QStringLiteral("Hidden/Inner/.notes"), QStringLiteral("Only.txt"),
                           QStringLiteral("Other"), QStringLiteral("Other.txt"), QStringLiteral("Other/new.txt")}));
}

TEST(OrganizerExecutorTest, APartialUndoKeepsWhatItCouldNotRestoreAsTheNewestBatch)
{
    ExecutorFixture fixture;
    const QString a = fixture.write(QStringLiteral("a.txt"), "a");
    const QString b = fixture.write(QStringLiteral("b.txt"), "b");
    const QString c = fixture.write(QStringLiteral("c.txt"), "c");
    const QString sorted = fixture.path(QStringLiteral("Sorted"));
    // An earlier batch, to show at the end that it becomes the newest again once the later one is
    // fully undone.
    const auto older = fixture.executor.applyMoves({plannedMove(fixture.write(QStringLiteral("old.txt"), "o"),
                                                                fixture.path(QStringLiteral("Old/old.txt")))});
    const auto applied = fixture.executor.applyMoves({plannedMove(a, sorted + QStringLiteral("/a.txt")),
                                                      plannedMove(b, sorted + QStringLiteral("/b.txt")),
                                                      plannedMove(c, sorted + QStringLiteral("/c.txt"))});
    fixture.write(QStringLiteral("a.txt"), "new a");                     // blocks a's way back
    QFile::remove(sorted + QStringLiteral("/b.txt"));                    // nothing left to restore

    const QList<OrganizerItemOutcome> first = fixture.executor.undo(*applied.batch);

    // A restored file is named by its original path, one that was not by the place it was moved
    // to. The order is c, b, a, the reverse of the sort.
    EXPECT_EQ(first, (QList<OrganizerItemOutcome>{done(c), skipped(sorted + QStringLiteral("/b.txt"), "file is no longer where it was moved"),
                                                  skipped(sorted + QStringLiteral("/a.txt"), "a different file now exists at the original location")}));
    const std::optional<MoveBatch> rest = fixture.executor.lastBatch();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->id, applied.batch->id);
    // b is dropped, since no file is left to restore; a stays, because its way back may become
    // free.
    EXPECT_EQ(rest->entries, (QList<MoveBatch::Entry>{{a, sorted + QStringLiteral("/a.txt")}}));
    // Sorted still holds a.txt, so it remains listed for the next undo to remove.
    EXPECT_EQ(rest->createdFolders, QStringList{sorted});

    // Clears the way; the remaining batch keeps its id and can be undone like a whole one.
    QFile::remove(a);
    EXPECT_EQ(fixture.executor.undo(*rest), QList<OrganizerItemOutcome>{done(a)});
    EXPECT_EQ(contents(a), QByteArray("a"));
    EXPECT_FALSE(exists(sorted));
    EXPECT_EQ(fixture.executor.lastBatch(), older.batch);
}

TEST(OrganizerExecutorTest, UndoReChecksTheJournalsPathsBeforeMovingAnything)
{
    ExecutorFixture fixture({QStringLiteral("home/Library/Caches")});
    const QString caches = canonical(fixture.folder.mkdir(QStringLiteral("home/Library/Caches")));
    // The file is really there, so the two entries can be refused only for where they would put it
    // back.
    const QString sorted = fixture.write(QStringLiteral("Sorted/a.txt"), "a");
    const QString outside = fixture.folder.file(QStringLiteral("home/.ssh/a.txt"));
    const QString empty = fixture.folder.mkdir(QStringLiteral("r/Empty"));
    // A batch as anyone could write it into the journal file.
    const MoveBatch forged{QUuid::createUuid(), QDateTime::currentDateTimeUtc(),
                           {{outside, sorted}, {caches + QStringLiteral("/a.txt"), sorted}},
                           {fixture.root, fixture.path(QStringLiteral("Sorted")), empty + QStringLiteral("/../Empty")}};

    const QList<OrganizerItemOutcome> outcomes = fixture.executor.undo(forged);

    // The second entry comes first, as undo runs backwards: Library/Caches is authorised but
    // protected, while home/.ssh is not authorised and so fails.
    EXPECT_EQ(outcomes, (QList<OrganizerItemOutcome>{skipped(sorted, "protected location"),
                                                     {sorted, OrganizerItemStatus::failed(fixture.refusal(outside))}}));
    EXPECT_EQ(contents(sorted), QByteArray("a"));
    EXPECT_FALSE(exists(outside));
    EXPECT_TRUE(exists(empty)); // named only through ".."
    EXPECT_TRUE(exists(fixture.root));
}

TEST(OrganizerExecutorTest, UndoRecreatesAMissingOriginalFolder)
{
    ExecutorFixture fixture;
    const QString source = fixture.write(QStringLiteral("Inbox/Deep/a.txt"), "a");
    const auto applied = fixture.executor.applyMoves({plannedMove(source, fixture.path(QStringLiteral("a.txt")))});
    // Takes away both levels, Inbox and Deep, so the undo has to make the whole path again.
    ASSERT_TRUE(QDir(fixture.path(QStringLiteral("Inbox"))).removeRecursively());

    EXPECT_EQ(fixture.executor.undo(*applied.batch), QList<OrganizerItemOutcome>{done(source)});
    EXPECT_EQ(contents(source), QByteArray("a"));
}

TEST(OrganizerExecutorTest, MovesAcrossFileSystemsAreAppliedAndUndone)
{
    SharedMemoryFolder shm;
    ExecutorFixture fixture({shm.path()}, QStringList{QStringLiteral("/never")});
    const QString file = fixture.write(QStringLiteral("movie.mkv"), "frames");
    ::chmod(QFile::encodeName(file).constData(), 0604);
    // A folder with content, planned below as a single move; a copy to the other file system has
    // to bring the whole tree along.
    const QString package = fixture.write(QStringLiteral("Trip.photoslibrary/db/photos.db"), "rows");
    const QString packageRoot = fixture.path(QStringLiteral("Trip.photoslibrary"));
    const QString there = shm.path() + QStringLiteral("/Videos/movie.mkv");

    const auto applied = fixture.executor.applyMoves(
        {plannedMove(file, there), plannedMove(packageRoot, shm.path() + QStringLiteral("/Trip.photoslibrary"))});

    EXPECT_EQ(applied.outcomes, (QList<OrganizerItemOutcome>{done(file), done(packageRoot)}));
    EXPECT_EQ(contents(there), QByteArray("frames"));
    // Mode 0604 gives others read access, which a file newly created with a narrower mode would
    // lack; the copy has to carry it over.
    EXPECT_EQ(QFileInfo(there).permissions() & QFile::ReadOther, QFile::ReadOther);
    EXPECT_EQ(tree(fixture.root), QStringList());
    // Videos was made to hold a file; the package folder is itself a moved item and is not listed,
    // or an undo could treat it as a folder to remove.
    EXPECT_EQ(applied.batch->createdFolders, QStringList{shm.path() + QStringLiteral("/Videos")});

    EXPECT_EQ(fixture.executor.undo(*applied.batch), (QList<OrganizerItemOutcome>{done(packageRoot), done(file)}));
    EXPECT_EQ(contents(file), QByteArray("frames"));
    EXPECT_EQ(contents(package), QByteArray("rows"));
    EXPECT_EQ(tree(shm.path()), QStringList());
}

TEST(OrganizerExecutorTest, TwoExecutorsOverOneJournalKeepEachOthersBatches)
{
    constexpr int kMovesPerExecutor = 8;
    ExecutorFixture fixture;
    // Has its own state and shares the journal path, authorizer and log with the first, much as a
    // second running instance would.
    OrganizerExecutor second(fixture.authorizer, FileScanner(fixture.home()), fixture.executor.journalPath(),
                             std::make_shared<SystemTrash>(), fixture.log);
    QList<PlannedMove> firstMoves;
    QList<PlannedMove> secondMoves;
    for (int i = 0; i < kMovesPerExecutor; ++i) {
        for (QList<PlannedMove>* moves : {&firstMoves, &secondMoves}) {
            const QString name = QStringLiteral("%1-%2.txt").arg(moves == &firstMoves ? 1 : 2).arg(i);
            moves->append(plannedMove(fixture.write(name, "x"), fixture.path(QStringLiteral("Sorted/") + name)));
        }
    }
    // One sort per file, so each executor rewrites the journal eight times while the other does
    // the same; one that did not re-read it would drop the other's batches.
    const auto run = [](OrganizerExecutor& executor, const QList<PlannedMove>& moves) {
        for (const PlannedMove& move : moves)
            executor.applyMoves({move});
    };

    {
        // std::jthread copies its arguments, so the executor goes in by reference. Both threads
        // are joined at the closing brace, before the journal is read.
        std::jthread one(run, std::ref(fixture.executor), std::cref(firstMoves));
        std::jthread two(run, std::ref(second), std::cref(secondMoves));
    }

    // 8 batches from each make 16. The total has to stay within UndoJournal::capacity, or the
    // oldest would be dropped and the count fall short.
    EXPECT_EQ(UndoJournal(fixture.executor.journalPath(), fixture.log).read().size(), 2 * kMovesPerExecutor);
}

// A home in /var/home (Fedora's image-based editions) is sorted like any
// other; its Library stays a protected location.
TEST(OrganizerExecutorTest, AHomeInsideASystemTreeIsSortedButItsLibraryIsNot)
{
    TestFolder folder; // journal and Trash in the test's folder
    const SystemHome home;
    if (!home.made())
        GTEST_SKIP() << "making a home in /var/home needs root";
    const QString photo = home.write(QStringLiteral("Downloads/photo.jpg"));
    const QString cached = home.write(QStringLiteral("Library/Caches/x.bin"));
    const QString sorted = home.path() + QStringLiteral("/Pictures/photo.jpg");
    DiagnosticsLog log(DiagnosticsLog::minimumCapacity, LogLevel::debug, false);
    // The whole home is authorised, so the refusal for Library/Caches comes from its protection
    // alone.
    OrganizerExecutor executor(DirectoryAuthorizer({home.path()}), FileScanner(home.path()),
                               OrganizerExecutor::defaultJournalPath(), std::make_shared<SystemTrash>(), log);

    const auto result = executor.applyMoves(
        {plannedMove(photo, sorted), plannedMove(cached, home.path() + QStringLiteral("/x.bin"))});

    EXPECT_EQ(result.outcomes, (QList<OrganizerItemOutcome>{done(photo), skipped(cached, "protected location")}));
    EXPECT_TRUE(exists(sorted));
    EXPECT_FALSE(exists(photo));
    EXPECT_TRUE(exists(cached));
}
