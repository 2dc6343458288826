/*
 * Checks the insights drawn from a history of snapshots: startup time, new autostart programs,
 * disk space, SSD condition, crashes, battery and network latency. The helpers at the top build
 * snapshots at a given age before a fixed moment, and analyze() gets that same moment as its
 * clock, so the time windows can be hit exactly. Histories are listed oldest first, and the recent
 * part is measured against the older part. Most checks compare the full list of ids, which also
 * shows that no further insight was raised and that the order is right.
 */
#include "System/InsightEngine.h"

#include <gtest/gtest.h>

using namespace velmora;
using S = HealthSeverity;
using A = Insight::Action;

namespace {

const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Takes fractions of a day: 1.5 is 129,600 seconds before kNow.
SystemSnapshot daysAgo(double days)
{
    SystemSnapshot s;
    s.date = kNow.addSecs(qint64(-days * 86400));
    return s;
}

QStringList ids(const QList<Insight>& insights)
{
    QStringList result;
    for (const Insight& i : insights)
        result << i.id;
    return result;
}

// The result points into the list passed in, so that list has to outlive it. It is null when no
// insight has the id.
const Insight* byId(const QList<Insight>& insights, const QString& id)
{
    for (const Insight& i : insights) {
        if (i.id == id)
            return &i;
    }
    return nullptr;
}

// Snapshots with the same bootId get the same boot time and so belong to one boot; days sets just
// the date of the snapshot.
SystemSnapshot boot(double days, qint64 bootId, double startup, QStringList items = {})
{
    SystemSnapshot s = daysAgo(days);
    s.bootTime = QDateTime::fromSecsSinceEpoch(1'700'000'000 + bootId, Qt::UTC);
    s.startupSeconds = startup;
    s.autoStartItems = std::move(items);
    return s;
}

// Takes the errors before the wear, while DiskHealthSample wants the wear first.
SystemSnapshot withDisk(double days, quint64 errors, int used, int temperature)
{
    SystemSnapshot s = daysAgo(days);
    s.disk = DiskHealthSample{s.date, "key", used, errors, temperature, 0};
    return s;
}

} // namespace

TEST(InsightEngine, HelpersMedianSlopeDaysAndPrettyList)
{
    // With an even number of values the upper of the two middle ones is taken, 30 and not the mean
    // of 25.
    EXPECT_EQ(InsightEngine::median({10, 20, 30, 40}), 30);
    EXPECT_EQ(InsightEngine::median({5}), 5);
    EXPECT_EQ(InsightEngine::median({}), std::nullopt);
    const QDateTime t = kNow;
    // A slope needs at least three points, and they must span two full days: 172,799 seconds in
    // the next check is one second short.
    EXPECT_EQ(InsightEngine::slopePerDay({{t, 1}, {t.addDays(3), 2}}), std::nullopt);
    EXPECT_EQ(InsightEngine::slopePerDay({{t, 1}, {t.addDays(1), 2}, {t.addSecs(172'799), 3}}), std::nullopt);
    EXPECT_DOUBLE_EQ(*InsightEngine::slopePerDay({{t, 10}, {t.addDays(1), 8}, {t.addDays(2), 6}}), -2);
    EXPECT_EQ(InsightEngine::daysOfData({}), 0);
    EXPECT_EQ(InsightEngine::daysOfData({daysAgo(1)}), 0);
    // The span from the oldest to the newest snapshot, not the time up to now: 3 - 1.5 = 1.5 days.
    EXPECT_DOUBLE_EQ(InsightEngine::daysOfData({daysAgo(3), daysAgo(1.5)}), 1.5);
    // Four names are written out and the rest counted, 6 - 4 = 2. The first name loses its leading
    // com and shows its dots as spaces, while the short org.x stays as it is.
    EXPECT_EQ(InsightEngine::prettyList({"com.example.Sync.desktop", "org.x", "a", "b", "c", "d"}),
              "example Sync desktop, org.x, a, b and 2 more");
    EXPECT_EQ(InsightEngine::prettyList({}), "");
}

TEST(InsightEngine, StartupAndAutostart)
{
    // 30 s against 20 s, a new item: "startup" pointing at login items.
    QList<SystemSnapshot> history{boot(20, 1, 20, {"a"}), boot(19, 1, 99, {"a"}), boot(2, 2, 30, {"a", "new.service"})};
    auto insights = InsightEngine::analyze(history, kNow);
    // The new program appears in the detail of this insight and does not raise "autostart" as
    // well.
    ASSERT_EQ(ids(insights), QStringList{"startup"});
    EXPECT_EQ(insights[0].action, A::loginItems);
    EXPECT_EQ(insights[0].title, "Startup got slower: 30 s instead of 20 s");
    EXPECT_TRUE(insights[0].detail.endsWith("Likely cause: 1 new program now starts automatically: new.service."));
    // 12 s against 8 s is not slower: the new item gives "autostart".
    history = {boot(20, 1, 8, {"a"}), boot(2, 2, 12, {"a", "new.service"})};
    insights = InsightEngine::analyze(history, kNow);
    ASSERT_EQ(ids(insights), QStringList{"autostart"});
    EXPECT_EQ(insights[0].title, "1 new program starts automatically");
    // Without a baseline neither fires.
    EXPECT_TRUE(InsightEngine::analyze({boot(2, 2, 12, {"x"})}, kNow).isEmpty());
    // Slower with no new items points at freeing space.
    insights = InsightEngine::analyze({boot(20, 1, 20), boot(2, 2, 30)}, kNow);
    ASSERT_EQ(ids(insights), QStringList{"startup"});
    EXPECT_EQ(insights[0].action, A::freeUpSpace);
}

TEST(InsightEngine, DiskSpace)
{
    // Four daily snapshots whose free space falls by 2 GB a day and ends at latestFree, since d is
    // 0 in the last one.
    auto filling = [](qint64 total, qint64 latestFree) {
        QList<SystemSnapshot> h;
        for (int d = 3; d >= 0; --d) {
            SystemSnapshot s = daysAgo(d);
            s.totalBytes = total;
            s.freeBytes = latestFree + qint64(d) * 2'000'000'000;
            h.append(s);
        }
        return h;
    };
    auto insights = InsightEngine::analyze(filling(500'000'000'000, 30'000'000'000), kNow);
    // 6% free would also fit "space-low", but the insight with the trend replaces it.
    ASSERT_EQ(ids(insights), QStringList{"space"});
    EXPECT_EQ(insights[0].severity, S::warning);
    EXPECT_EQ(insights[0].title, "The disk is filling up: about 2.0 GB less each day");
    // The figure fits a limit of 5% of the disk: 30 GB less 25 GB leaves 5 GB, at 2 GB a day 2.5
    // days, rounded to 3.
    EXPECT_EQ(insights[0].detail, "At this rate it will be almost full in about 3 days.");
    // 20 GB is 4% of the disk and already past that limit, so no number of days is given.
    insights = InsightEngine::analyze(filling(500'000'000'000, 20'000'000'000), kNow);
    EXPECT_EQ(insights[0].detail, "The disk is almost full now.");
    // 8 % free with a steep trend that needs 45 days or more: nothing.
    EXPECT_TRUE(InsightEngine::analyze(filling(10'000'000'000'000, 800'000'000'000), kNow).isEmpty());
    // 8 % free without a trend: "space-low".
    SystemSnapshot low = daysAgo(0);
    // Only the share matters here, so tiny numbers do. A single snapshot cannot have a trend.
    low.freeBytes = 8;
    low.totalBytes = 100;
    insights = InsightEngine::analyze({low}, kNow);
    ASSERT_EQ(ids(insights), QStringList{"space-low"});
    EXPECT_EQ(insights[0].title, "Less than 10% of the disk is free");
}

TEST(InsightEngine, SsdCrashesPanicsBatteryLatencyAndOrder)
{
    // The snapshot from 40 days ago lies outside the month and must not be the baseline: errors
    // would then have grown by 4 and not by 1 to 4, which is 3.
    QList<SystemSnapshot> history{withDisk(40, 0, 1, 40), withDisk(25, 1, 3, 40), withDisk(3, 2, 5, 70),
                                  withDisk(1, 4, 6, 62)};
    // A program needs 3 crashes to be named, which leaves out Rare, and at most three are named.
    // The most crashes come first and equal counts go by name, so Atlas and Mail follow Maps and
    // Zed falls off.
    history.last().crashesLast7Days = {{"Maps", 5}, {"Mail", 3}, {"Zed", 3}, {"Atlas", 3}, {"Rare", 2}};
    history.last().panicsLast30Days = 1;
    history.last().batteryMaxCapacityPercent = 79;
    const auto insights = InsightEngine::analyze(history, kNow);
    // Errors and wear compare with the first sample of the month (25 days ago).
    EXPECT_EQ(ids(insights), (QStringList{"disk-errors", "disk-wear", "disk-heat", "crash-Maps", "crash-Atlas",
                                          "crash-Mail", "panics", "battery"}));
    EXPECT_EQ(byId(insights, "disk-errors")->detail.left(24), "The SSD recorded 3 new d");
    EXPECT_EQ(byId(insights, "disk-wear")->detail,
              "Wear went from 3% to 6% within a month. Something may be writing a lot of data.");
    // The average of the two readings within the week, (70 + 62) / 2 = 66. The older ones at 40 °C
    // would pull it down if they counted.
    EXPECT_EQ(byId(insights, "disk-heat")->title, "The SSD runs hot (average 66 °C this week)");
    EXPECT_EQ(byId(insights, "crash-Maps")->title, "Maps crashed 5 times this week");
    EXPECT_EQ(byId(insights, "battery")->title, "Battery health is 79%");

    // The battery fell by 3 points, enough for "battery-drop", but 80% is not below 80, so the
    // plain "battery" insight stays away.
    SystemSnapshot old = daysAgo(10);
    old.batteryMaxCapacityPercent = 83;
    old.latencyMs = 25;
    SystemSnapshot now = daysAgo(0);
    now.batteryMaxCapacityPercent = 80;
    now.latencyMs = 45;
    auto second = InsightEngine::analyze({old, now}, kNow);
    EXPECT_EQ(ids(second), (QStringList{"battery-drop", "latency"}));
    EXPECT_EQ(byId(second, "latency")->title, "The internet responds slower: 45 ms instead of 25 ms");
    // Just short of both rules: a battery drop of 2 points, and a latency that doubles but rises
    // by 15 ms, where the case above rose by 20 ms.
    old.batteryMaxCapacityPercent = 82;
    old.latencyMs = 15;
    now.latencyMs = 30;
    EXPECT_TRUE(InsightEngine::analyze({old, now}, kNow).isEmpty());
    EXPECT_TRUE(InsightEngine::analyze({}, kNow).isEmpty());
}

// Without administrator rights the snapshots carry the kernel sensor's
// temperature and no NVMe log: the heat insight reads that temperature.
TEST(InsightEngine, SsdHeatFromTheSensorTemperature)
{
    // Each pair is an age in days and a reading; without a reading the snapshot is still in the
    // history.
    const auto history = [](std::initializer_list<std::pair<double, std::optional<int>>> readings) {
        QList<SystemSnapshot> list;
        for (const auto& [days, celsius] : readings) {
            SystemSnapshot s = daysAgo(days);
            s.ssdTemperature = celsius;
            list.append(s);
        }
        return list;
    };
    // In the first row (64 + 68 + 70) / 3 = 67.3 is shown as 67. In the fourth, the snapshot
    // without a reading is skipped; counted as 0 it would pull the average from 66 down to 44.
    struct Case {
        const char* name;
        QList<SystemSnapshot> history;
        const char* title; // empty: no heat insight
    } const cases[] = {
        {"hot this week", history({{3, 64}, {1, 68}, {0, 70}}), "The SSD runs hot (average 67 °C this week)"},
        {"cool this week", history({{3, 60}, {0, 62}}), ""},
        {"hot only before the week", history({{9, 80}, {8, 80}, {0, 50}}), ""},
        {"readings without a temperature are left out", history({{2, std::nullopt}, {1, 66}, {0, 66}}),
         "The SSD runs hot (average 66 °C this week)"},
        {"no temperature at all", history({{1, std::nullopt}, {0, std::nullopt}}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Insight> insights = InsightEngine::analyze(c.history, kNow);
        const Insight* heat = byId(insights, "disk-heat");
        // A missing insight is compared as an empty title, so one check covers both the hot and
        // the cool rows.
        EXPECT_EQ(heat ? heat->title : QString(), QString::fromUtf8(c.title));
        if (heat) {
            EXPECT_EQ(heat->severity, HealthSeverity::warning);
            EXPECT_EQ(heat->action, Insight::Action::diskHealth);
        }
    }
}
