/*
 * Checks how health metrics are read from snapshots and turned into text and chart points. The
 * tests build snapshots by hand and pass them to free functions: format() for a bare number,
 * value() and tileValue() for one snapshot, points() for a history, and toRaw() with fromRaw() for
 * the stored names. A missing reading has to stay distinct from zero all the way through, as a
 * dash on a tile and as no point in a series.
 */
#include "Health/HealthMetric.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;
using namespace velmora::app;

namespace {

const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Only the date is set, so a test fills in just the readings it needs and the rest count as
// missing.
SystemSnapshot at(qint64 secondsBefore)
{
    SystemSnapshot snapshot;
    snapshot.date = kNow.addSecs(-secondsBefore);
    return snapshot;
}

} // namespace

TEST(HealthMetric, FormatRoundsHalvesAwayFromZero)
{
    struct Case {
        HealthMetric metric;
        double value;
        const char* text;
    };
    // Free space keeps one decimal and stays in GB above a thousand, and counts have no digit
    // grouping. 1e19 is finite but beyond a 64-bit integer, whose largest value is about 9.2e18,
    // so it gets the dash too.
    const Case cases[] = {
        {HealthMetric::latency, 2.5, "3 ms"},
        {HealthMetric::latency, -2.5, "-3 ms"},
        {HealthMetric::latency, 2.49, "2 ms"},
        {HealthMetric::ssdTemperature, 21.49, "21 °C"},
        {HealthMetric::ssdTemperature, 21.5, "22 °C"},
        {HealthMetric::ssdWear, 0.5, "1%"},
        {HealthMetric::battery, 87, "87%"},
        {HealthMetric::startup, 12.5, "13 s"},
        {HealthMetric::autoStart, 14, "14"},
        {HealthMetric::crashes, 0, "0"},
        {HealthMetric::crashes, 1234567, "1234567"},
        {HealthMetric::freeSpace, 123.456789012, "123.5 GB"},
        {HealthMetric::freeSpace, 0.04, "0.0 GB"},
        {HealthMetric::freeSpace, 1500.24, "1500.2 GB"},
        // What cannot be rounded to a whole number shows as a dash.
        {HealthMetric::latency, std::numeric_limits<double>::quiet_NaN(), "—"},
        {HealthMetric::latency, std::numeric_limits<double>::infinity(), "—"},
        {HealthMetric::latency, 1e19, "—"},
        {HealthMetric::freeSpace, std::numeric_limits<double>::infinity(), "—"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.metric).toStdString() + " " + std::to_string(c.value));
        EXPECT_EQ(format(c.metric, c.value), QString::fromUtf8(c.text));
    }
}

TEST(HealthMetric, ValuesAndTileTextsOfOneSnapshot)
{
    SystemSnapshot full = at(0);
    full.freeBytes = 123'456'789'012;
    // The 4 is the wear and the 43 the temperature that the cases below expect.
    full.disk = DiskHealthSample{kNow, QStringLiteral("k"), 4, 0, 43, 0};
    full.batteryMaxCapacityPercent = 87;
    full.batteryCycles = 412;
    full.latencyMs = 18.4;
    full.startupSeconds = 21.6;
    full.autoStartItems = {QStringLiteral("a.desktop"), QStringLiteral("b.service")};
    // Crashes are summed over programs: 2 + 1 gives 3, although only two programs are listed.
    full.crashesLast7Days = {{QStringLiteral("gedit"), 2}, {QStringLiteral("vlc"), 1}};

    SystemSnapshot empty = at(0);

    // An empty snapshot has no value for a reading that was not taken, but autostart items and
    // crashes are lists, and an empty list is a true count of 0.
    struct Case {
        HealthMetric metric;
        std::optional<double> fullValue;
        const char* fullTile;
        std::optional<double> emptyValue;
        const char* emptyTile;
    };
    const Case cases[] = {
        {HealthMetric::freeSpace, 123.456789012, "123.5 GB", std::nullopt, "—"},
        {HealthMetric::ssdTemperature, 43, "43 °C", std::nullopt, "—"},
        {HealthMetric::ssdWear, 4, "4%", std::nullopt, "—"},
        {HealthMetric::battery, 87, "87% · 412", std::nullopt, "—"},
        {HealthMetric::latency, 18.4, "18 ms", std::nullopt, "—"},
        {HealthMetric::startup, 21.6, "22 s", std::nullopt, "—"},
        {HealthMetric::autoStart, 2, "2", 0, "0"},
        {HealthMetric::crashes, 3, "3", 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.metric).toStdString());
        EXPECT_EQ(value(c.metric, full), c.fullValue);
        // The tile can say more than the value: for the battery it adds the cycle count, while the
        // value is the percentage alone.
        EXPECT_EQ(tileValue(c.metric, full), QString::fromUtf8(c.fullTile));
        EXPECT_EQ(value(c.metric, empty), c.emptyValue);
        EXPECT_EQ(tileValue(c.metric, empty), QString::fromUtf8(c.emptyTile));
    }

    // The battery without a cycle count shows 0 cycles.
    full.batteryCycles.reset();
    EXPECT_EQ(tileValue(HealthMetric::battery, full), QStringLiteral("87% · 0"));
}

