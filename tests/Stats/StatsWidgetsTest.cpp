/*
 * Checks the widgets that draw readings by feeding them literal values and comparing the texts,
 * colours and numbers they report. The meter, bar and process tests cover how a value becomes a
 * share and a label, and the panel test covers colours and placeholder texts. The chart tests pass
 * points through setSeries and read back the axis top, labels and pills, while the last test
 * drives a QValueAxis through ChartAxis::setRange. A chart or axis is reused from one step to the
 * next there, so each result also depends on what the earlier steps left behind.
 */
#include "Design/ChartAxis.h"
#include "Stats/HistoryChart.h"
#include "Stats/InfoRow.h"
#include "Stats/Panel.h"
#include "Stats/ProcessTable.h"
#include "Stats/SegmentedMeter.h"
#include "Stats/StatNumber.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsModule.h"
#include "Stats/ValueChip.h"

#include "Support/AxisMarkWatch.h"

#include <QValueAxis>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

// A partly covered cell counts as lit: 0.01 of 20 cells is 0.2 of a cell and lights 1, and 0.55 of
// 10 is 5.5 and lights 6. The count stays between 0 and the number of cells, so 1.3 lights all 20
// and -0.2 none. NaN lights none either; it needs its own case because comparisons with NaN are
// false and a plain clamp can let it through.
TEST(SegmentedMeter, LitCells)
{
    struct Case {
        const char* name;
        double fraction;
        int cells;
        int lit;
    } cases[] = {
        {"zero", 0, 20, 0},          {"a hundredth lights one", 0.01, 20, 1}, {"over one", 1.3, 20, 20},
        {"negative", -0.2, 20, 0},   {"not a number", std::nan(""), 10, 0},   {"no cells", 0.5, 0, 0},
        {"half of ten", 0.55, 10, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentedMeter::litCells(c.fraction, c.cells), c.lit);
    }
}

// The zone goes by the cell's position on the meter, not by the fraction shown, so a full meter
// still has mint cells at its low end. An unlit cell has no colour at all, which is why the result
// is an optional.
TEST(SegmentedMeter, ZoneColoursAndAGivenColour)
{
    // 10 cells at 0.55: cells 1-5 mint, cell 6 amber (its upper edge is 0.6), 7-10 unlit.
    QList<std::optional<QColor>> colours;
    // The invalid QColor() asks for the zone colours; a valid one would override them.
    for (int i = 0; i < 10; ++i)
        colours.append(SegmentedMeter::cellColor(i, 10, 0.55, QColor()));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(colours[i], StatsPalette::mint()) << i;
    EXPECT_EQ(colours[5], StatsPalette::amber());
    for (int i = 6; i < 10; ++i)
        EXPECT_FALSE(colours[i]) << i;

    // 20 cells full: 11 mint, 12-16 amber, 17-20 coral.
    for (int i = 0; i < 20; ++i) {
        // The index counts from zero, so i < 11 means cells 1-11. The upper edge of cell 11 is
        // 11/20 = 0.55 and still mint, that of cell 12 is 0.6 and amber; cell 16 ends at 0.8, and
        // coral starts with the next.
        const QColor expected = i < 11 ? StatsPalette::mint() : i < 16 ? StatsPalette::amber() : StatsPalette::coral();
        EXPECT_EQ(SegmentedMeter::cellColor(i, 20, 1.0, QColor()), expected) << i;
    }
    // A given colour lights every lit cell in it, wherever it sits.
    EXPECT_EQ(SegmentedMeter::cellColor(19, 20, 1.0, Qt::blue), QColor(Qt::blue));
}

