#include "ExecutorFixture.h"
#include "Support/SmallDisk.h"

#include "Files/PlannedMove.h"
#include "Organizer/OrganizerExecutor.h"
#include "Organizer/PendingBatchLog.h"
#include "Platform/SystemTrash.h"
#include "Store/DataFolder.h"
#include "Store/Localization.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Room for a few journals, so that the disk is full only when filled.
constexpr qint64 kDiskSize = 2 << 20;

struct SortSize {
    const char* name;
    int files;
};
// The journal of a small sort stays below the 16 KiB that Qt's save file
// kept in memory until its commit; a large one goes well past it.
const SortSize kSortSizes[] = {{"small sorts", 8}, {"large sorts", 300}};

// Long names: eight moves fill more than the last page of the journal file,
// which tmpfs has already given it, so a full disk cannot take them.
QList<PlannedMove> movesOf(const ExecutorFixture& fixture, const QString& tag, int count)
{
    QList<PlannedMove> moves;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1-%2-%3.txt").arg(tag).arg(i).arg(QString(160, u'n'));
        moves.append(plannedMove(fixture.write(name, name.toUtf8()), fixture.path(QStringLiteral("Sorted/") + name)));
    }
    return moves;
}

// Whether every move of `moves` stands at its source (back) or its destination.
bool allAt(const QList<PlannedMove>& moves, bool atSource)
{
    for (const PlannedMove& move : moves) {
        const QString& here = atSource ? move.source : move.destination;
        const QString& there = atSource ? move.destination : move.source;
        if (!exists(here) || exists(there))
            return false;
    }
    return true;
}

// Runs `check` in a new process over the same journal, as the next run of
// the program would, with an executor of its own; its exit status.
int inANewProcess(const ExecutorFixture& fixture, const std::function<int(OrganizerExecutor&)>& check)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        DiagnosticsLog log(DiagnosticsLog::minimumCapacity, LogLevel::debug, false);
        OrganizerExecutor fresh(fixture.authorizer, FileScanner(fixture.home()), fixture.executor.journalPath(),
                                std::make_shared<SystemTrash>(), log);
        ::_exit(check(fresh) & 0xff);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// In a new process: the newest batch is `id` with `entries` entries, and an
// undo of it brings every file back and writes the journal.
int undoesWhole(const ExecutorFixture& fixture, const QUuid& id, int entries)
{
    return inANewProcess(fixture, [&](OrganizerExecutor& fresh) {
        const std::optional<MoveBatch> batch = fresh.lastBatch();
        if (!batch || batch->id != id || batch->entries.size() != entries)
            return 1;
        if (doneCount(fresh.undo(*batch)) != entries || fresh.journalError())
            return 2;
        return 0;
    });
}

} // namespace

