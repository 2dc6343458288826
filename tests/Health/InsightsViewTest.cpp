/*
 * Checks the widgets that present a HealthMonitor: the insights screen with its learning card,
 * tiles, chart and detail, then the live badge, a single tile and the title of an insight's
 * button. Data reaches the screen through the monitor: the fixture stores a history, start() loads
 * it, and the view reads it and follows later changes without being rebuilt. Showing the view
 * claims live readings and hiding it gives them up. The interval and the selected metric are kept
 * in the monitor, so widgets sharing one monitor agree on them.
 */
#include "Health/InsightsView.h"

#include "Health/HealthMonitor.h"
#include "Health/InsightCard.h"
#include "Health/LiveBadge.h"
#include "Health/MetricChart.h"
#include "Health/MetricDetailView.h"
#include "Health/MetricTile.h"
#include "Health/MonitorFixture.h"
#include "Shell/MainWindow.h"
#include "Shell/Widget/WidgetModel.h"
#include "Shell/WidgetPanel.h"
#include "Support/CountingHealth.h"
#include "Support/PathOverride.h"
#include "Support/TestEnv.h"
#include "Store/Localization.h"

#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::kBoot;
using velmora::test::kNow;
using velmora::test::MonitorFixture;
using velmora::test::reading;
using velmora::test::waitFor;

