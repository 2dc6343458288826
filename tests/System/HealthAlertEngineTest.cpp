/*
 * Checks which health alerts are raised, what they say, in which order they come, and when one may
 * be sent again. evaluate() turns plain figures for space, disk findings and battery into alerts,
 * and due() then holds back those sent too recently, judged by a map from alert id to time sent.
 * Both get their input as arguments, the clock included, so the limits can be tested exactly.
 * probe() is run against the real machine at the end.
 */
#include "Platform/NVMeLogSource.h"
#include "Platform/SmartStatusSource.h"
#include "Support/TestEnv.h"
#include "System/HealthAlertEngine.h"
#include "System/SystemProbe.h"

#include <gtest/gtest.h>

using namespace velmora;
using S = HealthSeverity;

namespace {

// Keeps the order of the alerts, so a comparison with a list of ids checks the order as well.
QStringList ids(const QList<HealthAlert>& alerts)
{
    QStringList result;
    for (const HealthAlert& a : alerts)
        result << a.id;
    return result;
}

} // namespace

// Each space rule, and the body naming the rule that fired: the share of
// the disk, else the floor that holds on a large disk.
TEST(HealthAlertEngine, SpaceRules)
{
    // The figures are decimal bytes, and each row isolates one limit. 4.5 GB of 80 GB is 5.6%, so
    // just the 5 GB floor applies; 20 GB of 1000 GB is 2%, so just the share does. 12 GB of 100 GB
    // is over 10% but under 15 GB, and 6 GB is under 10% but over both limits for a full disk. 16
    // GB of 100 GB clears them all.
    struct Case {
        const char* name;
        std::optional<qint64> free;
        std::optional<qint64> total;
        QStringList expected;
        const char* body;
    } cases[] = {
        {"total zero", 1, 0, {}, ""},
        {"total absent", 1, std::nullopt, {}, ""},
        {"full by bytes", 4'500'000'000, 80'000'000'000, {"disk-full"},
         "Only 4.5 GB free, less than 5 GB. Your computer can slow down or stop saving files. Click to free up space."},
        {"full by ratio", 20'000'000'000, 1'000'000'000'000, {"disk-full"},
         "Only 20 GB free, less than 5% of the disk. Your computer can slow down or stop saving files. Click to free "
         "up space."},
        {"full by both: the share is named", 142'800'000, 6'250'000'000, {"disk-full"},
         "Only 142.8 MB free, less than 5% of the disk. Your computer can slow down or stop saving files. Click to "
         "free up space."},
        {"low by bytes", 12'000'000'000, 100'000'000'000, {"disk-low"},
         "12 GB free, less than 15 GB. Click to see what you can remove."},
        {"low by ratio", 6'000'000'000, 100'000'000'000, {"disk-low"},
         "6 GB free, less than 10% of the disk. Click to see what you can remove."},
        {"fine", 16'000'000'000, 100'000'000'000, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No findings and no battery, so any alert comes from the space rules. A full disk is also
        // below the limits for a low one, yet the expected lists hold one id: disk-full takes the
        // place of disk-low.
        const QList<HealthAlert> alerts = HealthAlertEngine::evaluate(c.free, c.total, {}, std::nullopt, std::nullopt);
        EXPECT_EQ(ids(alerts), c.expected);
        EXPECT_EQ(alerts.isEmpty() ? QString() : alerts[0].body, QString::fromUtf8(c.body));
    }
    const auto full = HealthAlertEngine::evaluate(4'500'000'000, 80'000'000'000, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(full[0].severity, S::critical);
    EXPECT_EQ(full[0].target, HealthAlert::Target::freeUpSpace);
    EXPECT_EQ(full[0].title, "Your disk is almost full");
}

TEST(HealthAlertEngine, DiskHealthBatteryAndOrder)
{
    // Three findings give one alert. The first critical one, B, wins over the warning before it
    // and the equally critical C after it.
    const QList<HealthFinding> findings{{S::warning, "A", "a", QString("fix a")},
                                        {S::critical, "B", "b detail", std::nullopt},
                                        {S::critical, "C", "c", QString("fix c")}};
    const auto alerts = HealthAlertEngine::evaluate(12'000'000'000, 100'000'000'000, findings, 79, std::nullopt);
    // The critical disk finding leads, followed by the space warning and the battery.
    EXPECT_EQ(ids(alerts), (QStringList{"disk-health", "disk-low", "battery"}));
    EXPECT_EQ(alerts[0].title, "B");
    EXPECT_EQ(alerts[0].body, "b detail");
    EXPECT_EQ(alerts[0].severity, S::critical);
    EXPECT_EQ(alerts[2].title, "The battery is worn: 79% of its original capacity");
    EXPECT_EQ(alerts[2].body,
              "After 0 charge cycles it holds noticeably less charge. A battery below 80% of its original capacity is "
              "worth replacing.");
    // The quiet side of each rule: no space figures, a finding that is merely informative, and a
    // battery at exactly 80%, which is not yet below 80%.
    EXPECT_TRUE(HealthAlertEngine::evaluate(std::nullopt, std::nullopt, {{S::info, "i", "", {}}}, 80, 5).isEmpty());
}

TEST(HealthAlertEngine, Due)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const HealthAlert critical{"disk-full", S::critical, "", "", HealthAlert::Target::freeUpSpace};
    const HealthAlert warning{"disk-low", S::warning, "", "", HealthAlert::Target::freeUpSpace};
    // The waiting time depends on the severity: one day (86,400 s) for a critical alert, three
    // days (259,200 s) for a warning. Reaching it exactly is enough.
    struct Case {
        const char* name;
        HealthAlert alert;
        std::optional<qint64> sentSecondsAgo;
        bool due;
    } cases[] = {
        {"never sent", critical, std::nullopt, true},
        {"critical 23 hours", critical, 23 * 3600, false},
        {"critical one day", critical, 86'400, true},
        {"warning two days", warning, 2 * 86'400, false},
        {"warning three days", warning, 259'200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An alert that was never sent has no entry here, and that alone makes it due.
        QHash<QString, QDateTime> sent;
        if (c.sentSecondsAgo)
            sent.insert(c.alert.id, now.addSecs(-*c.sentSecondsAgo));
        EXPECT_EQ(HealthAlertEngine::due({c.alert}, sent, now).size(), c.due ? 1 : 0);
    }
}

TEST(HealthAlertEngine, ProbeOnThisMachine)
{
    // vda has no health data (an info finding only) and there is no battery:
    // at most a space alert, which depends on this disk's fill.
    const SystemProbe probe{QString()};
    for (const HealthAlert& alert : HealthAlertEngine::probe(probe, test::testRoot(), QDateTime::currentDateTimeUtc()))
        EXPECT_EQ(alert.target, HealthAlert::Target::freeUpSpace) << alert.id.toStdString();
}
