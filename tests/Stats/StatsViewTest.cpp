#include "Stats/StatsView.h"

#include "Design/AdaptiveGrid.h"
#include "Stats/StatsGrid.h"

#include "Stats/PageFixture.h"
#include "Stats/StatsIntervalMenu.h"
#include "Stats/StatsModel.h"
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

// The current module's row carries the accent dot, and the header scrolls
// with the page; a new page starts at the top.
TEST(StatsView, TheCurrentRowHasTheDotAndTheHeaderScrollsWithThePage)
{
    test::AppFixture app;
    app.make();
    test::PageFixture f;
    f.make();
    StatsView view(*app.model, *f.model);
    view.resize(900, 300);
    view.show();
    test::settle();

    const auto dots = [&] {
        QList<StatsModule> shown;
        for (StatsModule module : allCases<StatsModule>()) {
            if (view.moduleDot(module)->isVisible())
                shown.append(module);
        }
        return shown;
    };
    EXPECT_EQ(dots(), QList<StatsModule>{StatsModule::cpu});
    EXPECT_EQ(view.headerTitle(), QStringLiteral("CPU"));
    QScrollArea* scroll = view.scrollArea();
    EXPECT_TRUE(scroll->widget()->isAncestorOf(view.intervalMenu()));
    EXPECT_TRUE(scroll->widget()->isAncestorOf(view.page()));
    // The dot is drawn in the row, at its right end.
    QPushButton* row = view.moduleButton(StatsModule::cpu);
    EXPECT_EQ(view.moduleDot(StatsModule::cpu)->parentWidget(), row);
    EXPECT_GT(view.moduleDot(StatsModule::cpu)->x(), row->width() / 2);

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ASSERT_GT(scroll->verticalScrollBar()->value(), 0);
    view.moduleButton(StatsModule::network)->click();
    test::settle();
    EXPECT_EQ(dots(), QList<StatsModule>{StatsModule::network});
    EXPECT_EQ(view.headerTitle(), QStringLiteral("Network"));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(scroll->widget()->isAncestorOf(view.page()));
}

// A grid of the pages keeps its columns while its cells fit them and drops
// to fewer, down to one, where they would be narrower than their contents.
TEST(StatsGrid, FewerColumnsWhereTheCellsWouldBeCut)
{
    QWidget page;
    QList<QWidget*> cells;
    for (int i = 0; i < 3; ++i) {
        auto* cell = new QLabel(QStringLiteral("A label of some width %1").arg(i));
        cells.append(cell);
    }
    auto* grid = qobject_cast<AdaptiveGrid*>(statsGrid(cells, 3, 10, &page));
    ASSERT_NE(grid, nullptr);
    int cell = 0;
    for (const QWidget* label : cells)
        cell = std::max(cell, label->minimumSizeHint().width());
    EXPECT_EQ(grid->minimumWidth(), cell);
    page.resize(4 * cell, 200);
    page.show();
    const struct {
        int width;
        int columns;
    } cases[] = {{3 * cell + 20, 3}, {3 * cell + 19, 2}, {2 * cell + 10, 2}, {2 * cell + 9, 1}, {cell, 1}};
    for (const auto& c : cases) {
        grid->resize(c.width, 100);
        test::settle();
        EXPECT_EQ(grid->columnCount(), c.columns) << c.width;
        for (QWidget* label : cells)
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << c.width;
    }
}

// A lone cell, or fewer cells than the width holds, takes the whole width:
// no empty column beside it squeezes its text.
TEST(StatsGrid, FewerCellsThanColumnsFillTheWidth)
{
    QWidget page;
    auto* cell = new QLabel(QStringLiteral("2096 MHz"));
    auto* grid = qobject_cast<AdaptiveGrid*>(statsGrid({cell}, 3, 10, &page));
    ASSERT_NE(grid, nullptr);
    page.resize(400, 200);
    page.show();
    grid->resize(6 * cell->minimumSizeHint().width(), 100);
    test::settle();
    EXPECT_EQ(grid->columnCount(), 1);
    EXPECT_EQ(cell->width(), grid->width());
}
