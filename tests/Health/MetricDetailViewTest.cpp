/*
 * Checks the detail sheet of one metric and the chart inside it: the statistics, value axis,
 * threshold, bars, date marks and text list, then the sheet's layout and the way to it from the
 * small widget. DetailFixture::loaded turns a list of readings into a monitor holding exactly
 * those, and the view reads its points from that monitor. Ranges are cut from the view's own
 * clock, so tests that depend on a range call setClock with kNow before reading the results.
 * Charts take their language when they are made, which makes the order of the language calls
 * matter.
 */
#include "Health/MetricDetailView.h"

#include "Health/HealthMonitor.h"
#include "Health/InsightsView.h"
#include "Health/MetricChart.h"
#include "Health/MetricTile.h"
#include "Health/MonitorFixture.h"
#include "Shell/MainWindow.h"
#include "Shell/Widget/WidgetModel.h"
#include "Shell/WidgetPanel.h"
#include "Store/Localization.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

#include <algorithm>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::kBoot;
using velmora::test::kNow;
using velmora::test::MonitorFixture;
using velmora::test::reading;
using velmora::test::waitFor;

namespace {

// A monitor whose history is `history` (the start's check adds nothing:
// the clock stands at the newest reading).
struct DetailFixture : MonitorFixture {
    // Expects the readings oldest first, because the last one sets the clock and the boot time.
    std::unique_ptr<HealthMonitor> loaded(const QList<SystemSnapshot>& history)
    {
        if (!history.isEmpty()) {
            storeHistory(history);
            now = history.last().date;
            // A boot time other than the newest reading's would look like a reboot, and the
            // start's check would then store an extra snapshot.
            boot = history.last().bootTime.value_or(kBoot);
        }
        // Made after the file, clock and boot time are in place, as start() works from all three.
        auto made = monitor();
        // With no history the monitor is left unstarted: a first run stores a snapshot, and the
        // history would no longer be empty.
        if (!history.isEmpty()) {
            made->start();
            // A fatal ASSERT returns without a value, which does not compile in a function that
            // returns a pointer, so EXPECT is used here.
            EXPECT_TRUE(checked(*made));
        }
        return made;
    }
};

// Readings that differ in age and temperature alone, so the statistics can be worked out from the
// arguments.
SystemSnapshot withDisk(qint64 secondsBefore, int temperature)
{
    SystemSnapshot snapshot = reading(kNow.addSecs(-secondsBefore), kBoot);
    snapshot.disk = DiskHealthSample{snapshot.date, QStringLiteral("k"), 2, 0, temperature, 0};
    return snapshot;
}

} // namespace

TEST(MetricDetailView, AnEmptyRangeShowsDashesAndTheNotice)
{
    DetailFixture f;
    auto monitor = f.loaded({});
    MetricDetailView view(HealthMetric::latency, *monitor);
    // A new sheet opens on the week, not on the first tab.
    EXPECT_EQ(view.range(), MetricRange::week);
    EXPECT_EQ(view.rangeBar()->count(), 4);
    EXPECT_EQ(view.rangeBar()->tabText(0), QStringLiteral("24 hours"));
    // The five boxes are now, lowest, highest, average and change, in that order.
    EXPECT_EQ(view.statTexts(), QStringList(5, QStringLiteral("—")));
    EXPECT_FALSE(view.showsChart());
    // Latency has no list of its own; crashes and automatic programs do.
    EXPECT_TRUE(view.detailTexts().isEmpty());
}