// Without a text of its own the bar writes the fraction as a whole percent. The label comes back
// with its markup characters untouched, so a device name holding tags is not altered.
TEST(UsageBar, ValueTextAndLabel)
{
    UsageBar bar(20);
    bar.set(QStringLiteral("<i>nvme</i> Composite"), 0.005);
    EXPECT_EQ(bar.valueText(), QStringLiteral("1%")); // 0.5 goes away from zero
    EXPECT_EQ(bar.label(), QStringLiteral("<i>nvme</i> Composite"));
    bar.set(QStringLiteral("x"), 0.004);
    EXPECT_EQ(bar.valueText(), QStringLiteral("0%"));
    // A given text replaces the percent only: the meter still gets the fraction, so a temperature
    // can stand beside a bar filled to 0.425.
    bar.set(QStringLiteral("x"), 0.425, QStringLiteral("41 °C"), Qt::red, Qt::green);
    EXPECT_EQ(bar.valueText(), QStringLiteral("41 °C"));
    EXPECT_DOUBLE_EQ(bar.meter()->fraction(), 0.425);
}

// The largest value in the list is the full bar and the others are divided by it: 50 and 25 give
// 1.0 and 0.5, although the last argument is 100. The text beside the bar keeps the real value.
TEST(ProcessTable, BarsAreRelativeToTheBusiestProcess)
{
    const auto process = [](double cpu, std::uint64_t memory) {
        ProcessUsage p;
        p.cpu = cpu;
        p.memoryBytes = memory;
        return p;
    };
    using Mode = ProcessTable::Mode;
    EXPECT_EQ(ProcessTable::barShares({process(50, 0), process(25, 0)}, Mode::cpu, 100), (QList<double>{1.0, 0.5}));
    // With nothing busy the largest value is 0, and the shares must be 0 rather than the NaN of 0
    // / 0.
    EXPECT_EQ(ProcessTable::barShares({process(0, 0), process(0, 0)}, Mode::cpu, 100), (QList<double>{0.0, 0.0}));
    EXPECT_EQ(ProcessTable::barShares({process(0, 400), process(0, 100)}, Mode::memory, 0), (QList<double>{1.0, 0.25}));
    EXPECT_EQ(ProcessTable::barShares({process(30, 0)}, Mode::cpu, 100), (QList<double>{1.0}));
    EXPECT_TRUE(ProcessTable::barShares({}, Mode::cpu, 100).isEmpty());

    EXPECT_EQ(ProcessTable::valueText(process(12.34, 0), Mode::cpu), QStringLiteral("12.3%"));
    // A process can use more than one core, so its percent is not capped at 100.
    EXPECT_EQ(ProcessTable::valueText(process(180, 0), Mode::cpu), QStringLiteral("180.0%"));
    // Memory is written in binary units: 3 << 30 bytes is exactly 3 GB, where decimal units would
    // give 3.22.
    EXPECT_EQ(ProcessTable::valueText(process(0, 3ull << 30), Mode::memory), QStringLiteral("3 GB"));
}

TEST(StatsWidgets, PanelChipAndRowTexts)
{
    // The page is declared first so that it is destroyed last. The widgets below are on the stack
    // with the page as parent, and a parent destroyed before them would try to delete them.
    QWidget page;
    setStatsAccent(&page, StatsPalette::violet());
    Panel titled(QStringLiteral("Usage history"), &page);
    EXPECT_EQ(titled.heading(), QStringLiteral("USAGE HISTORY"));
    Panel untitled(QString(), &page);
    EXPECT_EQ(untitled.heading(), QString());

    // An invalid colour makes the chip take the accent set on its page; a valid one wins over the
    // accent, and a chip with no parent falls back to mint.
    ValueChip following(QStringLiteral("All"), QColor(), &page);
    EXPECT_EQ(following.tint(), StatsPalette::violet());
    ValueChip own(QStringLiteral("Processor"), StatsPalette::amber(), &page);
    EXPECT_EQ(own.tint(), StatsPalette::amber());
    EXPECT_EQ(own.value(), QStringLiteral("\u2014"));
    own.setValue(QStringLiteral("12.50 W"));
    EXPECT_EQ(own.value(), QStringLiteral("12.50 W"));
    ValueChip orphan(QStringLiteral("x"));
    EXPECT_EQ(orphan.tint(), StatsPalette::mint());

    InfoRow row(QStringLiteral("Network"), QStringLiteral("<b>Home</b>"), QColor(), &page);
    // The value is returned as it was given, so a network name that looks like markup stays
    // readable as typed.
    EXPECT_EQ(row.value(), QStringLiteral("<b>Home</b>"));
    StatNumber number(QStringLiteral("Download"), StatsPalette::network(), QStringLiteral("arrow.down"), &page);
    EXPECT_EQ(number.value(), QStringLiteral("\u2014"));
    number.setValue(QStringLiteral("1.5 MB/s"));
    EXPECT_EQ(number.value(), QStringLiteral("1.5 MB/s"));
}

