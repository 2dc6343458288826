/*
 * Checks that CleanerView follows its CleanerModel and that its controls act on that model. The
 * fixture builds the app, gives the cleaner a recording trash and puts the page on top; tests then
 * change settings, scan or select and read the page's widgets. Data flows from the model's report
 * into the tree, tiles, notes and banners, and clicks flow back as selection changes, removals or
 * cleared messages. Scans and the closing of the sheet finish later, so tests wait for them before
 * reading the result.
 */
#include "Cleaner/CleanerView.h"

#include "Cleaner/CleanerConfirmSheet.h"
#include "Cleaner/CleanerModel.h"
#include "Cleaner/CleanerTreeModel.h"
#include "Cleaning/CleaningSupport.h"
#include "Design/EmptyStateView.h"
#include "Design/FittedLabel.h"
#include "Design/NoticeBanner.h"
#include "Design/StatTile.h"
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

namespace {

class CleanerViewTest : public ::testing::Test {
protected:
    AppFixture f;
    QDateTime now = QDateTime::currentDateTimeUtc();
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();

    QString area() const { return f.folder.file(QStringLiteral("area")); }
    // The index fills the %1 of the pattern: "a%1.tmp" with a count of 2 gives a0.tmp and a1.tmp.
    // The default age is old enough for the scan to report the files.
    void files(const QString& pattern, int count, qint64 age = 30 * kDay)
    {
        for (int i = 0; i < count; ++i)
            setAge(f.folder.write(QStringLiteral("area/") + pattern.arg(i), "x"), now, age);
    }
    CleanerView& make(const QStringList& folders)
    {
        AppSettings settings;
        settings.authorizedDirectories = folders;
        f.storeSettings(settings);
        AppModel& app = f.make();
        // Set before the page exists, so a move confirmed in the sheet ends in the recording
        // trash.
        f.tools->cleaner().setTrasher(trash);
        view = std::make_unique<CleanerView>(f.tools->cleaner(), app);
        view->resize(1000, 700);
        return *view;
    }
    CleanerModel& model() { return f.tools->cleaner(); }
    void scan()
    {
        model().scan();
        ASSERT_TRUE(waitFor([&] { return model().work().isFinished(); }));
    }

    // Declared after f and therefore destroyed before it: the page is built on the cleaner and the
    // app that f holds.
    std::unique_ptr<CleanerView> view;
};

QString tileValue(StatTile* tile)
{
    return tile->valueLabel()->text();
}

} // namespace

TEST_F(CleanerViewTest, EmptyStateIntroAndScanningHeader)
{
    CleanerView& page = make({});
    EXPECT_EQ(page.content(), CleanerView::Content::emptyState);
    EXPECT_EQ(page.headerButton(), nullptr);

    // The same page moves from the empty state to the intro when the settings change; it is not
    // built again.
    f.model->updateSettings([&](AppSettings& settings) { settings.authorizedDirectories = {area()}; });
    EXPECT_EQ(page.content(), CleanerView::Content::intro);
    EXPECT_TRUE(page.scanNowButton()->isEnabled());

    files(QStringLiteral("a%1.tmp"), 2);
    model().scan();
    // These checks run before any wait, so they see the page as scan() leaves it, with nothing
    // found yet.
    EXPECT_FALSE(page.scanNowButton()->isEnabled());
    EXPECT_EQ(page.headerTexts(), QStringList{QStringLiteral("0 found so far")});
    ASSERT_NE(page.headerButton(), nullptr);
    EXPECT_EQ(page.headerButton()->text(), QStringLiteral("Cancel"));
    ASSERT_TRUE(waitFor([&] { return model().work().isFinished(); }));

    EXPECT_EQ(page.content(), CleanerView::Content::results);
    ASSERT_NE(page.headerButton(), nullptr);
    EXPECT_EQ(page.headerButton()->text(), QStringLiteral("Scan Again"));
    EXPECT_EQ(tileValue(page.tiles()[0]), QStringLiteral("2"));
    EXPECT_EQ(tileValue(page.tiles()[2]), QStringLiteral("2"));
    EXPECT_TRUE(page.reviewButton()->isEnabled());
    // Only the area folder is allowed, not the whole home folder, so the page explains the missing
    // caches.
    EXPECT_EQ(page.notes(), QStringList{QStringLiteral(
                                "App caches in ~/.cache are not included because your whole home folder is not "
                                "allowed. Use “Add All Folders” to include them.")});
}