TEST(MetricDetailView, TheDayRangeCutsFromNow)
{
    DetailFixture f;
    // Readings 49, 48 and 25 hours old.
    auto monitor = f.loaded({withDisk(49 * 3600, 40), withDisk(48 * 3600, 50), withDisk(25 * 3600, 45)});
    MetricDetailView view(HealthMetric::ssdTemperature, *monitor);
    // The fixture's clock was set to the newest reading, 25 hours before kNow. The view needs kNow
    // itself, or that reading would fall inside the last 24 hours.
    view.setClock([] { return kNow; });
    // Now is the last reading, 45. The average is (40 + 50 + 45) / 3 = 45, and the change is last
    // minus first, 45 - 40 = +5.
    EXPECT_EQ(view.statTexts(), (QStringList{QStringLiteral("45 °C"), QStringLiteral("40 °C"), QStringLiteral("50 °C"),
                                             QStringLiteral("45 °C"), QStringLiteral("+5 °C")}));
    ASSERT_TRUE(view.showsChart());
    // 40 to 50 °C: 38.5 up to at least 75, read from the axis.
    EXPECT_EQ(view.chart()->valueRange(), std::make_pair(38.5, 75.0));
    EXPECT_EQ(view.chart()->valueAxisTitle(), QStringLiteral("°C"));
    // Marks on round values inside the domain.
    EXPECT_EQ(view.chart()->valueTicks(), (QList<double>{40, 50, 60, 70}));
    // The threshold is drawn as a level line at 70. The axis reaches 75 even though the readings
    // end at 50, so the line stays in view.
    ASSERT_NE(view.chart()->thresholdLine(), nullptr);
    for (const QPointF& point : view.chart()->thresholdLine()->points())
        EXPECT_EQ(point.y(), 70);
    EXPECT_EQ(view.chart()->threshold()->caption, QStringLiteral("70 °C"));

    // The first tab is the last 24 hours. The newest reading is 25 hours old, so the range is
    // empty although the history is not.
    view.rangeBar()->setCurrentIndex(0);
    EXPECT_EQ(view.range(), MetricRange::day);
    // "Now" still shows the newest stored reading, outside the range.
    EXPECT_EQ(view.statTexts(), (QStringList{QStringLiteral("45 °C"), QStringLiteral("—"), QStringLiteral("—"),
                                             QStringLiteral("—"), QStringLiteral("—")}));
    EXPECT_FALSE(view.showsChart());
}

TEST(MetricDetailView, BatteryHasItsServiceLineAndStartupItsHourBars)
{
    DetailFixture f;
    QList<SystemSnapshot> history;
    for (int i = 0; i < 3; ++i) {
        // Readings three, two and one days old, each with a boot 100 s before it, so every one
        // belongs to a different start of the computer.
        SystemSnapshot snapshot = reading(kNow.addSecs(-86'400 * (3 - i)), kNow.addSecs(-86'400 * (3 - i) - 100));
        snapshot.batteryMaxCapacityPercent = 86 + 2 * i;
        snapshot.startupSeconds = 20 + i;
        history.append(snapshot);
    }
    auto monitor = f.loaded(history);

    MetricDetailView battery(HealthMetric::battery, *monitor);
    battery.setClock([] { return kNow; });
    // The capacities are 86, 88 and 90, yet the axis begins at 75 so that the service line at 80
    // can be seen.
    EXPECT_EQ(battery.chart()->valueRange(), std::make_pair(75.0, 100.0));
    EXPECT_EQ(battery.chart()->valueTicks(), (QList<double>{75, 80, 85, 90, 95, 100}));
    ASSERT_TRUE(battery.chart()->threshold().has_value());
    EXPECT_EQ(battery.chart()->threshold()->caption, QStringLiteral("Service recommended below 80%"));
    EXPECT_FALSE(battery.chart()->drawsBars());

    MetricDetailView startup(HealthMetric::startup, *monitor);
    startup.setClock([] { return kNow; });
    ASSERT_TRUE(startup.showsChart());
    EXPECT_TRUE(startup.chart()->drawsBars());
    ASSERT_EQ(startup.chart()->bars().size(), 3);
    // The time axis counts in milliseconds, so a startup bar is 3,600,000 wide, one hour.
    for (const QRectF& bar : startup.chart()->bars())
        EXPECT_EQ(bar.width(), 3'600'000.0);
    EXPECT_EQ(startup.chart()->threshold(), std::nullopt);

    MetricDetailView crashes(HealthMetric::crashes, *monitor);
    crashes.setClock([] { return kNow; });
    ASSERT_EQ(crashes.chart()->bars().size(), 3);
    // Crash bars are a full day wide, 86,400,000 ms.
    EXPECT_EQ(crashes.chart()->bars().first().width(), 86'400'000.0);
}

