#include "Stats/CoreColumn.h"
#include "Stats/HistoryMath.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsModule.h"
#include "Stats/StatsTexts.h"
#include "Store/ByteCountFormatter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

QList<StatPoint> points(const QList<double>& values, int secondsApart = 1)
{
    QList<StatPoint> result;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    for (int i = 0; i < values.size(); ++i)
        result.append({start.addSecs(qint64(i) * secondsApart), values[i]});
    return result;
}

} // namespace

TEST(HistoryMath, PillsAxisTopAndSpan)
{
    EXPECT_FALSE(HistoryMath::pills({}));
    EXPECT_EQ(HistoryMath::pills(points({10, 30, 20})), (HistoryMath::Pills{20, 20, 30}));
    EXPECT_EQ(HistoryMath::pills(points({7})), (HistoryMath::Pills{7, 7, 7}));

    EXPECT_DOUBLE_EQ(HistoryMath::axisTop({points({10, 30, 20})}, std::nullopt), 37.5);
    EXPECT_DOUBLE_EQ(HistoryMath::axisTop({points({0, 0})}, std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(HistoryMath::axisTop({points({0.5})}, std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(HistoryMath::axisTop({}, std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(HistoryMath::axisTop({points({300})}, 100.0), 100.0);

    EXPECT_EQ(HistoryMath::span({}), QString());
    EXPECT_EQ(HistoryMath::span({points({1, 2}, 210)}), QStringLiteral("3m 30s ago"));
    EXPECT_EQ(HistoryMath::span({points({1, 2}, 3900), points({1})}), QStringLiteral("1h 5m ago"));
    EXPECT_EQ(HistoryMath::percentLabel(99.99), QStringLiteral("99%"));
    EXPECT_EQ(HistoryMath::percentLabel(57.9), QStringLiteral("57%"));
}

TEST(HistoryMath, DensifiedCurveStaysWithinEachPair)
{
    const QList<QPointF> raw = {{0, 0}, {1, 10}, {2, 10}, {3, 0}, {4, 100}, {5, 0}, {6, 0}, {7, 3}};
    const QList<QPointF> smooth = HistoryMath::densify(raw, 8);
    ASSERT_EQ(smooth.size(), (raw.size() - 1) * 8 + 1);
    for (qsizetype i = 0; i + 1 < raw.size(); ++i) {
        const double low = std::min(raw[i].y(), raw[i + 1].y()), high = std::max(raw[i].y(), raw[i + 1].y());
        for (int s = 0; s <= 8; ++s) {
            const QPointF p = smooth[i * 8 + s];
            EXPECT_GE(p.y(), low) << i << ' ' << s;
            EXPECT_LE(p.y(), high) << i << ' ' << s;
        }
        EXPECT_EQ(smooth[i * 8], raw[i]); // passes through every point
    }
    EXPECT_EQ(smooth.constLast(), raw.constLast());
    EXPECT_EQ(HistoryMath::densify({{0, 1}, {1, 2}}, 8).size(), 2);
}

TEST(StatsFormat, Texts)
{
    EXPECT_EQ(StatsFormat::rate(std::nullopt), QStringLiteral("\u2014"));
    EXPECT_EQ(StatsFormat::rate(0), QStringLiteral("Zero KB/s"));
    EXPECT_EQ(StatsFormat::rate(1999.9), QStringLiteral("2 KB/s"));
    EXPECT_EQ(StatsFormat::rate(1'500'000), QStringLiteral("1.5 MB/s"));
    EXPECT_EQ(StatsFormat::percent(0.374), QStringLiteral("37%"));
    EXPECT_EQ(StatsFormat::percent(0.375), QStringLiteral("38%"));
    EXPECT_EQ(StatsFormat::percent(1 - 0.375), QStringLiteral("63%"));
    EXPECT_EQ(StatsFormat::megahertz(2063.5), QStringLiteral("2064 MHz"));
    EXPECT_EQ(StatsFormat::watts(3.14159), QStringLiteral("3.14 W"));
    EXPECT_EQ(StatsFormat::twoDecimals(0), QStringLiteral("0.00"));
    EXPECT_EQ(StatsFormat::duration(93784), QStringLiteral("1d 2h 3m"));
    EXPECT_EQ(StatsFormat::duration(0), QStringLiteral("0m"));
    EXPECT_EQ(formatMemoryBytes(1024 * 1024 * 3 / 2), QStringLiteral("1.5 MB"));
    EXPECT_EQ(StatsFormat::memory(8ull << 30), QStringLiteral("8 GB"));
}

TEST(StatsFormat, CoreLabelsFollowEachCoresKind)
{
    // Intel numbers its performance cores first: 2 P-cores, then 3 E-cores.
    CoreLayout hybrid;
    hybrid.performance = 2;
    hybrid.efficiency = 3;
    hybrid.kinds = {CoreKind::performance, CoreKind::performance, CoreKind::efficiency, CoreKind::efficiency,
                    CoreKind::efficiency};
    QStringList labels, helps;
    for (int i = 0; i < 5; ++i) {
        const auto label = StatsFormat::coreLabel(i, hybrid);
        labels.append(label.shortText);
        helps.append(label.help);
    }
    EXPECT_EQ(labels, (QStringList{"P1", "P2", "E1", "E2", "E3"}));
    EXPECT_EQ(helps.value(2), QStringLiteral("Efficiency core 1"));
    EXPECT_EQ(helps.value(1), QStringLiteral("Performance core 2"));
    const auto plain = StatsFormat::coreLabel(2, std::nullopt);
    EXPECT_EQ(plain, (StatsFormat::CoreLabel{"3", "Core 3", false, false}));
}

TEST(CoreColumn, BarHeights)
{
    EXPECT_EQ(CoreColumn::barHeight(0), 6.0);
    EXPECT_EQ(CoreColumn::barHeight(0.5), 45.0);
    EXPECT_EQ(CoreColumn::barHeight(1), 90.0);
    EXPECT_EQ(CoreColumn::barHeight(1.3), 90.0);
    EXPECT_EQ(CoreColumn::barHeight(-0.2), 6.0);
}

TEST(StatsTexts, OffsetsAtTheSameInstant)
{
    const QTimeZone london("Europe/London");
    const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    const QDateTime summer(QDate(2026, 7, 15), QTime(12, 0), Qt::UTC);
    struct Case {
        const char* zone;
        QDateTime at;
        const char* text;
    } cases[] = {
        {"Europe/Berlin", winter, "+1 h from here"},   {"America/New_York", winter, "-5 h from here"},
        {"Asia/Kolkata", winter, "+5.5 h from here"},  {"Europe/Lisbon", winter, "Same time as here"},
        {"Asia/Tokyo", winter, "+9 h from here"},      {"Asia/Kolkata", summer, "+4.5 h from here"},
        {"America/St_Johns", winter, "-3.5 h from here"},
        // Brisbane keeps no summer time: 10 h in January, 9 h in July.
        {"Australia/Brisbane", winter, "+10 h from here"}, {"Australia/Brisbane", summer, "+9 h from here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(StatsTexts::offsetText(QTimeZone(c.zone), london, c.at), QString::fromUtf8(c.text));
    }
}

TEST(StatsTexts, CityNamesAndSearch)
{
    EXPECT_EQ(StatsTexts::cityName("America/Argentina/Buenos_Aires"), QStringLiteral("Buenos Aires"));
    EXPECT_EQ(StatsTexts::cityName("UTC"), QStringLiteral("UTC"));
    EXPECT_EQ(StatsTexts::cityName("Europe/"), QStringLiteral("Europe"));
    const QStringList zones = {"America/New_York", "Asia/Tokyo", "Europe/London"};
    EXPECT_EQ(StatsTexts::searchZones(zones, "new york"), QStringList{"America/New_York"});
    EXPECT_EQ(StatsTexts::searchZones(zones, "TOKYO"), QStringList{"Asia/Tokyo"});
    EXPECT_EQ(StatsTexts::searchZones(zones, ""), zones);
    EXPECT_TRUE(StatsTexts::searchZones(zones, "paris").isEmpty());
}

TEST(StatsTexts, DurationsAndVolumeColours)
{
    EXPECT_EQ(StatsTexts::hoursAndMinutes(125), QStringLiteral("2:05"));
    EXPECT_EQ(StatsTexts::hoursAndMinutes(59), QStringLiteral("0:59"));
    EXPECT_EQ(StatsTexts::hoursAndMinutes(600), QStringLiteral("10:00"));
    EXPECT_EQ(StatsTexts::fullnessColor(0.85), StatsPalette::coral());
    EXPECT_EQ(StatsTexts::fullnessColor(0.849), StatsPalette::amber());
    EXPECT_EQ(StatsTexts::fullnessColor(0.6), StatsPalette::amber());
    EXPECT_EQ(StatsTexts::fullnessColor(0.599), StatsPalette::mint());
    EXPECT_DOUBLE_EQ(StatsTexts::volumeFraction(1, 0), 1.0);
    EXPECT_DOUBLE_EQ(StatsTexts::volumeFraction(0, 0), 0.0);
}
