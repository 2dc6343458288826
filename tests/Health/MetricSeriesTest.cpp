/*
 * Checks the calculations behind the metric charts: cutting a series to a range, its five
 * statistics, the change text, the value axis, the text lists and the thresholds. They are called
 * directly, with the current time and the points passed in, so no monitor, widget or event loop is
 * needed. Points run from the oldest to the newest, an order that the current value and the change
 * depend on.
 */
#include "Health/HealthMetric.h"
#include "Health/MetricSeries.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

// A fixed moment in UTC, so the machine's time zone and clock changes do not affect the ages.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// A negative age gives a point after kNow.
MetricPoint ago(qint64 seconds, double value)
{
    return {kNow.addSecs(-seconds), value};
}

} // namespace

TEST(MetricSeries, RangesCutFromNowWithTheEdgeIncluded)
{
    // The values number the points, so the values left after a cut name the points that survived.
    // Each limit has one point exactly on it and one a second older: 86,400 s is a day, 604,800 s
    // a week and 2,592,000 s thirty days. The last point lies a minute in the future and is kept
    // by every range, as the cut has no upper end.
    const QList<MetricPoint> points = {ago(2'592'001, 1), ago(2'592'000, 2), ago(604'801, 3), ago(604'800, 4),
                                       ago(86'401, 5),    ago(86'400, 6),    ago(10, 7),      ago(-60, 8)};
    struct Case {
        MetricRange range;
        QList<double> values;
    };
    const Case cases[] = {
        {MetricRange::day, {6, 7, 8}},
        {MetricRange::week, {4, 5, 6, 7, 8}},
        {MetricRange::month, {2, 3, 4, 5, 6, 7, 8}},
        {MetricRange::all, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.range).toStdString());
        QList<double> values;
        for (const MetricPoint& point : MetricSeries::inRange(points, c.range, kNow))
            values.append(point.second);
        EXPECT_EQ(values, c.values);
    }
    // Each range must survive being written as text and read back, while an unknown name gives
    // nothing instead of a default.
    for (MetricRange range : allCases<MetricRange>())
        EXPECT_EQ(fromRaw<MetricRange>(toRaw(range)), range);
    EXPECT_EQ(fromRaw<MetricRange>(QStringLiteral("year")), std::nullopt);
}

TEST(MetricSeries, TheFiveStatistics)
{
    using S = MetricSeries::Summary;
    const QString dash = QStringLiteral("—");
    // Falls steadily, so the newest value is also the lowest. The first list passed to summarize
    // is the whole series, the second the part in range, and the last argument the live value.
    const QList<MetricPoint> full = {ago(90'000, 120.4), ago(3'600, 119.0), ago(60, 118.1)};
    // An empty range: only "Now", from the whole series.
    EXPECT_EQ(MetricSeries::summarize(HealthMetric::freeSpace, full, {}, std::nullopt),
              (S{118.1, std::nullopt, std::nullopt, std::nullopt, dash}));
    // The live value wins for "Now".
    EXPECT_EQ(MetricSeries::summarize(HealthMetric::freeSpace, full, {}, 99.0).now, 99.0);
    // Nothing at all.
    EXPECT_EQ(MetricSeries::summarize(HealthMetric::latency, {}, {}, std::nullopt),
              (S{std::nullopt, std::nullopt, std::nullopt, std::nullopt, dash}));
    // One reading: four boxes and no change.
    EXPECT_EQ(MetricSeries::summarize(HealthMetric::latency, {ago(5, 20)}, {ago(5, 20)}, std::nullopt),
              (S{20.0, 20.0, 20.0, 20.0, dash}));
    const S all = MetricSeries::summarize(HealthMetric::freeSpace, full, full, std::nullopt);
    EXPECT_EQ(all.lowest, 118.1);
    EXPECT_EQ(all.highest, 120.4);
    // Compared with a small tolerance, since the order of additions can alter the last bits of the
    // sum.
    EXPECT_DOUBLE_EQ(*all.average, (120.4 + 119.0 + 118.1) / 3);
    // 118.1 - 120.4 = -2.3, written with the true minus sign U+2212 and not a hyphen.
    EXPECT_EQ(all.change, QStringLiteral("\u2212") + QStringLiteral("2.3 GB"));
}

TEST(MetricSeries, ChangeTexts)
{
    EXPECT_EQ(MetricSeries::change(HealthMetric::freeSpace, {ago(60, 120.4), ago(0, 118.1)}),
              QStringLiteral("\u22122.3 GB"));
    // No change still gets a plus sign, and free space keeps its one decimal.
    EXPECT_EQ(MetricSeries::change(HealthMetric::freeSpace, {ago(60, 50), ago(0, 50)}), QStringLiteral("+0.0 GB"));
    // The first and last points count and the peak of 90 between them does not: 22.6 - 20 = 2.6,
    // shown as 3 because latency is written in whole numbers.
    EXPECT_EQ(MetricSeries::change(HealthMetric::latency, {ago(60, 20), ago(30, 90), ago(0, 22.6)}),
              QStringLiteral("+3 ms"));
    EXPECT_EQ(MetricSeries::change(HealthMetric::crashes, {ago(0, 4)}), QStringLiteral("—"));
}