TEST_F(CleanerViewTest, GroupRowCapTriStateAndSheetCap)
{
    // 2001 files are one more than the sheet lists and far more than a group shows, so this one
    // group passes both caps.
    files(QStringLiteral("pile/f%1.tmp"), 2001);
    files(QStringLiteral("logs/l%1.log"), 500);
    // Much younger than the 30 * kDay of the others, so the scan skips these two and they appear
    // only in the note.
    files(QStringLiteral("young/y%1.tmp"), 2, 60);
    CleanerView& page = make({area()});
    scan();

    CleanerTreeModel* tree = page.listModel();
    ASSERT_EQ(tree->rowCount(), 2);
    const QModelIndex temp = tree->index(0, 0);
    const QModelIndex logs = tree->index(1, 0);
    EXPECT_EQ(tree->rowKind(temp), CleanerTreeModel::RowKind::tempGroup);
    // 500 file rows and one closing line make 501. The line stands at index 500 and covers the
    // other 2001 - 500 = 1501 files.
    EXPECT_EQ(tree->rowCount(temp), 501);
    const QModelIndex more = tree->index(500, 0, temp);
    EXPECT_EQ(tree->rowKind(more), CleanerTreeModel::RowKind::more);
    EXPECT_EQ(tree->group(temp).hiddenCount(), 1501);
    EXPECT_EQ(tree->rowCount(logs), 500); // exactly the cap: no extra line
    EXPECT_EQ(tree->group(logs).hiddenCount(), 0);
    EXPECT_EQ(temp.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(logs.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked); // medium: not chosen

    EXPECT_EQ(page.notes().value(0),
              QStringLiteral("2 items were skipped because they changed recently and may still be in use."));
    // The label takes its size from the same total as the fourth tile, so the two texts must
    // agree.
    EXPECT_EQ(page.selectionLabel()->text(), QStringLiteral("2001 selected · %1").arg(page.tiles()[3]->valueLabel()->text()));

    // The sheet lists 2,000 of the 2,001 chosen rows.
    page.openSheet();
    ASSERT_NE(page.sheet(), nullptr);
    EXPECT_EQ(page.sheet()->title(), QStringLiteral("Move 2001 items to the Trash?"));
    EXPECT_EQ(page.sheet()->list()->model()->rowCount(), 2000);
    // isVisibleTo() tells whether the label would show once the sheet does, so the check also
    // holds while the window is not on screen.
    EXPECT_TRUE(page.sheet()->moreLabel()->isVisibleTo(page.sheet()));
    EXPECT_EQ(page.sheet()->moreLabel()->text(), QStringLiteral("…and 1 more"));
    page.sheet()->cancelButton()->click();
    // The sheet does not go away within the click, so the test waits until the page has dropped
    // it.
    EXPECT_TRUE(waitFor([&] { return page.sheet() == nullptr; }));
    EXPECT_TRUE(model().phase().isIdle());

    // Partly chosen, then the whole group (also past the cap) through its box.
    const QList<TempFileItem> three = tree->group(logs).tempItems.mid(0, 3);
    // Selected through the model, not the tree, to see that the group follows changes made
    // elsewhere.
    model().setSelected(three, true);
    EXPECT_TRUE(tree->group(logs).isPartial());
    // A partly chosen group reports Unchecked, not Qt::PartiallyChecked; the partial state is
    // available only from isPartial().
    EXPECT_EQ(logs.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    ASSERT_TRUE(tree->setData(logs, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(tree->group(logs).isFull());
    // Ticking the group adds all 500 logs to the 2001 temporary files, which gives 2501.
    EXPECT_EQ(model().selected().size(), 2501);
    ASSERT_TRUE(tree->setData(temp, Qt::Unchecked, Qt::CheckStateRole));
    // Clearing the group drops all 2001 files, including the 1501 without a row of their own, and
    // leaves the 500 logs.
    EXPECT_EQ(model().selected().size(), 500);
    EXPECT_FALSE(tree->group(temp).isPartial());

    page.selectNoneButton()->click();
    EXPECT_TRUE(model().selected().isEmpty());
    EXPECT_FALSE(page.reviewButton()->isEnabled());
    page.selectRecommendedButton()->click();
    // The recommended choice is the one made after the scan: the temporary files without the logs.
    EXPECT_EQ(model().selected().size(), 2001);
}

TEST_F(CleanerViewTest, SheetMovesAndBannersCloseOneByOne)
{
    files(QStringLiteral("x%1.tmp"), 3);
    CleanerView& page = make({area()});
    scan();
    page.openSheet();
    ASSERT_NE(page.sheet(), nullptr);
    EXPECT_FALSE(page.sheet()->moreLabel()->isVisibleTo(page.sheet()));
    page.sheet()->moveButton()->click();
    // Both conditions are needed: the phase must be idle again and the future finished before the
    // results are read.
    ASSERT_TRUE(waitFor([&] { return model().phase().isIdle() && model().work().isFinished(); }));
    EXPECT_EQ(trash->trashed().size(), 3);
    ASSERT_NE(page.successBanner(), nullptr);
    EXPECT_TRUE(page.successBanner()->text().startsWith(QStringLiteral("Moved 3 of 3 items to the Trash")));
    EXPECT_EQ(page.listModel()->rowCount(), 0);
    EXPECT_EQ(page.allClean()->title(), QStringLiteral("All clean!"));

    model().setErrorMessage(QStringLiteral("Disk on fire"));
    ASSERT_NE(page.errorBanner(), nullptr);
    // Each banner stands for its own text in the model. Closing this one clears the message and
    // must leave the error and its banner alone.
    page.successBanner()->dismissButton()->click();
    EXPECT_FALSE(model().message().has_value());
    EXPECT_EQ(model().errorMessage(), std::optional<QString>(QStringLiteral("Disk on fire")));
    EXPECT_EQ(page.successBanner(), nullptr);
    ASSERT_NE(page.errorBanner(), nullptr);
}