namespace {

// `count` readings evenly spread over `days` days up to `kNow`.
QList<SystemSnapshot> spread(int count, double days)
{
    QList<SystemSnapshot> history;
    // Days may be fractional: 6.5 days become 561,600 s.
    const qint64 span = qint64(days * 86'400);
    for (int i = 0; i < count; ++i) {
        // Runs from the oldest reading to the newest, which falls exactly on kNow. With 14
        // readings over 6.5 days the step is 561,600 / 13 = 43,200 s, so the ages go 561,600,
        // 518,400 and so on down to 0. Multiplying before dividing keeps the whole-number rounding
        // small, and a single reading is handled apart because count - 1 would be a division by
        // zero.
        const qint64 before = count == 1 ? 0 : span - span * i / (count - 1);
        history.append(reading(kNow.addSecs(-before), kBoot));
    }
    return history;
}

// Keeps the order of the tiles, so comparing the result checks their sequence as well as their
// presence.
QList<HealthMetric> metricsOf(const QList<MetricTile*>& tiles)
{
    QList<HealthMetric> metrics;
    for (const MetricTile* tile : tiles)
        metrics.append(tile->metric());
    return metrics;
}

} // namespace

TEST(InsightsView, TheLearningCardCountsTheDaysOfHistory)
{
    struct Case {
        const char* name;
        int count;
        double days;
        double progress;
        const char* headline;
        const char* text;
    };
    const Case cases[] = {
        {"6.5 days", 14, 6.5, 6.5 / 7, "Learning how your computer normally behaves",
         "14 readings so far. Comparisons become reliable after about a week of use."},
        {"9.8 days", 20, 9.8, 1, "I know how your computer normally behaves",
         "20 readings over 9 days. Changes are compared week to week."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorFixture f;
        f.storeHistory(spread(c.count, c.days));
        auto monitor = f.monitor();
        monitor->start();
        ASSERT_TRUE(MonitorFixture::checked(*monitor));
        // The start's check stored nothing more: the newest is from now.
        ASSERT_EQ(monitor->history().size(), c.count);
        InsightsView view(*monitor);
        EXPECT_NEAR(view.learningProgress(), c.progress, 1e-9);
        EXPECT_EQ(view.learningHeadline(), QString::fromUtf8(c.headline));
        EXPECT_EQ(view.learningText(), QString::fromUtf8(c.text));
        // Readings alone make no insight, so the empty card shows even when the week is complete.
        EXPECT_TRUE(view.showsEmptyInsights());
        EXPECT_TRUE(view.insightCards().isEmpty());
    }
}

// The monitor is not started, so there is no first or last reading to measure from; progress must
// come out as 0 and the readings and the chart stay hidden.
TEST(InsightsView, AnEmptyHistoryShowsNoReadingsAndTheEmptyCard)
{
    MonitorFixture f;
    auto monitor = f.monitor();
    InsightsView view(*monitor);
    EXPECT_EQ(view.learningProgress(), 0);
    EXPECT_EQ(view.learningHeadline(), QStringLiteral("Learning how your computer normally behaves"));
    EXPECT_EQ(view.learningText(),
              QStringLiteral("0 readings so far. Comparisons become reliable after about a week of use."));
    EXPECT_TRUE(view.showsEmptyInsights());
    EXPECT_FALSE(view.showsReadings());
    EXPECT_FALSE(view.showsSpaceChart());
    EXPECT_EQ(view.checkButton()->text(), QStringLiteral("Check Now"));
}

TEST(InsightsView, TilesFollowTheLiveReadingAndTheChartTheSecondPoint)
{
    MonitorFixture f;
    SystemSnapshot live = reading(kNow, kBoot);
    live.latencyMs = 21;
    live.batteryMaxCapacityPercent = 91;
    live.batteryCycles = 12;
    // Captured by reference, so `live` has to outlast the monitor, which it does by being declared
    // before it.
    f.health.liveSnapshot = [&live](const QDateTime&) { return live; };
    // At 600 s old this reading is inside the 3000 s spacing, so the start's check adds nothing
    // and the chart begins with a single point.
    f.storeHistory({reading(kNow.addSecs(-600), kBoot)});
    auto monitor = f.monitor();
    monitor->start();
    ASSERT_TRUE(MonitorFixture::checked(*monitor));
    ASSERT_EQ(monitor->history().size(), 1);

    InsightsView view(*monitor);
    view.resize(900, 800);
    view.show();
    // Nothing here calls startLive(): showing the view made that claim, and the first reading
    // arrives some time later.
    ASSERT_TRUE(waitFor([&] { return monitor->live().has_value(); }));
    EXPECT_TRUE(monitor->liveTimer().isActive());
    EXPECT_TRUE(view.showsReadings());
    // No disk data: both SSD tiles gone; startup stays with its dash.
    EXPECT_EQ(metricsOf(view.tiles()), (QList<HealthMetric>{HealthMetric::freeSpace, HealthMetric::battery,
                                                            HealthMetric::latency, HealthMetric::startup,
                                                            HealthMetric::autoStart, HealthMetric::crashes}));
    // The battery tile joins two values of the live reading, the capacity of 91 and the 12 cycles.
    // The stored reading has neither, so this also shows that the tiles use the live one.
    EXPECT_EQ(view.tiles()[1]->value(), QStringLiteral("91% · 12"));
    EXPECT_EQ(view.tiles()[3]->value(), QStringLiteral("—"));
    // One stored point: no chart.
    EXPECT_FALSE(view.showsSpaceChart());

    f.now = kNow.addSecs(3'600);
    // An hour later the forced check is past its 60 s spacing and stores a second point. The view
    // then shows the chart by itself.
    monitor->check(true);
    ASSERT_TRUE(MonitorFixture::checked(*monitor));
    ASSERT_EQ(monitor->history().size(), 2);
    EXPECT_TRUE(view.showsSpaceChart());

    // Leaving the screen gives up its claim.
    view.hide();
    EXPECT_FALSE(monitor->liveTimer().isActive());
}

// The button follows the monitor in both directions: the click starts a check and locks the
// button, and the end of the check restores its text and enables it again.
TEST(InsightsView, CheckNowIsDisabledWhileChecking)
{
    MonitorFixture f;
    auto monitor = f.monitor();
    InsightsView view(*monitor);
    view.checkButton()->click();
    EXPECT_TRUE(monitor->isChecking());
    EXPECT_EQ(view.checkButton()->text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(view.checkButton()->isEnabled());
    ASSERT_TRUE(MonitorFixture::checked(*monitor));
    EXPECT_EQ(view.checkButton()->text(), QStringLiteral("Check Now"));
    EXPECT_TRUE(view.checkButton()->isEnabled());
}

TEST(InsightsView, ATileOpensItsDetailAndClosingClearsTheSelection)
{
    MonitorFixture f;
    // A stored reading is needed for the tiles to appear; with an empty history there would be
    // nothing to click.
    f.storeHistory({reading(kNow.addSecs(-600), kBoot)});
    auto monitor = f.monitor();
    monitor->start();
    ASSERT_TRUE(MonitorFixture::checked(*monitor));
    InsightsView view(*monitor);
    view.show();
    ASSERT_FALSE(view.tiles().isEmpty());
    view.tiles().first()->click();
    // The choice is recorded in the monitor, not just in the view, which lets other windows open a
    // detail the same way.
    EXPECT_EQ(monitor->selectedMetric(), HealthMetric::freeSpace);
    ASSERT_NE(view.detailView(), nullptr);
    EXPECT_EQ(view.detailView()->metric(), HealthMetric::freeSpace);
    view.detailView()->closeButton()->click();
    EXPECT_EQ(monitor->selectedMetric(), std::nullopt);
    // Once closed, detailView() gives null, so a pointer taken from it earlier must not be kept.
    EXPECT_EQ(view.detailView(), nullptr);
}

TEST(LiveBadge, TwoBadgesShowOneIntervalAndTheMenuSetsIt)
{
    MonitorFixture f;
    auto monitor = f.monitor();
    LiveBadge full(*monitor, false);
    LiveBadge compact(*monitor, true);
    EXPECT_EQ(full.labelText(), QStringLiteral("Live · updates every 2 s"));
    EXPECT_EQ(compact.labelText(), QStringLiteral("2 sec"));
    QStringList items;
    QAction* ten = nullptr;
    for (QAction* action : compact.intervalMenu()->actions()) {
        // Entries that cannot be checked are not interval choices and are left out of the
        // comparison.
        if (!action->isCheckable())
            continue;
        items.append(action->text() + (action->isChecked() ? QStringLiteral(" ✓") : QString()));
        // The action's data holds the interval in seconds, so the choice is found without reading
        // its translated text.
        if (action->data().toInt() == 10)
            ten = action;
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("1 sec"), QStringLiteral("2 sec ✓"), QStringLiteral("3 sec"),
                                  QStringLiteral("5 sec"), QStringLiteral("10 sec"), QStringLiteral("15 sec"),
                                  QStringLiteral("30 sec"), QStringLiteral("60 sec")}));
    ASSERT_NE(ten, nullptr);
    // Chosen in the compact badge's menu, yet the full badge must change too, since both take the
    // interval from the monitor.
    ten->trigger();
    EXPECT_EQ(monitor->liveInterval(), 10);
    EXPECT_EQ(full.labelText(), QStringLiteral("Live · updates every 10 s"));
    EXPECT_EQ(compact.labelText(), QStringLiteral("10 sec"));
    // The other menu's tick has to move as well, and exactly one entry may carry it.
    for (QAction* action : full.intervalMenu()->actions()) {
        if (action->isCheckable()) {
            EXPECT_EQ(action->isChecked(), action->data().toInt() == 10);
        }
    }

    // A reading pulses both; the badge made after it does not.
    EXPECT_EQ(full.pulse(), 0);
    monitor->startLive();
    ASSERT_TRUE(waitFor([&] { return monitor->liveUpdatedAt().has_value(); }));
    EXPECT_GT(full.pulse(), 0);
    EXPECT_GT(compact.pulse(), 0);
    // The monitor already has a reading when this badge is made. A pulse answers the arrival of a
    // reading, not the fact that one exists.
    LiveBadge later(*monitor, true);
    EXPECT_EQ(later.pulse(), 0);
    monitor->stopLive();
}

TEST(MetricTile, ShowsTheReadingAndTheHintOnlyWhileHovering)
{
    SystemSnapshot snapshot = reading(kNow, kBoot);
    MetricTile tile(HealthMetric::ssdTemperature, snapshot, false);
    // Without a disk sample or a sensor value the temperature is unknown and shows as a dash, not
    // as zero.
    EXPECT_EQ(tile.value(), QStringLiteral("—"));
    EXPECT_EQ(tile.toolTip(), QStringLiteral("Show the chart"));
    EXPECT_FALSE(tile.showsHint());
    snapshot.disk = DiskHealthSample{kNow, QString(), 3, 0, 47, 0};
    // The tile is handed the changed snapshot explicitly. The 47 in the disk sample is the
    // temperature it then shows.
    tile.setSnapshot(snapshot);
    EXPECT_EQ(tile.value(), QStringLiteral("47 °C"));
    int clicks = 0;
    QObject::connect(&tile, &MetricTile::clicked, [&] { ++clicks; });
    tile.resize(240, 60);
    QEnterEvent enter(QPointF(120, 30), QPointF(120, 30), QPointF(120, 30));
    // Hovering is simulated by sending the event directly. sendEvent delivers it before returning,
    // so the result can be read on the next line without running the event loop.
    QCoreApplication::sendEvent(&tile, &enter);
    EXPECT_TRUE(tile.isHovering());
    EXPECT_TRUE(tile.showsHint());
    // A click on empty space between the texts belongs to the tile.
    tile.click();
    EXPECT_EQ(clicks, 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&tile, &leave);
    EXPECT_FALSE(tile.showsHint());
}

// The startup insight's button says what it opens here: the desktop's own
// autostart settings where a settings program is installed, else the folder.
TEST(InsightCard, TheStartupButtonNamesWhatItOpens)
{
    test::TestFolder folder;
    // The program search is pointed at an empty folder, so settings programs installed on the test
    // machine cannot affect the first title.
    const test::PathOverride path(folder.mkdir(QStringLiteral("bin")));
    EXPECT_EQ(InsightCard::actionTitle(Insight::Action::loginItems), QStringLiteral("Open autostart folder"));
    // The script only has to be found. The title changes on the very next call, so the search
    // result must not be remembered between calls.
    folder.writeScript(QStringLiteral("bin/lxqt-config-session"), "exit 0\n");
    EXPECT_EQ(InsightCard::actionTitle(Insight::Action::loginItems), QStringLiteral("Open autostart settings"));
    Localization::loadLanguage(QStringLiteral("bg"));
    EXPECT_EQ(InsightCard::actionTitle(Insight::Action::loginItems),
              QStringLiteral("Отвори настройките за автоматично стартиране"));
    // The language is shared by the whole process; the tests that follow expect English texts.
    Localization::loadLanguage(QStringLiteral("en"));
}