// The value axis marks round values and writes them with the chart's own
// label: byte rates in byte units, the default as whole percents.
TEST(HistoryChart, AxisMarksUseTheChartsLabel)
{
    // A fixed time in UTC keeps the points independent of the clock and time zone of the machine.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const QList<StatPoint> rates = {{start, 200'000}, {start.addSecs(1), 1'200'000}, {start.addSecs(2), 800'000}};
    HistoryChart bytes(HistoryChart::pageHeight, std::nullopt,
                       [](double value) { return StatsFormat::rate(std::max(0.0, std::trunc(value))); });
    bytes.setSeries({{QStringLiteral("down"), rates, Qt::blue}, {QStringLiteral("up"), {}, Qt::red}});
    EXPECT_DOUBLE_EQ(bytes.axisTop(), 1'500'000);
    EXPECT_EQ(bytes.axisLabels(), (QStringList{"Zero KB/s", "500 KB/s", "1 MB/s", "1.5 MB/s"}));
    // New values replace the marks.
    bytes.setSeries({{QStringLiteral("down"), {{start, 10}, {start.addSecs(1), 30}}, Qt::blue}});
    EXPECT_EQ(bytes.axisLabels(), (QStringList{"Zero KB/s", "10 bytes/s", "20 bytes/s", "30 bytes/s"}));

    // Memory sizes mark round numbers of binary units.
    HistoryChart memory(HistoryChart::smallHeight, std::nullopt, [](double value) { return StatsFormat::memory(std::uint64_t(value)); });
    // The marks fall on multiples of 1 << 20 bytes, here 200 and 400 of them. The peak of 450 lies
    // above the last mark, so the top of the data needs no mark of its own.
    memory.setBinaryMarks(true);
    memory.setSeries({{QString(), {{start, 300.0 * (1 << 20)}, {start.addSecs(1), 450.0 * (1 << 20)}}, QColor()}});
    EXPECT_EQ(memory.axisLabels(), (QStringList{"Zero KB", "200 MB", "400 MB"}));

    // A fixed top of 100 holds whatever the data: rates of up to 1'200'000 leave the marks at 0,
    // 50 and 100.
    HistoryChart percent(HistoryChart::pageHeight, 100.0);
    percent.setSeries({{QString(), rates, QColor()}});
    EXPECT_EQ(percent.axisLabels(), (QStringList{"0%", "50%", "100%"}));
}

