/*
 * Runs the activity log model against real SQLite stores and reads the outcome through its table.
 * A model gets its rows from a fetch function, usually made by fetchFrom(), but two tests pass a
 * lambda of their own to stall a load or to switch stores between loads. Fetching happens away
 * from the test's thread, so a test starts a load and waits for it before it looks at rows, count
 * or error. The fixture gives every test a new folder and store.
 */
#include "Activity/ActivityLogModel.h"
#include "Activity/ActivityTableModel.h"

#include "Design/Brand.h"
#include "Store/ConversationStore.h"

#include "Activity/ActivityRecords.h"
#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QSemaphore>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::TestFolder;
using velmora::test::waitFor;

namespace {

// A fixed instant keeps the expected times exact, and tests derive the order of rows from offsets
// to it.
const QDateTime base = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

ToolInvocationRecord record(const QString& toolID, const QDateTime& createdAt)
{
    return velmora::test::activityRecord(toolID, createdAt, 250);
}

QString cell(const ActivityTableModel& table, int row, int column, int role = Qt::DisplayRole)
{
    return table.data(table.index(row, column), role).toString();
}

class ActivityLogModelTest : public ::testing::Test {
protected:
    TestFolder folder;
    // Has to stay below folder: members are built in this order and destroyed in reverse, so the
    // store is gone before its folder is.
    std::unique_ptr<ConversationStore> store = ConversationStore::open(folder.file(QStringLiteral("assistant.sqlite")));

    // Starts a load and waits until it has finished.
    static bool loaded(ActivityLogModel& model)
    {
        // load() returns before the rows have arrived, so callers assert the result of the wait
        // before they read the table.
        model.load();
        return waitFor([&] { return !model.isLoading(); });
    }
};

} // namespace

TEST_F(ActivityLogModelTest, ShowsTheNewest500RecordsNewestFirst)
{
    // The times run from base + 0 s to base + 500 s, which is one record more than the limit. The
    // first row must therefore be + 500 s and the last + 1 s.
    for (int i = 0; i < 501; ++i)
        store->insertInvocation(record(QStringLiteral("organizer_undo"), base.addSecs(i)));
    ActivityLogModel model(ActivityLogModel::fetchFrom(store.get()));
    ASSERT_TRUE(loaded(model));

    const ActivityTableModel& table = *model.table();
    ASSERT_EQ(table.rowCount(), 500);
    EXPECT_EQ(table.records().first().createdAt, base.addSecs(500));
    EXPECT_EQ(table.records().last().createdAt, base.addSecs(1)); // the oldest one is left out
    EXPECT_EQ(cell(table, 0, ActivityTableModel::actionColumn), QStringLiteral("Undid a sort"));
    EXPECT_EQ(cell(table, 0, ActivityTableModel::statusColumn), QStringLiteral("Completed"));
    EXPECT_EQ(cell(table, 0, ActivityTableModel::durationColumn), QStringLiteral("250 ms"));
    EXPECT_EQ(cell(table, 0, ActivityTableModel::resultColumn), QStringLiteral("Moved 1 file"));
}

TEST_F(ActivityLogModelTest, AnEmptyDatabaseGivesNoRows)
{
    ActivityLogModel model(ActivityLogModel::fetchFrom(store.get()));
    ASSERT_TRUE(loaded(model));
    EXPECT_TRUE(model.isEmpty());
    EXPECT_FALSE(model.loadError());
}

TEST_F(ActivityLogModelTest, WithoutADatabaseLoadingDoesNothing)
{
    ActivityLogModel model(ActivityLogModel::fetchFrom(nullptr));
    int changes = 0;
    QObject::connect(&model, &ActivityLogModel::recordsChanged, [&] { ++changes; });
    model.load();
    EXPECT_FALSE(model.isLoading());
    // Gives a queued signal the chance to arrive, so a count of zero means that none was sent
    // rather than that none was delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(model.isEmpty());
}