TEST(HealthMetric, StartupHasOnePointPerBoot)
{
    const QDateTime firstBoot = kNow.addSecs(-90'000);
    const QDateTime secondBoot = kNow.addSecs(-3'600);
    QList<SystemSnapshot> history;
    // Five snapshots, 80'000 to 65'600 seconds old, share the first boot with startup times from
    // 30 to 34; only the 30 may become a point.
    for (int i = 0; i < 5; ++i) {
        SystemSnapshot snapshot = at(80'000 - i * 3'600);
        snapshot.bootTime = firstBoot;
        snapshot.startupSeconds = 30.0 + i; // only the first of the boot counts
        history.append(snapshot);
    }
    // This is the first snapshot of the second boot but has no startup time. It must not use up
    // that boot, so the later one with 25 still gives its point.
    SystemSnapshot noStartup = at(3'000);
    noStartup.bootTime = secondBoot;
    history.append(noStartup);
    // A startup time without a boot time cannot be tied to a boot, so the 99 is left out.
    SystemSnapshot noBoot = at(2'000);
    noBoot.startupSeconds = 99;
    history.append(noBoot);
    SystemSnapshot rebooted = at(1'000);
    rebooted.bootTime = secondBoot;
    rebooted.startupSeconds = 25;
    history.append(rebooted);

    // Points stand at the boot time, not at the date of the snapshot that recorded it.
    const QList<MetricPoint> expected = {{firstBoot, 30.0}, {secondBoot, 25.0}};
    EXPECT_EQ(points(HealthMetric::startup, history), expected);
}

TEST(HealthMetric, SeriesSkipSnapshotsWithoutAValue)
{
    SystemSnapshot a = at(7'200);
    a.freeBytes = 120'400'000'000;
    // Has no free space, so the series goes straight from a to c; a point at 0 would look like a
    // full disk.
    SystemSnapshot b = at(3'600);
    SystemSnapshot c = at(0);
    c.freeBytes = 118'100'000'000;
    const QList<MetricPoint> expected = {{a.date, 120.4}, {c.date, 118.1}};
    EXPECT_EQ(points(HealthMetric::freeSpace, {a, b, c}), expected);
    EXPECT_TRUE(points(HealthMetric::latency, {a, b, c}).isEmpty());
    // Both snapshots count although no crash is recorded, since 0 crashes is a value.
    EXPECT_EQ(points(HealthMetric::crashes, {a, b}).size(), 2);
    EXPECT_TRUE(points(HealthMetric::battery, {}).isEmpty());
}

TEST(HealthMetric, RawNamesRoundTripAndOthersAreRefused)
{
    // Runs over the whole enum, so a metric added later is tested without a change here.
    for (HealthMetric metric : allCases<HealthMetric>())
        EXPECT_EQ(fromRaw<HealthMetric>(toRaw(metric)), metric);
    // Names must match exactly: other capitals, a trailing space, part of a name or two names
    // joined by a comma give no metric instead of a near match.
    for (const char* raw : {"", "FreeSpace", "freespace", "freeSpace ", "temperature", "battery,latency"})
        EXPECT_EQ(fromRaw<HealthMetric>(QString::fromLatin1(raw)), std::nullopt) << raw;
}