// Readings jump from an idle 0 to a terabyte a second, turn into NaN or
// infinity, go negative and fall back: the value axis follows each with a few
// marks, and the plot is drawn for each (a value far off the axis must not
// reach the painter as a coordinate it cannot rasterize).
TEST(HistoryChart, StaysBoundedForAnyJumpOfValues)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const auto series = [&](const QList<double>& values) {
        QList<StatPoint> points;
        for (qsizetype i = 0; i < values.size(); ++i)
            points.append({start.addSecs(i), values[i]});
        return QList<HistoryChart::Series>{{QString(), points, QColor()}};
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double biggest = std::numeric_limits<double>::max();
    // The top never drops below 1, so idle or negative data still has a range to draw. Values that
    // are not finite are left out of it: inf, 2e6, 1e6, -inf gives 2.5e6. The largest double is
    // its own top, since rounding it up would overflow to infinity. A plot needs two finite
    // points, so NaN and 8 alone show none.
    struct Step {
        const char* name;
        QList<double> values;
        double top;
        bool plot;
    } steps[] = {
        {"idle", {0, 0}, 1, true},
        {"a terabyte a second", {0, 1e12}, 1.25e12, true},
        {"back to a byte", {0, 0.4}, 1, true},
        {"a reading that is not a number", {nan, 4, nan, 8}, 10, true},
        {"only one number left", {nan, 8}, 10, false},
        {"infinity", {inf, 2e6, 1e6, -inf}, 2.5e6, true},
        {"all negative", {-5e9, -3}, 1, true},
        {"the largest numbers", {biggest, 1e300}, biggest, true},
        {"idle again", {0, 0}, 1, true},
    };
    // One chart takes all the steps, so each jump starts from the range before it. In the label,
    // std::max(0.0, x) also turns NaN into 0, because 0 < NaN is false.
    HistoryChart chart(HistoryChart::pageHeight, std::nullopt,
                       [](double value) { return StatsFormat::rate(std::max(0.0, std::trunc(value))); });
    chart.resize(600, 260);
    chart.show();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        chart.setSeries(series(step.values));
        EXPECT_DOUBLE_EQ(chart.axisTop(), step.top);
        // Grabbing renders the widget into a pixmap, so the painting code really runs for each
        // step.
        EXPECT_FALSE(chart.grab().isNull());
        EXPECT_GE(chart.axisLabels().size(), 1);
        EXPECT_LE(chart.axisLabels().size(), 6);
        EXPECT_EQ(chart.showsPlot(), step.plot);
        for (const QString& pill : chart.pillTexts())
            EXPECT_FALSE(pill.contains(QStringLiteral("nan"), Qt::CaseInsensitive)) << pill.toStdString();
    }
    // The pills leave out what is not a number: 4 and 8 average 6.
    chart.setSeries(series({nan, 4, nan, 8}));
    EXPECT_EQ(chart.pillTexts(), (QStringList{"Now 8 bytes/s", "Average 6 bytes/s", "Peak 8 bytes/s"}));
}

// The axis refuses a range that is not finite and keeps the one it had; a
// step that would lay out too many marks is widened.
TEST(ChartAxis, RefusesBadRangesAndBoundsTheMarks)
{
    QValueAxis axis;
    // QValueAxis places marks by its tick interval only with dynamic ticks.
    axis.setTickType(QValueAxis::TicksDynamic);
    test::AxisMarkWatch watch(axis);
    ChartAxis::setRange(axis, 0, 1, 0, 0.5);
    ChartAxis::setRange(axis, 0, 1e12, 0, 5e11);
    EXPECT_DOUBLE_EQ(axis.max(), 1e12);
    EXPECT_DOUBLE_EQ(axis.tickInterval(), 5e11);
    // The bound holds during the change too. If the range grew to 1e12 while the step was still
    // 0.5, the axis would lay out about 2e12 marks.
    EXPECT_LE(watch.most(), 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [lower, upper] : {std::pair{0.0, nan}, {nan, 1.0}, {0.0, std::numeric_limits<double>::infinity()},
                                       {5.0, 5.0}, {3.0, -3.0}}) {
        // An empty range (5 to 5) and a reversed one (3 to -3) are refused like the ones that are
        // not finite.
        ChartAxis::setRange(axis, lower, upper, 0, 1);
        EXPECT_DOUBLE_EQ(axis.min(), 0) << lower << ' ' << upper;
        EXPECT_DOUBLE_EQ(axis.max(), 1e12) << lower << ' ' << upper;
    }
    watch.reset();
    // A step of 1e-9 over 100 would be 1e11 marks, so it becomes the span divided by mostMarks.
    // Counting both ends, that gives mostMarks + 1 marks.
    ChartAxis::setRange(axis, 0, 100, 0, 1e-9);
    EXPECT_DOUBLE_EQ(axis.tickInterval(), 100.0 / ChartAxis::mostMarks);
    // A NaN step falls back to the whole span, 10 - -10 = 20.
    ChartAxis::setRange(axis, -10, 10, 0, nan);
    EXPECT_DOUBLE_EQ(axis.tickInterval(), 20);
    EXPECT_LE(watch.most(), ChartAxis::mostMarks + 1);
}