TEST(MetricSeries, TheValueAxisFitsTheMetric)
{
    using D = MetricSeries::Domain;
    struct Case {
        const char* name;
        HealthMetric metric;
        QList<double> values;
        D domain;
    };
    // The margin is 15% of the spread, but at least 0.5: 40 to 50 gets 1.5 and two equal latencies
    // get 0.5 on each side. Free space from 100 to 101 gets a margin of 1. The lower end does not
    // go below 0, as 0.2 - 0.5 shows, and free space, crashes and automatic programs begin at 0.
    // Temperature reaches at least 75 and battery spans at least 75 to 100, unless the readings go
    // further. No values still give a usable axis.
    const Case cases[] = {
        {"temperature 40-50", HealthMetric::ssdTemperature, {40, 45, 50}, {38.5, 75}},
        {"hot temperature", HealthMetric::ssdTemperature, {60, 80}, {57, 83}},
        {"battery 86-90", HealthMetric::battery, {86, 90}, {75, 100}},
        {"worn battery", HealthMetric::battery, {50, 70}, {47, 100}},
        {"free space 100-101", HealthMetric::freeSpace, {100, 101}, {0, 102}},
        {"free space spread", HealthMetric::freeSpace, {100, 200}, {0, 215}},
        {"latency flat", HealthMetric::latency, {20, 20}, {19.5, 20.5}},
        {"latency near zero", HealthMetric::latency, {0.2, 0.4}, {0, 0.9}},
        {"crashes", HealthMetric::crashes, {1, 3}, {0, 3.5}},
        {"auto-start", HealthMetric::autoStart, {10, 10}, {0, 10.5}},
        {"startup", HealthMetric::startup, {20, 40}, {17, 43}},
        {"empty", HealthMetric::ssdWear, {}, {0, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D d = MetricSeries::domain(c.metric, c.values);
        // Margins such as 0.15 have no exact binary form, so the ends are compared with a
        // tolerance.
        EXPECT_DOUBLE_EQ(d.lower, c.domain.lower);
        EXPECT_DOUBLE_EQ(d.upper, c.domain.upper);
    }
}

TEST(MetricSeries, DetailListsAndThresholds)
{
    SystemSnapshot snapshot;
    snapshot.autoStartItems = {QStringLiteral("b.service"), QStringLiteral("a.desktop")};
    snapshot.crashesLast7Days = {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 4}, {QStringLiteral("C"), 2}};
    EXPECT_EQ(MetricSeries::detailLines(HealthMetric::crashes, snapshot),
              (QStringList{QStringLiteral("• B: 4"), QStringLiteral("• C: 2"), QStringLiteral("• A: 1")}));
    // Programs keep their stored order, b before a, unlike the crashes, which are sorted by count.
    EXPECT_EQ(MetricSeries::detailLines(HealthMetric::autoStart, snapshot),
              (QStringList{QStringLiteral("• b.service"), QStringLiteral("• a.desktop")}));
    EXPECT_TRUE(MetricSeries::detailLines(HealthMetric::battery, snapshot).isEmpty());

    ASSERT_TRUE(MetricSeries::threshold(HealthMetric::ssdTemperature).has_value());
    EXPECT_EQ(MetricSeries::threshold(HealthMetric::ssdTemperature)->value, 70);
    EXPECT_EQ(MetricSeries::threshold(HealthMetric::battery)->caption, QStringLiteral("Service recommended below 80%"));
    EXPECT_FALSE(MetricSeries::threshold(HealthMetric::latency).has_value());
    EXPECT_EQ(MetricSeries::unitLabel(HealthMetric::startup), QStringLiteral("s"));
    // Crashes are a plain count and have no unit.
    EXPECT_EQ(MetricSeries::unitLabel(HealthMetric::crashes), QString());
}

// The temperature tile reads the disk sample, else the kernel's sensor.
TEST(HealthMetric, SsdTemperatureFromTheSampleOrTheSensor)
{
    SystemSnapshot snapshot;
    EXPECT_EQ(value(HealthMetric::ssdTemperature, snapshot), std::nullopt);
    snapshot.ssdTemperature = 41;
    EXPECT_EQ(value(HealthMetric::ssdTemperature, snapshot), 41.0);
    EXPECT_EQ(value(HealthMetric::ssdWear, snapshot), std::nullopt); // the sensor says nothing of wear
    // With both present the disk sample wins: 37 is shown and the sensor's 41 is ignored.
    snapshot.disk = DiskHealthSample{kNow, QString(), 3, 0, 37, 0};
    EXPECT_EQ(value(HealthMetric::ssdTemperature, snapshot), 37.0);
}
