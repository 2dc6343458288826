/*
 * Checks the pure helpers behind the statistics pages with fixed inputs and exact outputs: chart
 * mathematics, number and duration texts, time zone names and offsets, and battery labels. The two
 * painted widgets are tested differently, by counting paint events and by comparing their pixels
 * with those of a newly built widget. Most tests share nothing, but the interface language is
 * global to the process, so the test that changes it also puts it back.
 */
#include "Stats/CoreColumn.h"
#include "Stats/Ring.h"
#include "Stats/HistoryMath.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsModule.h"
#include "Stats/StatsTexts.h"
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"

#include "Support/WaitFor.h"

#include <QEvent>
#include <QTimeZone>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

// Turns plain values into dated points from a fixed start, so results don't depend on the real
// clock. The index is widened to 64 bits before the multiplication.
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
    // No points gives no pills at all, while a single point fills all three fields with its own
    // value.
    EXPECT_FALSE(HistoryMath::pills({}));
    EXPECT_EQ(HistoryMath::pills(points({10, 30, 20})), (HistoryMath::Pills{20, 20, 30}));
    EXPECT_EQ(HistoryMath::pills(points({7})), (HistoryMath::Pills{7, 7, 7}));

    // The top leaves a quarter of headroom over the largest value: 30 × 1.25 = 37.5. It doesn't
    // drop below 1, so 0.5, which would give 0.625, and an empty chart both get 1. A fixed top
    // wins even over larger data, as with 300 against 100.
    EXPECT_DOUBLE_EQ(HistoryMath::axisTop({points({10, 30, 20})}, std::nullopt), 37.5);
    EXPECT_DOUBLE_EQ(HistoryMath::axisTop({points({0, 0})}, std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(HistoryMath::axisTop({points({0.5})}, std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(HistoryMath::axisTop({}, std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(HistoryMath::axisTop({points({300})}, 100.0), 100.0);

    EXPECT_EQ(HistoryMath::span({}), QString());
    // Two points 210 s apart span 3 min 30 s. In the next check the one-point series spans
    // nothing, and the 3900 s of the other series decide the label.
    EXPECT_EQ(HistoryMath::span({points({1, 2}, 210)}), QStringLiteral("3m 30s ago"));
    EXPECT_EQ(HistoryMath::span({points({1, 2}, 3900), points({1})}), QStringLiteral("1h 5m ago"));
    // This label cuts the fraction off, so 99.99 doesn't read as a full 100%. StatsFormat::percent
    // below rounds instead.
    EXPECT_EQ(HistoryMath::percentLabel(99.99), QStringLiteral("99%"));
    EXPECT_EQ(HistoryMath::percentLabel(57.9), QStringLiteral("57%"));
}

TEST(HistoryMath, NiceTicksAreRoundStepsInsideTheRange)
{
    // The desired count is a wish, not a promise: asking for 3 marks on 0 to 3.98e6 gives 4, and
    // on 0 to 9.32 gives 2.
    struct Case {
        double lower, upper;
        int desired;
        QList<double> values;
        double step;
        int decimals;
    };
    // Marks are multiples of the step that fall inside the range, so 38.5 to 75 with step 10
    // begins at 40 and ends at 70. The decimals are what the step needs: 0 for 10, 1 for 0.5, 2
    // for 0.05. An empty range, a NaN bound, or a width that overflows a double, as from the
    // lowest to the highest value, gives no marks and a step of 0.
    const Case cases[] = {
        {0, 100, 3, {0, 50, 100}, 50, 0},
        {38.5, 75, 5, {40, 50, 60, 70}, 10, 0},  // a temperature chart's domain
        {36.2, 75.4, 5, {40, 50, 60, 70}, 10, 0}, // not 36, 46, 55, 65, 75
        {75, 100, 5, {75, 80, 85, 90, 95, 100}, 5, 0},
        {0, 1.5e6, 3, {0, 5e5, 1e6, 1.5e6}, 5e5, 0}, // bytes per second
        {0, 37.5, 3, {0, 10, 20, 30}, 10, 0},
        {0, 3.98e6, 3, {0, 1e6, 2e6, 3e6}, 1e6, 0}, // not only 0 and 2 MB/s
        {0, 1, 3, {0, 0.5, 1}, 0.5, 1},
        {0.1, 0.7, 3, {0.2, 0.4, 0.6}, 0.2, 1},
        {0, 0.05, 2, {0, 0.05}, 0.05, 2},
        {-30, 30, 3, {-20, 0, 20}, 20, 0},
        {0, 9.32, 3, {0, 5}, 5, 0},
        {5, 5, 3, {}, 0, 0},
        {0, std::nan(""), 3, {}, 0, 0},
        // At the end of the numbers, and far from zero: still a few marks.
        {0, std::numeric_limits<double>::max(), 3, {0, 5e307, 1e308, 1.5e308}, 5e307, 0},
        {1e20, 1e20 + 65536, 3, {1e20, 1e20 + 2e4, 1e20 + 4e4, 1e20 + 6e4}, 2e4, 0},
        {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 3, {}, 0, 0},
    };
    for (const Case& c : cases) {
        const HistoryMath::Ticks ticks = HistoryMath::niceTicks(c.lower, c.upper, c.desired);
        // Must stop the test on a mismatch, because the loop below indexes the result by the
        // expected size.
        ASSERT_EQ(ticks.values.size(), c.values.size()) << c.lower << ' ' << c.upper;
        // The tolerance grows with the value, since neighbouring doubles near 1e308 lie much
        // further apart than 1e-9.
        for (qsizetype i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(ticks.values[i], c.values[i], 1e-9 * std::max(1.0, std::abs(c.values[i]))) << c.lower << ' ' << i;
        EXPECT_NEAR(ticks.step, c.step, 1e-12 * std::max(1.0, c.step)) << c.lower << ' ' << c.upper;
        EXPECT_EQ(ticks.decimals, c.decimals) << c.lower << ' ' << c.upper;
    }
}

TEST(HistoryMath, DensifiedCurveStaysWithinEachPair)
{
    // The points mix a plateau, a sharp peak and a flat stretch, the shapes where an ordinary
    // smooth curve would swing past its data.
    const QList<QPointF> raw = {{0, 0}, {1, 10}, {2, 10}, {3, 0}, {4, 100}, {5, 0}, {6, 0}, {7, 3}};
    const QList<QPointF> smooth = HistoryMath::densify(raw, 8);
    // Eight steps for each of the 7 pairs plus the closing point: 7 × 8 + 1 = 57.
    ASSERT_EQ(smooth.size(), (raw.size() - 1) * 8 + 1);
    for (qsizetype i = 0; i + 1 < raw.size(); ++i) {
        // Both bounds are equal on a flat pair such as 10 and 10, so there the curve must not move
        // at all.
        const double low = std::min(raw[i].y(), raw[i + 1].y()), high = std::max(raw[i].y(), raw[i + 1].y());
        for (int s = 0; s <= 8; ++s) {
            // Step 8 of one pair is step 0 of the next, so both ends of each pair are covered.
            const QPointF p = smooth[i * 8 + s];
            EXPECT_GE(p.y(), low) << i << ' ' << s;
            EXPECT_LE(p.y(), high) << i << ' ' << s;
        }
        EXPECT_EQ(smooth[i * 8], raw[i]); // passes through every point
    }
    EXPECT_EQ(smooth.constLast(), raw.constLast());
    // Two points have nothing to curve and come back as they are, not as 9 points.
    EXPECT_EQ(HistoryMath::densify({{0, 1}, {1, 2}}, 8).size(), 2);
}

TEST(StatsFormat, Texts)
{
    // An unknown rate is a dash, while a measured zero is written out, so the two can be told
    // apart.
    EXPECT_EQ(StatsFormat::rate(std::nullopt), QStringLiteral("\u2014"));
    EXPECT_EQ(StatsFormat::rate(0), QStringLiteral("Zero KB/s"));
    EXPECT_EQ(StatsFormat::rate(1999.9), QStringLiteral("2 KB/s"));
    EXPECT_EQ(StatsFormat::rate(1'500'000), QStringLiteral("1.5 MB/s"));
    EXPECT_EQ(StatsFormat::percent(0.374), QStringLiteral("37%"));
    EXPECT_EQ(StatsFormat::percent(0.375), QStringLiteral("38%"));
    // 62.5 goes up to 63. Rounding halves to the nearest even number would give 62, which the 37.5
    // case above couldn't reveal, since it becomes 38 either way.
    EXPECT_EQ(StatsFormat::percent(1 - 0.375), QStringLiteral("63%"));
    EXPECT_EQ(StatsFormat::megahertz(2063.5), QStringLiteral("2064 MHz"));
    EXPECT_EQ(StatsFormat::watts(3.14159), QStringLiteral("3.14 W"));
    EXPECT_EQ(StatsFormat::twoDecimals(0), QStringLiteral("0.00"));
    // 93784 s is 86400 + 7200 + 180 + 4; the 4 leftover seconds are dropped.
    EXPECT_EQ(StatsFormat::duration(93784), QStringLiteral("1d 2h 3m"));
    EXPECT_EQ(StatsFormat::duration(0), QStringLiteral("0m"));
    // Memory counts in steps of 1024, so 1,572,864 bytes are exactly 1.5 MB. The rates above count
    // in steps of 1000.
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
    // Numbers restart for each kind, so index 2, the first efficiency core, becomes E1 and not E3.
    for (int i = 0; i < 5; ++i) {
        const auto label = StatsFormat::coreLabel(i, hybrid);
        labels.append(label.shortText);
        helps.append(label.help);
    }
    EXPECT_EQ(labels, (QStringList{"P1", "P2", "E1", "E2", "E3"}));
    EXPECT_EQ(helps.value(2), QStringLiteral("Efficiency core 1"));
    EXPECT_EQ(helps.value(1), QStringLiteral("Performance core 2"));
    // Without a layout the label falls back to the plain index counted from one, marked as neither
    // kind.
    const auto plain = StatsFormat::coreLabel(2, std::nullopt);
    EXPECT_EQ(plain, (StatsFormat::CoreLabel{"3", "Core 3", false, false}));
}

TEST(CoreColumn, BarHeights)
{
    // The height is the share of 90, held between 6 and 90. An idle core therefore still shows a
    // stub, and shares outside 0 to 1 can't leave the column.
    EXPECT_EQ(CoreColumn::barHeight(0), 6.0);
    EXPECT_EQ(CoreColumn::barHeight(0.5), 45.0);
    EXPECT_EQ(CoreColumn::barHeight(1), 90.0);
    EXPECT_EQ(CoreColumn::barHeight(1.3), 90.0);
    EXPECT_EQ(CoreColumn::barHeight(-0.2), 6.0);
}

TEST(StatsTexts, OffsetsAtTheSameInstant)
{
    // London plays the part of "here". It is at UTC in January and one hour ahead in July, which
    // is why the same zone can give two answers.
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
        // The text is the difference of both UTC offsets at that one instant: Kolkata in July is
        // 5.5 - 1 = 4.5.
        EXPECT_EQ(StatsTexts::offsetText(QTimeZone(c.zone), london, c.at), QString::fromUtf8(c.text));
    }
}

TEST(StatsTexts, CityNamesAndSearch)
{
    // The city is the last part of the zone id with underscores turned into spaces. A trailing
    // slash leaves no empty name: "Europe/" gives "Europe".
    EXPECT_EQ(StatsTexts::cityName("America/Argentina/Buenos_Aires"), QStringLiteral("Buenos Aires"));
    EXPECT_EQ(StatsTexts::cityName("UTC"), QStringLiteral("UTC"));
    EXPECT_EQ(StatsTexts::cityName("Europe/"), QStringLiteral("Europe"));
    const QStringList zones = {"America/New_York", "Asia/Tokyo", "Europe/London"};
    // The search ignores case and lets a space match the underscore of the id. Empty text keeps
    // the whole list in its order.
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
    // Both thresholds belong to the stronger colour: 0.85 is already coral and 0.6 already amber.
    EXPECT_EQ(StatsTexts::fullnessColor(0.85), StatsPalette::coral());
    EXPECT_EQ(StatsTexts::fullnessColor(0.849), StatsPalette::amber());
    EXPECT_EQ(StatsTexts::fullnessColor(0.6), StatsPalette::amber());
    EXPECT_EQ(StatsTexts::fullnessColor(0.599), StatsPalette::mint());
    // A total of zero must not be divided by: something used counts as full, nothing used as
    // empty.
    EXPECT_DOUBLE_EQ(StatsTexts::volumeFraction(1, 0), 1.0);
    EXPECT_DOUBLE_EQ(StatsTexts::volumeFraction(0, 0), 0.0);
}

// The parts keep their order by raw name; the known names are translated.
TEST(StatsTexts, BatteryPartNamesInTheInterfaceLanguage)
{
    BluetoothDevice device;
    // Sorted by raw name, the underscore of "_Pencil_" comes after the capital letters, which puts
    // it last. "Main" shows its level alone, because naming the sole battery adds nothing.
    device.batteries = {{QStringLiteral("Right"), 80}, {QStringLiteral("Left"), 95}, {QStringLiteral("Case"), 40},
                        {QStringLiteral("_Pencil_"), 7}, {QStringLiteral("Main"), 50}};
    const auto texts = [&] {
        QStringList shown;
        for (const auto& [text, level] : StatsTexts::batteryParts(device))
            shown.append(text);
        return shown;
    };
    EXPECT_EQ(texts(), (QStringList{"Case 40%", "Left 95%", "50%", "Right 80%", "Pencil 7%"}));
    Localization::loadLanguage(QStringLiteral("bg"));
    const QStringList bulgarian = texts();
    // English goes back before the comparison, since later tests in the same process expect
    // English texts.
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(bulgarian, (QStringList{"Кутия 40%", "Лява 95%", "50%", "Дясна 80%", "Pencil 7%"}));
}

namespace {

// Counts the paint events a widget is sent.
class PaintCount : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Letting the event through keeps the widget painting as usual while it is counted.
        return false;
    }
};

} // namespace

// A quiet core shows the same bar and percent reading after reading: such a
// reading repaints nothing, one that changes either does, and the track the
// column keeps as a picture follows its colour.
TEST(CoreColumn, RepaintsOnlyWhatShowsAndKeepsItsTrackInItsColour)
{
    CoreColumn column;
    column.set(QStringLiteral("P1"), QStringLiteral("Core 1"), 0.001, StatsPalette::mint());
    column.resize(column.sizeHint());
    column.show();
    // The first paint must be over before the filter goes in, or it would be counted.
    test::settle();
    PaintCount paints;
    column.installEventFilter(&paints);
    // 0.001 and 0.002 both read 0% and both give the minimum bar of 6, so nothing visible changes.
    column.set(QStringLiteral("P1"), QStringLiteral("Core 1"), 0.002, StatsPalette::mint());
    test::settle();
    EXPECT_EQ(paints.count, 0);
    // 0.012 × 90 is about 1.1, still the minimum bar, so the percent text alone has to trigger
    // this paint.
    column.set(QStringLiteral("P1"), QStringLiteral("Core 1"), 0.012, StatsPalette::mint()); // 1 %
    test::settle();
    EXPECT_GE(paints.count, 1);

    column.set(QStringLiteral("P1"), QStringLiteral("Core 1"), 0.5, StatsPalette::violet());
    CoreColumn fresh;
    fresh.set(QStringLiteral("P1"), QStringLiteral("Core 1"), 0.5, StatsPalette::violet());
    // Images of different sizes are never equal, so both columns need the same size.
    fresh.resize(column.size());
    EXPECT_EQ(column.grab().toImage(), fresh.grab().toImage());
}

// The ring keeps its track as a picture: after a change of colours it draws
// what a new ring draws.
TEST(Ring, KeptTrackFollowsThePalette)
{
    Ring ring(Ring::pageSize, Ring::pageSpan, Ring::pageLine);
    ring.setSegments({{0.3, StatsPalette::mint()}, {0.1, StatsPalette::amber()}});
    ring.setTexts(QStringLiteral("40%"), QStringLiteral("in use"));
    // This grab also makes the ring draw its track once in the old colours, which a stale picture
    // would later show.
    const QImage before = ring.grab().toImage();
    QPalette dark = ring.palette();
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    ring.setPalette(dark);
    Ring fresh(Ring::pageSize, Ring::pageSpan, Ring::pageLine);
    fresh.setPalette(dark);
    fresh.setSegments(ring.segments());
    fresh.setTexts(QStringLiteral("40%"), QStringLiteral("in use"));
    const QImage after = ring.grab().toImage();
    // Proves that the palette has a visible effect; without it the next comparison could pass with
    // the colour ignored.
    EXPECT_NE(after, before);
    EXPECT_EQ(after, fresh.grab().toImage());
}