TEST_F(ActivityLogModelTest, UnknownToolsShowTheirIdentifierAndErrorsShowInRed)
{
    // Keeps the summary that the helper sets, so the result column has both texts to choose from
    // and must show the error.
    ToolInvocationRecord failed = record(QStringLiteral("some_later_tool"), base);
    failed.status = ToolInvocationStatus::failed;
    failed.error = QStringLiteral("1 item not processed");
    // Five seconds older than the failed record, so it belongs in row 1.
    ToolInvocationRecord plain = record(QStringLiteral("mail_move_to_trash"), base.addSecs(-5));
    plain.resultSummary.reset();
    plain.completedAt.reset();
    store->insertInvocation(failed);
    store->insertInvocation(plain);
    ActivityLogModel model(ActivityLogModel::fetchFrom(store.get()));
    ASSERT_TRUE(loaded(model));

    const ActivityTableModel& table = *model.table();
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(cell(table, 0, ActivityTableModel::actionColumn), QStringLiteral("some_later_tool"));
    EXPECT_EQ(cell(table, 0, ActivityTableModel::statusColumn), QStringLiteral("Failed"));
    EXPECT_EQ(cell(table, 0, ActivityTableModel::resultColumn), QStringLiteral("1 item not processed"));
    EXPECT_EQ(table.data(table.index(0, ActivityTableModel::resultColumn), Qt::ForegroundRole).value<QColor>(),
              SystemColor::red());
    EXPECT_EQ(cell(table, 1, ActivityTableModel::actionColumn), QStringLiteral("Moved e-mails to the Trash"));
    EXPECT_EQ(cell(table, 1, ActivityTableModel::durationColumn), QStringLiteral("—"));
    EXPECT_EQ(cell(table, 1, ActivityTableModel::resultColumn), QStringLiteral("—"));
    // No colour at all, rather than a default one, leaves the choice to whoever paints the cell.
    EXPECT_FALSE(table.data(table.index(1, ActivityTableModel::resultColumn), Qt::ForegroundRole).isValid());
    // The dash is only a filler for the cell; the tooltip stays empty instead of repeating it.
    EXPECT_EQ(cell(table, 1, ActivityTableModel::resultColumn, Qt::ToolTipRole), QString());
}

TEST_F(ActivityLogModelTest, ALoadOvertakenByANewerOneDoesNotReplaceItsRows)
{
    store->insertInvocation(record(QStringLiteral("organizer_undo"), base));
    // The semaphore and the counter are used by the fetch function, so they are declared before
    // the model and outlive it.
    QSemaphore releaseFirst;
    // Atomic because the two fetches overlap on different threads.
    std::atomic<int> calls = 0;
    // The first load reads its (then current) rows, then stalls until the
    // second load has shown the newer rows.
    ActivityLogModel model([&] {
        // fetch_add returns the value before the addition, so just the first call sees 0 and
        // stalls.
        const bool first = calls.fetch_add(1) == 0;
        // Reading before the stall is what makes the first result outdated. If it read after the
        // stall, it would return both rows and the test could not tell which load won.
        auto rows = store->invocations(std::nullopt, ActivityLogModel::recordLimit);
        if (first)
            releaseFirst.acquire();
        return rows;
    });
    model.load();
    // The first fetch must have taken its number before the second load starts, or the second
    // could be the one that stalls.
    ASSERT_TRUE(waitFor([&] { return calls.load() == 1; }));
    store->insertInvocation(record(QStringLiteral("organizer_trash"), base.addSecs(10)));
    model.load();
    ASSERT_TRUE(waitFor([&] { return model.table()->rowCount() == 2; }));

    // Lets the older load finish last. If its single row were applied, the count would fall from 2
    // back to 1.
    releaseFirst.release();
    ASSERT_TRUE(waitFor([&] { return !model.isLoading(); }));
    EXPECT_EQ(model.table()->rowCount(), 2);
    EXPECT_EQ(model.records().first().toolID, QStringLiteral("organizer_trash"));
}

TEST_F(ActivityLogModelTest, AFailedLoadKeepsTheRowsAndItsMessageStaysUntilDismissed)
{
    store->insertInvocation(record(QStringLiteral("organizer_undo"), base));
    TestFolder otherFolder;
    auto closed = ConversationStore::open(otherFolder.file(QStringLiteral("closed.sqlite")));
    closed->close();
    ConversationStore* current = store.get();
    // Captures the pointer by reference, so assigning current changes where the next load reads.
    // It is only reassigned between loads, because a running fetch reads it from another thread.
    ActivityLogModel model([&current] { return current->invocations(std::nullopt, ActivityLogModel::recordLimit); });
    ASSERT_TRUE(loaded(model));
    ASSERT_EQ(model.table()->rowCount(), 1);

    current = closed.get();
    ASSERT_TRUE(loaded(model));
    ASSERT_TRUE(model.loadError());
    EXPECT_TRUE(model.loadError()->startsWith(QStringLiteral("Could not load the activity log: Database error (21)")))
        << model.loadError()->toStdString();
    EXPECT_EQ(model.table()->rowCount(), 1);

    current = store.get();
    store->insertInvocation(record(QStringLiteral("organizer_trash"), base.addSecs(1)));
    ASSERT_TRUE(loaded(model));
    EXPECT_EQ(model.table()->rowCount(), 2);
    EXPECT_TRUE(model.loadError()); // a successful load does not remove the message

    model.dismissError();
    EXPECT_FALSE(model.loadError());
}
