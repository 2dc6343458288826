#include "Stats/StatsView.h"

#include "Stats/PageFixture.h"
#include "Stats/StatsIntervalMenu.h"
#include "Stats/StatsModel.h"
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"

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
