/*
 * Tests the activity screen as a user meets it, with a real model and store behind the widgets.
 * Records go straight into the store, and a click on the reload button brings them into the table.
 * Depending on the outcome, the view shows a placeholder, the table, or the table with an error
 * banner. The banner follows the error kept in the model, so dismissing it must clear both.
 */
#include "Activity/ActivityLogModel.h"
#include "Activity/ActivityTableModel.h"
#include "Activity/ActivityView.h"

#include "Design/EmptyStateView.h"
#include "Design/NoticeBanner.h"
#include "Design/SymbolIcon.h"
#include "Store/ConversationStore.h"

#include "Activity/ActivityRecords.h"
#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QTableView>
#include <QItemSelectionModel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::TestFolder;
using velmora::test::waitFor;

namespace {

ToolInvocationRecord record(const QString& toolID, const QDateTime& createdAt)
{
    // Twelve seconds take the duration into the format with tenths, which the table shows as "12.0
    // s".
    return velmora::test::activityRecord(toolID, createdAt, 12'000);
}

class ActivityViewTest : public ::testing::Test {
protected:
    // The order of these members matters: the view uses the model, the model fetches from the
    // store, and the store's file lies in the folder. Destruction runs in reverse, so each goes
    // before what it depends on.
    TestFolder folder;
    std::unique_ptr<ConversationStore> store = ConversationStore::open(folder.file(QStringLiteral("assistant.sqlite")));
    ActivityLogModel model{ActivityLogModel::fetchFrom(store.get())};
    ActivityView view{model};

    bool reload()
    {
        // Clicks the button instead of calling load(), so its connection to the model is tested
        // too. The click is handled before the wait begins.
        view.reloadButton()->click();
        return waitFor([&] { return !model.isLoading(); });
    }
};

} // namespace

TEST_F(ActivityViewTest, AnEmptyLogShowsThePlaceholderInsteadOfTheTable)
{
    ASSERT_TRUE(reload());
    EXPECT_FALSE(view.showsTable());
    EXPECT_EQ(view.placeholder()->title(), QStringLiteral("No Activity Yet"));
    EXPECT_EQ(view.placeholder()->message(),
              QStringLiteral("Every change Quenfold makes to your files or mail is recorded here with its real outcome."));
    EXPECT_EQ(view.reloadButton()->toolTip(), QStringLiteral("Reload the activity log"));
    EXPECT_EQ(view.reloadButton()->text(), QStringLiteral("Reload"));
    EXPECT_FALSE(SymbolIcon::resourcePath(QStringLiteral("arrow.clockwise")).isEmpty());
}

TEST_F(ActivityViewTest, ANewRecordShowsAtTheTopAfterAReload)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One minute in the past, so the record inserted later with the time now is placed above it.
    store->insertInvocation(record(QStringLiteral("organizer_undo"), now.addSecs(-60)));
    ASSERT_TRUE(reload());
    ASSERT_TRUE(view.showsTable());
    QTableView* table = view.table();
    EXPECT_EQ(table->model()->headerData(ActivityTableModel::durationColumn, Qt::Horizontal).toString(),
              QStringLiteral("Duration"));
    // Selects the only record in row 0. The next load pushes it to row 1, so a selection that
    // merely kept its row number would end up on the wrong record.
    table->selectRow(0);

    store->insertInvocation(record(QStringLiteral("startup_toggle"), now));
    ASSERT_TRUE(reload());
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->index(0, ActivityTableModel::actionColumn).data().toString(),
              QStringLiteral("Switched a startup program on or off"));
    EXPECT_EQ(table->model()->index(0, ActivityTableModel::durationColumn).data().toString(), QStringLiteral("12.0 s"));
    // The selected record stays selected in its new row.
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 1);
}

TEST_F(ActivityViewTest, AFailedLoadShowsABannerUntilDismissed)
{
    store->insertInvocation(record(QStringLiteral("organizer_undo"), QDateTime::currentDateTimeUtc()));
    ASSERT_TRUE(reload());
    // Makes the next fetch fail after one has succeeded, so there are rows on screen that could be
    // lost.
    store->close();
    ASSERT_TRUE(reload());
    ASSERT_NE(view.errorBanner(), nullptr);
    EXPECT_EQ(view.errorBanner()->kind(), NoticeBanner::Kind::error);
    EXPECT_TRUE(view.errorBanner()->text().startsWith(QStringLiteral("Could not load the activity log: ")));
    EXPECT_TRUE(view.showsTable()); // the rows loaded before stay

    ASSERT_NE(view.errorBanner()->dismissButton(), nullptr);
    view.errorBanner()->dismissButton()->click();
    EXPECT_EQ(view.errorBanner(), nullptr);
    // The model must forget the error as well, since it is the source of the banner.
    EXPECT_FALSE(model.loadError());
}