TEST(OrganizerExecutorFullDisk, ASortWhoseJournalDoesNotFitSaysSoKeepsTheJournalAndIsUndoneOnceThereIsRoom)
{
    struct Row {
        const char* name;
        int files;
        bool earlierSort; // else the journal is written whole for the first time
    };
    const Row rows[] = {{"a first small sort", 8, false},
                        {"a small sort after another", 8, true},
                        {"a large sort after another", 300, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExecutorFixture fixture;
        const SmallDisk disk(DataFolder::path(), kDiskSize);
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a small file system for the data folder needs root";
        const QString journal = fixture.executor.journalPath();
        const QList<PlannedMove> earlier = movesOf(fixture, QStringLiteral("a"), row.earlierSort ? 2 : 0);
        std::optional<MoveBatch> first;
        if (row.earlierSort) {
            first = fixture.executor.applyMoves(earlier).batch;
            ASSERT_TRUE(first);
            ASSERT_FALSE(fixture.executor.journalError());
        }
        const QByteArray journalBefore = contents(journal);

        // The disk fills right before the last move: the write-ahead log of
        // every move is on disk by then, the journal not yet written.
        const QList<PlannedMove> moves = movesOf(fixture, QStringLiteral("b"), row.files);
        int seen = 0;
        fixture.executor.setBeforeChange([&](const QString&, const QString&) {
            if (++seen == row.files)
                disk.fill();
        });
        const OrganizerExecutor::ApplyResult sorted = fixture.executor.applyMoves(moves);
        fixture.executor.setBeforeChange({});
        EXPECT_EQ(doneCount(sorted.outcomes), row.files);
        EXPECT_TRUE(allAt(moves, false));
        ASSERT_TRUE(sorted.batch);
        ASSERT_TRUE(fixture.executor.journalError());
        EXPECT_EQ(contents(journal), journalBefore);
        EXPECT_TRUE(exists(PendingBatchLog::pathFor(journal)));
        const QStringList errors = fixture.messages(LogLevel::error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Could not save the undo journal: "))) << errors[0].toStdString();

        // While the sort is not journaled, no other moves: its log would go.
        const QList<PlannedMove> more = movesOf(fixture, QStringLiteral("c"), 1);
        EXPECT_EQ(doneCount(fixture.executor.applyMoves(more).outcomes), 0);
        EXPECT_TRUE(allAt(more, true));
        EXPECT_EQ(contents(journal), journalBefore);

        disk.empty();
        EXPECT_EQ(undoesWhole(fixture, sorted.batch->id, row.files), 0);
        EXPECT_TRUE(allAt(moves, true));
        EXPECT_TRUE(allAt(earlier, false));
        const std::optional<MoveBatch> newest = fixture.executor.lastBatch();
        EXPECT_EQ(newest.has_value(), row.earlierSort);
        if (newest && first) {
            EXPECT_EQ(newest->id, first->id);
        }
        EXPECT_FALSE(exists(PendingBatchLog::pathFor(journal)));
    }
}

TEST(OrganizerExecutorFullDisk, AnUndoOfOneOfTwoSortsKeepsTheOtherWhenTheDiskIsFull)
{
    for (const SortSize& size : kSortSizes) {
        SCOPED_TRACE(size.name);
        ExecutorFixture fixture;
        const SmallDisk disk(DataFolder::path(), kDiskSize);
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a small file system for the data folder needs root";
        const QString journal = fixture.executor.journalPath();
        const QList<PlannedMove> earlier = movesOf(fixture, QStringLiteral("a"), size.files);
        const OrganizerExecutor::ApplyResult first = fixture.executor.applyMoves(earlier);
        const QList<PlannedMove> later = movesOf(fixture, QStringLiteral("b"), size.files);
        const OrganizerExecutor::ApplyResult second = fixture.executor.applyMoves(later);
        ASSERT_TRUE(first.batch && second.batch);
        const QByteArray journalBefore = contents(journal);

        // No room even for the undo's log: nothing moves, the journal stays.
        disk.fill();
        const QList<OrganizerItemOutcome> refused = fixture.executor.undo(*second.batch);
        EXPECT_EQ(refused.size(), size.files);
        EXPECT_EQ(doneCount(refused), 0);
        EXPECT_TRUE(allAt(later, false));
        EXPECT_EQ(contents(journal), journalBefore);
        disk.empty();

        // The disk fills right before the last move back: the files come
        // back, the journal cannot be rewritten and says so, and keeps both.
        int seen = 0;
        fixture.executor.setBeforeChange([&](const QString&, const QString&) {
            if (++seen == size.files)
                disk.fill();
        });
        const QList<OrganizerItemOutcome> undone = fixture.executor.undo(*second.batch);
        fixture.executor.setBeforeChange({});
        EXPECT_EQ(doneCount(undone), size.files);
        EXPECT_TRUE(allAt(later, true));
        EXPECT_TRUE(fixture.executor.journalError());
        EXPECT_EQ(contents(journal), journalBefore);
        EXPECT_TRUE(exists(PendingBatchLog::pathFor(journal)));

        // The next run settles the undo and can still take the other sort back.
        disk.empty();
        EXPECT_EQ(undoesWhole(fixture, first.batch->id, size.files), 0);
        EXPECT_TRUE(allAt(earlier, true));
        EXPECT_FALSE(fixture.executor.lastBatch());
    }
}

TEST(OrganizerExecutorFullDisk, TheNewestSortIsTheOneUndoneEvenWhenTheJournalCouldNotTakeIt)
{
    // Small sorts only: the journal's writes of large ones are covered above.
    for (const SortSize& size : {kSortSizes[0]}) {
        SCOPED_TRACE(size.name);
        ExecutorFixture fixture;
        const SmallDisk disk(DataFolder::path(), kDiskSize);
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a small file system for the data folder needs root";
        const QString journal = fixture.executor.journalPath();
        const QList<PlannedMove> earlier = movesOf(fixture, QStringLiteral("a"), size.files);
        const OrganizerExecutor::ApplyResult first = fixture.executor.applyMoves(earlier);
        ASSERT_TRUE(first.batch);

        // The disk fills right before the last move of the second sort: its
        // moves are made, the journal cannot take it.
        const QList<PlannedMove> later = movesOf(fixture, QStringLiteral("b"), size.files);
        int seen = 0;
        fixture.executor.setBeforeChange([&](const QString&, const QString&) {
            if (++seen == size.files)
                disk.fill();
        });
        const OrganizerExecutor::ApplyResult second = fixture.executor.applyMoves(later);
        fixture.executor.setBeforeChange({});
        ASSERT_TRUE(second.batch);
        ASSERT_TRUE(fixture.executor.journalError());
        const QByteArray journalBefore = contents(journal);

        // Still full: the newest sort is the one not journaled, and its undo
        // refuses, saying why, without touching either sort.
        std::optional<MoveBatch> newest = fixture.executor.lastBatch();
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->id, second.batch->id);
        EXPECT_EQ(newest->entries, second.batch->entries);
        const QList<OrganizerItemOutcome> refused = fixture.executor.undo(*newest);
        ASSERT_EQ(refused.size(), size.files);
        EXPECT_EQ(doneCount(refused), 0);
        const QString full = L("the disk is full");
        for (const OrganizerItemOutcome& outcome : refused) {
            EXPECT_EQ(outcome.status.kind(), OrganizerItemStatus::Kind::failed);
            EXPECT_TRUE(outcome.status.text().contains(full)) << outcome.status.text().toStdString();
        }
        ASSERT_TRUE(fixture.executor.journalError());
        EXPECT_TRUE(fixture.executor.journalError()->contains(full)) << fixture.executor.journalError()->toStdString();
        EXPECT_TRUE(allAt(earlier, false));
        EXPECT_TRUE(allAt(later, false));
        EXPECT_EQ(contents(journal), journalBefore);
        newest = fixture.executor.lastBatch();
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->id, second.batch->id);

        // With room again the same undo journals the sort first, then takes
        // it back; the earlier sort stays sorted and is the newest after it.
        disk.empty();
        newest = fixture.executor.lastBatch();
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->id, second.batch->id);
        EXPECT_EQ(doneCount(fixture.executor.undo(*newest)), size.files);
        EXPECT_FALSE(fixture.executor.journalError());
        EXPECT_TRUE(allAt(later, true));
        EXPECT_TRUE(allAt(earlier, false));
        newest = fixture.executor.lastBatch();
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->id, first.batch->id);
        EXPECT_FALSE(exists(PendingBatchLog::pathFor(journal)));
    }
}
