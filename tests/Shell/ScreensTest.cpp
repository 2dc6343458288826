/*
 * Opens screens through makeScreen on a fresh AppFixture and checks that a view which is already
 * open follows changes made through the AppModel. Each test calls make() before it dereferences
 * f.tools, builds the view, reads its starting state, changes the model and reads the view again.
 * The view is declared after the fixture, so it is destroyed first, while the model and tools
 * still exist. Label changes are read directly after the call that causes them; the activity log
 * and the full check are waited for.
 */
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"

#include "Activity/ActivityView.h"
#include "Design/FittedLabel.h"
#include "Design/StatTile.h"
#include "Diagnostics/DiagnosticsView.h"
#include "FullCheck/FullCheckModel.h"
#include "Health/AlertsModel.h"
#include "Report/ReportView.h"
#include "Shell/HomeView.h"
#include "Shell/Screens.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;
using velmora::test::waitFor;

namespace {

// Narrows the widget that makeScreen builds to the expected view type. With a null parent no other
// widget owns it, so a widget of another type is deleted here and the caller gets an empty
// pointer, which the tests' ASSERT_TRUE(view) reports before anything is dereferenced.
template <typename View>
std::unique_ptr<View> screen(ToolModels& tools, SidebarItem item)
{
    QWidget* made = makeScreen(tools, item, nullptr);
    auto* view = qobject_cast<View*>(made);
    if (!view)
        delete made;
    return std::unique_ptr<View>(view);
}

} // namespace

TEST(Screens, TheActivityLogFollowsTheActivityVersion)
{
    AppFixture f;
    AppModel& model = f.make();
    auto view = screen<ActivityView>(*f.tools, SidebarItem::activity);
    ASSERT_TRUE(view);
    QTableView* table = view->table();
    // The empty state is checked before anything is written, so the table seen later must come
    // from the entry added while the view is open.
    EXPECT_TRUE(waitFor([&] { return !view->showsTable(); }));

    QFuture<void> written = model.audit(QStringLiteral("organizer_undo"), QStringLiteral("Moved 3 files back"), 3, 0,
                                        QDateTime::currentDateTimeUtc());
    // A finished write does not by itself prove that the view has reloaded, so the wait also needs
    // the row to have reached the table's model.
    ASSERT_TRUE(waitFor([&] { return written.isFinished() && table->model()->rowCount() == 1; }));
    EXPECT_TRUE(view->showsTable());
    // Column 1 shows a readable title for the action code: organizer_undo becomes "Undid a sort",
    // not the detail text passed beside it.
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), QStringLiteral("Undid a sort"));
}

TEST(Screens, TheReportShowsASavingRecordedWhileItIsOpen)
{
    AppFixture f;
    AppModel& model = f.make();
    auto view = screen<ReportView>(*f.tools, SidebarItem::report);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->itemsTile()->valueLabel()->text(), QStringLiteral("0"));
    // There is no wait after this call, so the open tile has to go from 0 to 7, the second
    // argument, before recordSavings returns.
    model.recordSavings(5'000'000, 7, SavingsSource::cleaner);
    EXPECT_EQ(view->itemsTile()->valueLabel()->text(), QStringLiteral("7"));
    EXPECT_NE(view->breakdownCard(), nullptr);
}

TEST(Screens, DiagnosticsCountTheAuthorizedFoldersOfTheSettings)
{
    AppFixture f;
    AppModel& model = f.make();
    auto view = screen<DiagnosticsView>(*f.tools, SidebarItem::diagnostics);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->authorizedFolders()->text(), QStringLiteral("None"));
    model.updateSettings([&](AppSettings& settings) {
        settings.authorizedDirectories = {f.folder.mkdir(QStringLiteral("home/Desktop")),
                                          f.folder.mkdir(QStringLiteral("home/Downloads"))};
    });
    EXPECT_EQ(view->authorizedFolders()->text(), QStringLiteral("2"));
    // Only the start of the text is compared, up to and including the first line break; what
    // follows may vary.
    EXPECT_TRUE(view->databaseDetail()->text().startsWith(QStringLiteral("Schema v3 · integrity at launch: ok\n")));
}

TEST(Screens, HomeFollowsTheSettingsAndLeadsToTheTools)
{
    AppFixture f;
    AppModel& model = f.make();
    // An empty selection must lead to the home screen just as an explicit home does.
    for (auto selection : {std::optional(SidebarItem::home), std::optional<SidebarItem>()}) {
        QWidget* made = makeScreen(*f.tools, selection, nullptr);
        EXPECT_NE(qobject_cast<HomeView*>(made), nullptr);
        delete made;
    }
    auto view = screen<HomeView>(*f.tools, SidebarItem::home);
    ASSERT_TRUE(view);
    // isVisible() is false for children of a window that is not shown, so without this the button
    // checks below would say nothing about the folders.
    view->show();
    EXPECT_EQ(view->foldersLabel()->text(), QStringLiteral("None yet"));
    ASSERT_NE(view->addAllFoldersButton(), nullptr);
    EXPECT_TRUE(view->addAllFoldersButton()->isVisible());
    EXPECT_FALSE(view->changeFoldersButton()->isVisible());

    // Folders allowed elsewhere (the settings window) show without leaving the page.
    model.updateSettings([&](AppSettings& settings) {
        settings.authorizedDirectories = {f.folder.mkdir(QStringLiteral("home/Desktop")),
                                          f.folder.mkdir(QStringLiteral("home/Downloads"))};
    });
    EXPECT_EQ(view->foldersLabel()->text(), QStringLiteral("2 folders"));
    EXPECT_FALSE(view->addAllFoldersButton()->isVisible());
    int settingsWindows = 0;
    QObject::connect(&model, &AppModel::settingsWindowRequested, [&settingsWindows] { ++settingsWindows; });
    view->changeFoldersButton()->click();
    EXPECT_EQ(settingsWindows, 1);

    // Check Everything runs the check in place; its button waits for the end.
    // (Alerts off: its health step posts nothing.)
    f.tools->alerts().setEnabled(false);
    // Kept to prove that the click leaves the user on the same page.
    const std::optional<SidebarItem> selection = model.selection();
    view->checkEverythingButton()->click();
    EXPECT_TRUE(f.tools->fullCheck().isRunning());
    EXPECT_FALSE(view->checkEverythingButton()->isEnabled());
    EXPECT_EQ(model.selection(), selection);
    // The check is already running when click() returns and ends later; once it is seen to have
    // ended, the button must be enabled again and a result present.
    ASSERT_TRUE(waitFor([&] { return !f.tools->fullCheck().isRunning(); }, 60000));
    EXPECT_TRUE(view->checkEverythingButton()->isEnabled());
    EXPECT_TRUE(f.tools->fullCheck().result().has_value());
}
