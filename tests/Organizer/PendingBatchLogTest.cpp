/*
 * Checks the pending batch log, which records the moves of a sort and also keeps a second sort or
 * undo out while one is running. The first tests use the log directly: writing, reading back,
 * taking and discarding it. The later ones go through OrganizerExecutor, first with the log held
 * by the test itself and then with two forked processes competing for it. Both sides meet at one
 * file, whose path is derived from the executor's journal path.
 */
#include "ExecutorFixture.h"

#include "Files/PlannedMove.h"
#include "Organizer/PendingBatchLog.h"
#include "Platform/NativeName.h"
#include "Organizer/UndoJournal.h"
#include "Platform/PlatformError.h"
#include "Platform/SystemTrash.h"
#include "Store/Localization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Compared through L() as part of whole item statuses, so it has to match the executor's message
// word for word.
const char* const kBusy = "Another window is sorting or undoing; try again when it has finished.";

QString logPath(const ExecutorFixture& fixture)
{
    return PendingBatchLog::pathFor(fixture.executor.journalPath());
}

// Constructing the log is the attempt to take it. The result is 0 on success, otherwise the code
// of the PlatformError; the log taken here is destroyed before the caller goes on.
int takenCode(const QString& path)
{
    try {
        PendingBatchLog second(path);
        return 0;
    } catch (const PlatformError& error) {
        return error.code();
    }
}

} // namespace

// The log reads back every path exactly as written: names of every length
// (the encoding works in threes of bytes), letters outside ASCII and bytes
// that are no UTF-8 at all.
TEST(PendingBatchLogTest, RecordedMovesReadBackExactly)
{
    ExecutorFixture fixture;
    QList<MoveBatch::Entry> moves;
    // The first three names give paths of three consecutive lengths, so every remainder by three
    // occurs however long the folder's own path is.
    for (const QByteArray& name : {QByteArray("a"), QByteArray("ab"), QByteArray("abc"), QByteArray("abcd"),
                                   QByteArray("r\xc3\xa9sum\xc3\xa9.pdf"), QByteArray("bad\xff\xfe name"),
                                   QByteArray("\xf0\x9f\x93\x81 folder")}) {
        const QString decoded = NativeName::decode(name);
        moves.append({fixture.path(decoded), fixture.path(QStringLiteral("Sorted/") + decoded)});
    }
    const QUuid id = QUuid::createUuid();
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(logPath(fixture)).path()));
    {
        // The log goes out of scope without discard(), and the file must outlive it: read() below
        // works from what is left on disk.
        PendingBatchLog pending(logPath(fixture), id, date);
        pending.recordMoves(moves);
    }
    const std::optional<PendingBatchLog::Contents> read = PendingBatchLog::read(logPath(fixture));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, id);
    EXPECT_EQ(read->entries, moves);
}

TEST(PendingBatchLogTest, OneHolderAtATimeAndTheNameGoesBeforeTheLock)
{
    ExecutorFixture fixture;
    const QString path = logPath(fixture);
    QDir().mkpath(QFileInfo(path).path());
    {
        PendingBatchLog held(path);
        // Both attempts come from one process, so the lock has to belong to the open log. A lock
        // owned by the process, as classic fcntl locks are, would let the second one in.
        EXPECT_EQ(takenCode(path), PendingBatchLog::busyCode);
        // held stays alive to the end of the block, so it is discard() and not the destructor that
        // frees the log for the next attempt.
        held.discard();
        EXPECT_FALSE(QFile::exists(path));
        // Free again once the holder let go, under a new file of the name.
        EXPECT_EQ(takenCode(path), 0);
    }
    // A link planted under the log's name is never taken, nor followed.
    const QString target = fixture.folder.write(QStringLiteral("target"), "untouched");
    // Whatever the last attempt left under the name has to go first, or the link could not be
    // created there.
    QFile::remove(path);
    makeLink(target, path);
    // ELOOP is what open() reports when it is told not to follow links and the last part of the
    // path is one.
    EXPECT_EQ(takenCode(path), ELOOP);
    EXPECT_EQ(contents(target), QByteArray("untouched"));
}

TEST(PendingBatchLogTest, ASecondWindowIsToldPlainlyAndNothingMoves)
{
    ExecutorFixture fixture;
    const QString file = fixture.write(QStringLiteral("In/a.txt"), "mine");
    // This sort runs to its end before the log is held below, so there is a finished batch for the
    // undo to be refused on.
    const auto applied = fixture.executor.applyMoves({plannedMove(file, fixture.path(QStringLiteral("Out/a.txt")))});
    ASSERT_TRUE(applied.batch);
    const QString second = fixture.write(QStringLiteral("In/b.txt"), "mine");

    // Another window's operation holds the log.
    PendingBatchLog other(logPath(fixture));
    const OrganizerItemStatus busy = OrganizerItemStatus::failed(L(kBusy));
    const auto sorted = fixture.executor.applyMoves({plannedMove(second, fixture.path(QStringLiteral("Out/b.txt")))});
    EXPECT_EQ(sorted.outcomes, QList<OrganizerItemOutcome>({{second, busy}}));
    EXPECT_FALSE(sorted.batch);
    const QList<OrganizerItemOutcome> undone = fixture.executor.undo(*applied.batch);
    // A refused undo names the file where it lies now, in Out. The successful undo at the end
    // names it by the path it came back to.
    EXPECT_EQ(undone, QList<OrganizerItemOutcome>({{applied.batch->entries[0].to, busy}}));
    EXPECT_TRUE(exists(second));
    EXPECT_TRUE(exists(fixture.path(QStringLiteral("Out/a.txt"))));
    // The batch is still there to undo once the other window is done.
    EXPECT_EQ(fixture.executor.lastBatch(), applied.batch);
    other.discard();
    EXPECT_EQ(fixture.executor.undo(*applied.batch), QList<OrganizerItemOutcome>{done(file)});
}

