/*
 * Checks what the processor page and the update interval menu show for readings made up by the
 * tests. A test sets up the fixture's fake source, calls make() for the model, builds the page or
 * menu on that model and then pushes readings through with tick(). The assertions read back the
 * text on show, so they fix rounding and wording as well as the values themselves.
 */
#include "Stats/CPUStatsPage.h"
#include "Stats/HistoryChart.h"
#include "Stats/ProcessTable.h"
#include "Stats/StatsIntervalMenu.h"
#include "Stats/StatsModel.h"

#include "Stats/PageFixture.h"

#include <QMenu>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

using test::PageFixture;

TEST(CPUStatsPage, BeforeTheFirstReading)
{
    PageFixture f;
    f.make();
    CPUStatsPage page(*f.model);
    EXPECT_EQ(page.ringText(), QStringLiteral("\u2014"));
    EXPECT_EQ(page.chipValue("User"), QStringLiteral("\u2014"));
    EXPECT_EQ(page.chipValue("Idle"), QStringLiteral("\u2014"));
    // Before a reading the load average shows zero, while the shares of processor time show a
    // dash.
    EXPECT_EQ(page.chipValue("1 min"), QStringLiteral("0.00"));
    EXPECT_TRUE(page.coreLabels().isEmpty());
    EXPECT_EQ(page.layoutText(), QString());
    EXPECT_FALSE(page.showsPower()); // the fake has no power source
    EXPECT_FALSE(page.showsCoreKindLegend()); // one kind of core
    EXPECT_FALSE(page.chart()->showsPlot());
}

TEST(CPUStatsPage, ReadingsOfAHybridMachine)
{
    PageFixture f;
    CoreLayout layout;
    layout.performance = 1;
    layout.efficiency = 2;
    // The order of kinds is the order of the cores. Numbering starts again for each kind, so this
    // list gives P1, E1, E2.
    layout.kinds = {CoreKind::performance, CoreKind::efficiency, CoreKind::efficiency};
    f.source->layout = layout;
    f.make();
    CPUStatsPage page(*f.model);
    page.resize(900, 1200);
    page.show();
    StatsReading reading;
    // Busy 0.375 is user 0.25 plus system 0.125, which leaves 0.625 idle. Ring and chips round
    // halves up: 37.5 becomes 38%, 12.5 becomes 13% and 62.5 becomes 63%.
    reading.cpu = CPUSample{0.375, 0.25, 0.125, {0.5, 0.25, 1.0}, {1.5, 0.75, 0.25}};
    reading.processes = QList<ProcessUsage>{{10, QStringLiteral("<b>bold</b>"), 12.5, 1000, 1}, {11, QStringLiteral("idle"), 0, 10, 2}};
    f.tick(reading);
    EXPECT_EQ(page.ringText(), QStringLiteral("38%"));
    EXPECT_EQ(page.chipValue("User"), QStringLiteral("25%"));
    EXPECT_EQ(page.chipValue("System"), QStringLiteral("13%"));
    EXPECT_EQ(page.chipValue("Idle"), QStringLiteral("63%"));
    EXPECT_EQ(page.chipValue("1 min"), QStringLiteral("1.50"));
    EXPECT_EQ(page.chipValue("15 min"), QStringLiteral("0.25"));
    EXPECT_EQ(page.coreLabels(), (QStringList{"P1", "E1", "E2"}));
    EXPECT_EQ(page.coreHelps(), (QStringList{"Performance core 1", "Efficiency core 1", "Efficiency core 2"}));
    EXPECT_EQ(page.layoutText(), QStringLiteral("2 efficiency · 1 performance"));
    EXPECT_TRUE(page.showsCoreKindLegend());
    ASSERT_EQ(page.processTable()->rows().size(), 2);
    // The tags in the process name must come through as plain characters.
    EXPECT_EQ(page.processTable()->rows()[0], (std::pair<QString, QString>{"<b>bold</b>", "12.5%"}));
    // The pills drop the fraction that the ring rounds, so the same 0.375 reads 37% here and 38%
    // there.
    EXPECT_EQ(page.chart()->pillTexts(), (QStringList{"Now 37%", "Average 37%", "Peak 37%"}));
    f.tick(reading);
    EXPECT_TRUE(page.chart()->showsPlot());
    // The axis reaches 100 although the highest value is 37.5: it is not fitted to the data.
    EXPECT_EQ(page.chart()->axisTop(), 100.0);
    f.model->stop();
}

TEST(StatsIntervalMenu, LabelAndChoices)
{
    PageFixture f;
    f.make();
    StatsIntervalMenu menu(*f.model);
    EXPECT_EQ(menu.text(), QStringLiteral("Live · updates every 60 s"));
    QStringList options;
    // The asterisk marks the current choice. The section entry is not checkable and drops out, so
    // 10 sec has index 4 in options but 5 among the menu's actions.
    for (QAction* action : menu.menu()->actions())
        if (action->isCheckable())
            options.append(action->text() + (action->isChecked() ? QStringLiteral("*") : QString()));
    EXPECT_EQ(options, (QStringList{"1 sec", "2 sec", "3 sec", "5 sec", "10 sec", "15 sec", "30 sec", "60 sec*"}));
    menu.menu()->actions().at(5)->trigger(); // 10 sec (after the section)
    EXPECT_EQ(f.model->interval(), 10);
    EXPECT_EQ(menu.text(), QStringLiteral("Live · updates every 10 s"));
}
