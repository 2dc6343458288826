/*
 * Checks that the diagnostics widgets follow the model in both directions: clicks and picker
 * changes travel from the view to the model, and the model's state comes back as texts, symbols,
 * enabled buttons and visible lists. Each test builds the model before the view that refers to it,
 * so the view is destroyed first. What the user triggers shows at once, while the end of a check
 * and newly logged entries need the event loop and a wait.
 */
#include "AppModel/BuildInfo.h"
#include "Diagnostics/DiagnosticsModel.h"
#include "Diagnostics/DiagnosticsView.h"
#include "Diagnostics/LogEntryTableModel.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Store/ConversationStore.h"

#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::TestFolder;
using velmora::test::waitFor;

namespace {

class DiagnosticsViewTest : public ::testing::Test {
protected:
    // Declared before the store, so the database is released before the folder object is
    // destroyed.
    TestFolder folder;
    DiagnosticsLog log{DiagnosticsLog::sharedCapacity, LogLevel::debug};
    std::unique_ptr<ConversationStore> store = ConversationStore::open(folder.file(QStringLiteral("assistant.sqlite")));
};

} // namespace

TEST_F(DiagnosticsViewTest, TheDatabaseRowShowsTheStatusAndTheCheckResult)
{
    DiagnosticsModel model(log, store.get(), std::nullopt);
    DiagnosticsView view(model);
    EXPECT_EQ(view.databaseSymbol()->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(view.databaseSymbol()->tint(), SystemColor::green());
    // Plain text keeps a path or an error message that contains markup characters from being
    // rendered as rich text.
    EXPECT_EQ(view.databaseDetail()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.databaseDetail()->text(), QStringLiteral("Schema v3 · integrity at launch: ok\n") + store->status().path);

    view.integrityButton()->click();
    // The click runs its handlers directly, so the busy state is visible before the event loop
    // turns.
    EXPECT_EQ(view.integrityButton()->text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(view.integrityButton()->isEnabled());
    // The button coming back is the sign that the check has ended.
    ASSERT_TRUE(waitFor([&] { return view.integrityButton()->isEnabled(); }));
    EXPECT_EQ(view.integrityButton()->text(), QStringLiteral("Run Integrity Check"));
    EXPECT_TRUE(view.databaseDetail()->text().startsWith(
        QStringLiteral("Schema v3 · integrity at launch: ok · latest check: ok\n")));
}

TEST_F(DiagnosticsViewTest, WithoutADatabaseTheRowWarnsAndTheCheckIsDisabled)
{
    DiagnosticsModel model(log, nullptr, QStringLiteral("unable to open database file"));
    DiagnosticsView view(model);
    EXPECT_EQ(view.databaseSymbol()->symbol(), QStringLiteral("exclamationmark.circle.fill"));
    EXPECT_EQ(view.databaseSymbol()->tint(), SystemColor::orange());
    // A name on the label does not prove that the picture exists, and the icon test's own list
    // lacks this symbol, so its resource is looked up here.
    EXPECT_FALSE(SymbolIcon::resourcePath(view.databaseSymbol()->symbol()).isEmpty());
    EXPECT_EQ(view.databaseDetail()->text(), QStringLiteral("Failed to open: unable to open database file"));
    EXPECT_FALSE(view.integrityButton()->isEnabled());
}

TEST_F(DiagnosticsViewTest, TheFolderRowSaysNoneWithoutFolders)
{
    DiagnosticsModel model(log, store.get(), std::nullopt);
    DiagnosticsView view(model);
    // The folder count is handed to the view by its owner; the model is not involved.
    view.setAuthorizedFolderCount(0);
    EXPECT_EQ(view.authorizedFolders()->text(), QStringLiteral("None"));
    view.setAuthorizedFolderCount(2);
    EXPECT_EQ(view.authorizedFolders()->text(), QStringLiteral("2"));
}

TEST_F(DiagnosticsViewTest, ListsShowTheirEntriesOrTheirEmptyTexts)
{
    log.debug(QStringLiteral("scan"), QStringLiteral("walked 10 folders"));
    log.error(QStringLiteral("mail"), QStringLiteral("login refused"));
    DiagnosticsModel model(log, store.get(), std::nullopt);
    DiagnosticsView view(model);

    ASSERT_TRUE(view.showsRecentErrors());
    ASSERT_TRUE(view.showsLog());
    // The pointer is used again after the filter change, so the view must keep this model object
    // and update its rows in place.
    const QAbstractItemModel* rows = view.logView()->model();
    ASSERT_EQ(rows->rowCount(), 1); // the filter starts at info
    EXPECT_EQ(rows->index(0, LogEntryTableModel::levelColumn).data().toString(), QStringLiteral("ERROR"));
    EXPECT_EQ(rows->index(0, LogEntryTableModel::categoryColumn).data().toString(), QStringLiteral("mail"));
    EXPECT_EQ(rows->index(0, LogEntryTableModel::messageColumn).data().toString(), QStringLiteral("login refused"));

    QComboBox* picker = view.filterPicker();
    QStringList options;
    for (int i = 0; i < picker->count(); ++i)
        options.append(picker->itemText(i));
    EXPECT_EQ(options, (QStringList{"Debug and above", "Info and above", "Warning and above", "Error and above"}));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Info and above"));
    // Index 0 is "Debug and above". The debug entry was logged before the error, so it appears
    // below it, in row 1.
    picker->setCurrentIndex(0);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(1, LogEntryTableModel::levelColumn).data().toString(), QStringLiteral("DEBUG"));

    view.clearButton()->click();
    EXPECT_FALSE(view.showsRecentErrors());
    EXPECT_FALSE(view.showsLog());
    EXPECT_EQ(view.noErrorsLabel()->text(), QStringLiteral("No errors recorded in this session."));
    EXPECT_EQ(view.noEntriesLabel()->text(), QStringLiteral("No log entries at this level."));

    // A warning fills the log list but is no error, so the error list must keep showing its empty
    // text.
    log.warning(QStringLiteral("watch"), QStringLiteral("folder gone"));
    ASSERT_TRUE(waitFor([&] { return view.showsLog(); }));
    EXPECT_FALSE(view.showsRecentErrors());
}

TEST_F(DiagnosticsViewTest, TheAppRowShowsTheBuildsVersionAndCommit)
{
    DiagnosticsModel model(log, store.get(), std::nullopt);
    DiagnosticsView view(model);
    // Follows the same rule as the model's version text: a build without a commit shows "-" in the
    // brackets.
    const QString expected = BuildInfo::version() + QStringLiteral(" (")
        + (BuildInfo::commit().isEmpty() ? QStringLiteral("-") : BuildInfo::commit()) + u')';
    bool shown = false;
    // The test searches all labels of the view, so it does not depend on where the row is placed.
    for (const QLabel* label : view.findChildren<QLabel*>())
        shown = shown || label->text() == expected;
    EXPECT_TRUE(shown) << expected.toStdString();
}