// The date axis writes month names in the interface's language.
TEST(MetricDetailView, DateAxisFollowsTheInterfaceLanguage)
{
    const QDateTime date(QDate(2026, 12, 9), QTime(12, 0));
    Localization::loadLanguage(QStringLiteral("bg"));
    // These two charts are made while Bulgarian is loaded and must keep its month names after the
    // switch below. The points are set after the switch, which shows that the language is fixed
    // when the chart is made and not when it gets its data.
    MetricChart bulgarian(HealthMetric::ssdTemperature, MetricChart::Look::detail);
    MetricChart overview(HealthMetric::freeSpace, MetricChart::Look::overview);
    // Switched back before the third chart is made; this also leaves English in place for later
    // tests.
    Localization::loadLanguage(QStringLiteral("en"));
    MetricChart english(HealthMetric::ssdTemperature, MetricChart::Look::detail);
    // Three days apart, enough for the axis to mark days instead of hours.
    const QList<MetricPoint> days = {{date.addDays(-3), 40}, {date, 45}};
    for (MetricChart* chart : {&bulgarian, &overview, &english})
        chart->setPoints(days);
    EXPECT_EQ(bulgarian.dateLabel(date), QStringLiteral("9 дек"));
    EXPECT_EQ(overview.dateLabel(date), QStringLiteral("9 дек"));
    EXPECT_EQ(english.dateLabel(date), QStringLiteral("9 Dec"));
    // Over less than a day and a half the marks are hours.
    bulgarian.setPoints({{date.addSecs(-6 * 3600), 40}, {date, 45}});
    EXPECT_EQ(bulgarian.dateLabel(date), QStringLiteral("12:00"));
    // Going back to the longer span brings the day labels back, so the form is chosen anew each
    // time points are set.
    bulgarian.setPoints(days);
    EXPECT_EQ(bulgarian.dateLabel(date), QStringLiteral("9 дек"));
}

// The date axis widens to whole hours or days so that its marks fall on
// round hours or midnights, never more than ten of them.
TEST(MetricDetailView, DateMarksFallOnHoursOrMidnights)
{
    // Local time, because the marks have to fall on the hours and midnights the user sees.
    const auto at = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
    };
    // The marks hold the first and last position, their number, and whether they are hours. From
    // 10:20 to 16:05 widens to 10:00 to 17:00, eight hourly marks. From 2:00 to 23:00 is 21 hours,
    // or seven steps of three. In the last case 10 November to 10 December is 30 days, not a
    // multiple of four, so the end moves on to 12 December: 32 days, eight steps, nine marks.
    struct Case {
        qint64 first, last;
        DateMarks marks;
    } cases[] = {
        {at(12, 9, 10, 20), at(12, 9, 16, 5), {at(12, 9, 10, 0), at(12, 9, 17, 0), 8, true}},
        {at(12, 9, 2, 30), at(12, 9, 22, 10), {at(12, 9, 2, 0), at(12, 9, 23, 0), 8, true}}, // every 3 hours
        {at(12, 3, 13, 45), at(12, 9, 12, 0), {at(12, 3, 0, 0), at(12, 10, 0, 0), 8, false}},
        {at(11, 10, 5, 0), at(12, 9, 12, 0), {at(11, 10, 0, 0), at(12, 12, 0, 0), 9, false}}, // every 4 days
    };
    for (const Case& c : cases)
        EXPECT_EQ(dateMarks(c.first, c.last), c.marks) << c.first;
}

TEST(MetricDetailView, TheCrashListGoesByCountAndFollowsTheLiveReading)
{
    DetailFixture f;
    SystemSnapshot stored = reading(kNow, kBoot);
    stored.crashesLast7Days = {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 4}, {QStringLiteral("C"), 2}};
    auto monitor = f.loaded({stored});
    MetricDetailView view(HealthMetric::crashes, *monitor);
    // Sorted by count, highest first, and not in stored order. The Now box adds the counts up: 1 +
    // 4 + 2 = 7.
    EXPECT_EQ(view.detailTexts(), (QStringList{QStringLiteral("Crashes by app (7 days)"), QStringLiteral("• B: 4"),
                                               QStringLiteral("• C: 2"), QStringLiteral("• A: 1")}));
    EXPECT_EQ(view.statTexts().first(), QStringLiteral("7"));

    // Live readings replace the stored one.
    DetailFixture g;
    SystemSnapshot live = reading(kNow, kBoot);
    live.crashesLast7Days = {{QStringLiteral("D"), 1}};
    g.health.liveSnapshot = [live](const QDateTime&) { return live; };
    auto second = g.loaded({stored});
    // The view exists before the first live reading, so it has to update itself when one arrives.
    MetricDetailView following(HealthMetric::crashes, *second);
    second->startLive();
    ASSERT_TRUE(waitFor([&] { return second->live().has_value(); }));
    // The live list replaces the stored one as a whole; A, B and C are gone, not merged with D.
    EXPECT_EQ(following.detailTexts(), (QStringList{QStringLiteral("Crashes by app (7 days)"), QStringLiteral("• D: 1")}));
    EXPECT_EQ(following.statTexts().first(), QStringLiteral("1"));
    second->stopLive();
}