TEST(PendingBatchLogTest, TwoProcessesSortingTenTimesEachLoseNoSort)
{
    constexpr int kSorts = 10;
    constexpr int kFiles = 60;
    ExecutorFixture fixture;
    // Both children start together.
    int start[2];
    // The children block reading this pipe. Nothing is ever written to it: the read ends once the
    // last copy of the write end is closed, so each child must close its own copy too.
    ASSERT_EQ(::pipe(start), 0);
    struct Child {
        pid_t pid = -1;
        int results = -1;
    };
    Child children[2];
    for (int c = 0; c < 2; ++c) {
        QList<QList<PlannedMove>> sorts;
        for (int s = 0; s < kSorts; ++s) {
            QList<PlannedMove> moves;
            for (int f = 0; f < kFiles; ++f) {
                // Each file has a name of its own across children and sorts, so no two moves
                // compete for a destination. All files of a child are written before it is forked.
                const QString name = QStringLiteral("p%1/s%2/f%3.txt").arg(c).arg(s).arg(f);
                moves.append(plannedMove(fixture.write(QStringLiteral("In/") + name, "x"), fixture.path(QStringLiteral("Out/") + name)));
            }
            sorts.append(moves);
        }
        int results[2];
        ASSERT_EQ(::pipe(results), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(results[0]);
            ::close(start[1]);
            char go = 0;
            [[maybe_unused]] const ssize_t got = ::read(start[0], &go, 1);
            // A fresh executor per sort, as the screens make them.
            QByteArray report;
            // A failed expectation in a child would not reach the parent's test run, so the child
            // only writes down one line per sort and leaves the judging to the parent.
            for (const QList<PlannedMove>& moves : sorts) {
                OrganizerExecutor executor(fixture.authorizer, FileScanner(fixture.home()), fixture.executor.journalPath(),
                                           std::make_shared<SystemTrash>(), fixture.log);
                const OrganizerExecutor::ApplyResult result = executor.applyMoves(moves);
                if (result.batch) {
                    report += "batch " + result.batch->id.toByteArray(QUuid::WithoutBraces) + ' '
                              + QByteArray::number(result.batch->entries.size()) + '\n';
                } else {
                    const bool allBusy = std::all_of(result.outcomes.begin(), result.outcomes.end(), [](const auto& o) {
                        return o.status == OrganizerItemStatus::failed(L(kBusy));
                    });
                    report += allBusy ? "busy\n" : "other\n";
                }
            }
            // Ten lines of at most 46 bytes, 460 in all, fit into the pipe at once, so the child
            // can finish before the parent reads. Leaving through _exit skips destructors, so the
            // child never tears down its copy of the fixture.
            [[maybe_unused]] const ssize_t sent = ::write(results[1], report.constData(), size_t(report.size()));
            ::_exit(0);
        }
        ::close(results[1]);
        // The parent's write end is closed before the next fork. Otherwise the second child would
        // inherit it and the first report would not end until that child was gone too.
        children[c] = {pid, results[0]};
    }
    ::close(start[0]);
    ::close(start[1]); // both children go

    QStringList batches;
    int busy = 0;
    for (const Child& child : children) {
        QByteArray report;
        char buffer[4096];
        for (ssize_t got; (got = ::read(child.results, buffer, sizeof buffer)) > 0;)
            report.append(buffer, got);
        ::close(child.results);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (const QByteArray& line : report.split('\n')) {
            if (line.startsWith("batch ")) {
                EXPECT_EQ(line.split(' ').value(2), QByteArray::number(kFiles)) << line.toStdString();
                batches.append(QString::fromLatin1(line.split(' ').value(1)));
            } else if (line == "busy") {
                ++busy;
            } else {
                // The split leaves an empty piece after the last newline. Any other text, such as
                // "other", is a sort that failed for a reason besides the lock.
                EXPECT_TRUE(line.isEmpty()) << line.toStdString();
            }
        }
    }
    EXPECT_EQ(batches.size() + busy, 2 * kSorts);
    // Every sort that moved files is in the journal, whole; a refused one moved nothing.
    DiagnosticsLog log;
    QStringList journaled;
    for (const MoveBatch& batch : UndoJournal(fixture.executor.journalPath(), log).read()) {
        EXPECT_EQ(batch.entries.size(), kFiles);
        journaled.append(batch.id.toString(QUuid::WithoutBraces));
    }
    // The order in which the two processes got the log differs from run to run, so both lists are
    // sorted first. A lost or doubled batch still makes them differ.
    batches.sort();
    journaled.sort();
    EXPECT_EQ(journaled, batches);
    // With 17 batches and 3 refusals, for example, exactly 17 * 60 = 1020 files must be in Out.
    EXPECT_EQ(tree(fixture.path(QStringLiteral("Out"))).filter(QStringLiteral(".txt")).size(), batches.size() * kFiles);
    EXPECT_FALSE(QFile::exists(logPath(fixture)));
}