// Thirty-one programs start automatically: every line keeps a full line's
// height, none overlaps the next, and the list scrolls inside the sheet.
TEST(MetricDetailView, ALongProgramListStaysReadable)
{
    DetailFixture f;
    SystemSnapshot stored = reading(kNow, kBoot);
    for (int i = 0; i < 31; ++i)
        stored.autoStartItems.append(QStringLiteral("org.example.Program%1.desktop").arg(i));
    auto monitor = f.loaded({stored});
    MetricDetailView view(HealthMetric::autoStart, *monitor);
    // Asked to be as small as a sheet may be: the chart keeps its height.
    view.resize(MetricDetailView::sheetWidth, MetricDetailView::sheetMinimumHeight);
    view.show();
    // Layout requests are handled through the event loop, so sizes are read after the pending
    // events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.chart()->height(), view.chart()->minimumHeight());
    EXPECT_GE(view.height(), view.layout()->minimumSize().height());
    // The heading and 31 programs make 32 lines.
    ASSERT_EQ(view.detailTexts().size(), 32);
    EXPECT_EQ(view.detailTexts()[1], QStringLiteral("• org.example.Program0.desktop"));
    QScrollArea* area = view.detailArea();
    ASSERT_TRUE(area->isVisible());
    QList<QLabel*> lines;
    // The search returns every label below the list's widget, so those whose text is not a detail
    // line are dropped.
    for (QLabel* label : area->widget()->findChildren<QLabel*>())
        if (view.detailTexts().contains(label->text()))
            lines.append(label);
    ASSERT_EQ(lines.size(), 32);
    // The order in which child widgets are found need not be their order on screen. The comparison
    // of neighbours below needs them from top to bottom.
    std::sort(lines.begin(), lines.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]->text().toStdString());
        EXPECT_GE(lines[i]->height(), lines[i]->fontMetrics().height());
        if (i > 0) {
            // Each line must begin at or below the bottom of the one before; the first has none
            // before it.
            EXPECT_GE(lines[i]->y(), lines[i - 1]->y() + lines[i - 1]->height());
        }
    }
    // More lines than the sheet has room for: the rest is a scroll away.
    EXPECT_GT(area->widget()->height(), area->viewport()->height());
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    // Scrolling alone is not enough: the visible part must keep a useful height and not shrink to
    // a strip.
    EXPECT_GE(area->height(), 100);

    // A short list shows whole, without scrolling.
    DetailFixture g;
    SystemSnapshot few = reading(kNow, kBoot);
    few.autoStartItems = {QStringLiteral("a.desktop"), QStringLiteral("b.service"), QStringLiteral("c.desktop")};
    auto second = g.loaded({few});
    MetricDetailView shortList(HealthMetric::autoStart, *second);
    shortList.resize(MetricDetailView::sheetWidth, MetricDetailView::sheetMinimumHeight);
    shortList.show();
    QCoreApplication::processEvents();
    // A scroll bar with a maximum of 0 has nowhere to go, so all three programs fit at the same
    // requested size.
    EXPECT_EQ(shortList.detailArea()->verticalScrollBar()->maximum(), 0);
}

TEST(MetricDetailView, AWidgetTileOpensTheInsightsScreenWithThatDetail)
{
    MonitorFixture f;
    AppModel& model = f.make();
    WidgetModel widget(*f.defaults, model);
    // The widget gets the same monitor that the main window uses through the tools. That shared
    // object carries the selected metric from the panel to the window.
    widget.setHealth(&f.tools->health());
    MainWindow window(*f.tools, *f.defaults);
    window.show();
    WidgetPanel panel(widget, false);
    panel.show();
    ASSERT_GE(panel.tiles().size(), 2);
    // Makes sure that the second tile is the temperature before it is clicked, so a changed order
    // fails here and not further down.
    ASSERT_EQ(panel.tiles()[1]->metric(), HealthMetric::ssdTemperature);
    EXPECT_TRUE(panel.tiles()[1]->isCompact());
    panel.tiles()[1]->click();
    EXPECT_EQ(model.selection(), SidebarItem::insights);
    // The click changed the model's selection, and the window answered by putting the insights
    // screen in its detail area.
    auto* insights = qobject_cast<InsightsView*>(window.detail());
    ASSERT_NE(insights, nullptr);
    // The sheet may open after the click has returned, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return insights->detailView() != nullptr; }));
    EXPECT_EQ(insights->detailView()->metric(), HealthMetric::ssdTemperature);
    EXPECT_EQ(f.tools->health().selectedMetric(), HealthMetric::ssdTemperature);
    // Dismissing the dialog must clear the selection just as the close button does.
    insights->detailView()->reject();
    EXPECT_EQ(f.tools->health().selectedMetric(), std::nullopt);
}
