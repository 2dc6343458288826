/*
 * Runs a HealthMonitor built by MonitorFixture through its stored checks, its live readings, its
 * interval setting and the actions behind insights. The fixture supplies the clock, the boot time,
 * the probes, the history file and the defaults, so a test sets those first and then makes the
 * monitor. start() and check() only begin a check: history(), errorMessage() and the file are read
 * after MonitorFixture::checked has waited for it to end. Live readings are separate from that:
 * they are counted by clients through startLive() and stopLive(), and tests wait for them with
 * waitFor.
 */
#include "Health/HealthMonitor.h"

#include "Health/MonitorFixture.h"
#include "Support/WaitFor.h"
#include "System/HealthHistoryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QSettings>

#include <gtest/gtest.h>

#include <atomic>

using namespace velmora;
using namespace velmora::app;
using velmora::test::MonitorFixture;
using velmora::test::reading;
using velmora::test::kNow;
using velmora::test::kBoot;
using velmora::test::waitFor;


// The history stays empty until start(), so making a monitor neither probes nor stores anything.
TEST(HealthMonitor, TheFirstRunStoresOneSnapshot)
{
    MonitorFixture f;
    auto monitor = f.monitor();
    EXPECT_TRUE(monitor->history().isEmpty());
    EXPECT_EQ(monitor->latest(), std::nullopt);
    monitor->start();
    EXPECT_TRUE(monitor->isChecking());
    ASSERT_TRUE(MonitorFixture::checked(*monitor));
    ASSERT_EQ(monitor->history().size(), 1);
    EXPECT_EQ(monitor->latest(), reading(kNow, kBoot));
    // A separate store reads the file back, which shows that the snapshot reached the disk and not
    // just the monitor's memory.
    EXPECT_EQ(HealthHistoryStore(f.historyPath()).load(), monitor->history());
    EXPECT_EQ(monitor->errorMessage(), std::nullopt);

    // A second start neither checks nor loads again.
    monitor->start();
    EXPECT_FALSE(monitor->isChecking());
    EXPECT_EQ(f.probes.load(), 1);
}

// Both spacings include their edge: a plain check stores from 3000 s on and a forced one from 60 s
// on, so 2,999 and 59 are the last values that store nothing. A reboot lifts the 3000 s spacing.
TEST(HealthMonitor, ARestartStoresOnlyAfterTheSpacingOrAReboot)
{
    struct Case {
        const char* name;
        qint64 secondsSinceLast;
        bool rebooted;
        bool force;
        qsizetype stored;
    };
    const Case cases[] = {
        {"restart within 3000 s", 2'999, false, false, 1},
        {"restart after 3000 s", 3'000, false, false, 2},
        {"reboot within 3000 s", 100, true, false, 2},
        {"Check Now within 60 s", 59, false, true, 1},
        {"Check Now after 60 s", 60, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorFixture f;
        // The stored reading is dated back from kNow, so the fixture's clock can stay where it is.
        // Its boot time is kBoot, which counts as the same boot unless the case changes f.boot.
        const SystemSnapshot last = reading(kNow.addSecs(-c.secondsSinceLast), kBoot);
        f.storeHistory({last});
        if (c.rebooted)
            f.boot = kNow.addSecs(-50);
        // In the reboot case the last reading is 100 s old and the computer came up 50 s ago, so
        // the boot time differs from the stored one and the second snapshot is kept despite the
        // short gap.
        auto monitor = f.monitor();
        monitor->start();
        ASSERT_TRUE(MonitorFixture::checked(*monitor));
        if (c.force) {
            // The start's own check is spaced by 3000 s and stored nothing.
            ASSERT_EQ(monitor->history().size(), 1);
            monitor->check(true);
            // The forced check runs in the 59 s case too; the spacing decides whether its result
            // is stored, not whether it starts.
            EXPECT_TRUE(monitor->isChecking());
            ASSERT_TRUE(MonitorFixture::checked(*monitor));
        }
        EXPECT_EQ(monitor->history().size(), c.stored);
        // The older reading must still come first: a new snapshot is appended, it does not replace
        // the last one.
        EXPECT_EQ(monitor->history().first(), last);
        EXPECT_EQ(HealthHistoryStore(f.historyPath()).load().size(), c.stored);
    }
}

TEST(HealthMonitor, ACheckDuringACheckIsIgnored)
{
    MonitorFixture f;
    QSemaphore release;
    // This probe takes the place of the fixture's own, so it has to count itself in f.probes for
    // the assertion at the end.
    f.health.snapshot = [&](bool measureLatency, const QDateTime& at) {
        ++f.probes;
        EXPECT_TRUE(measureLatency);
        // Holds the first check open until release() below, so the two later calls are sure to
        // arrive while it is running.
        release.acquire();
        return reading(at, kBoot);
    };
    auto monitor = f.monitor();
    int changes = 0;
    QObject::connect(monitor.get(), &HealthMonitor::checkingChanged, [&] { ++changes; });
    monitor->check(false);
    // Even a forced check is dropped while another runs. It is not queued either, or the probe
    // count would reach 2 after the release.
    monitor->check(true);
    monitor->check(false);
    EXPECT_TRUE(monitor->isChecking());
    release.release();
    ASSERT_TRUE(MonitorFixture::checked(*monitor));
    EXPECT_EQ(f.probes.load(), 1);
    // One change when the check begins and one when it ends; the ignored calls signal nothing.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(monitor->history().size(), 1);
}

TEST(HealthMonitor, AFailingWriteSetsTheMessageAndKeepsTheHistory)
{
    MonitorFixture f;
    // Two hours is past the 3000 s spacing, so the start's check writes a second snapshot. That
    // proves writing works before the test breaks it.
    const SystemSnapshot last = reading(kNow.addSecs(-7'200), kBoot);
    f.storeHistory({last});
    auto monitor = f.monitor();
    monitor->start();
    ASSERT_TRUE(MonitorFixture::checked(*monitor));
    ASSERT_EQ(monitor->history().size(), 2);
    // Copies taken before the failure, to show that a snapshot which could not be written is not
    // left in memory or in the insights.
    const QList<SystemSnapshot> before = monitor->history();
    const QList<Insight> insightsBefore = monitor->insights();

    // A folder where the file goes: the atomic write cannot replace it
    // (tests run as root, so permissions would not stop it).
    ASSERT_TRUE(QFile::remove(f.historyPath()));
    ASSERT_TRUE(QDir().mkpath(f.historyPath()));
    f.now = kNow.addSecs(7'200);
    // The clock has moved on 7,200 s, so this unforced check does try to write. Within the spacing
    // it would skip the write and no error would arise.
    monitor->check(false);
    ASSERT_TRUE(MonitorFixture::checked(*monitor));
    ASSERT_TRUE(monitor->errorMessage().has_value());
    EXPECT_FALSE(monitor->errorMessage()->isEmpty());
    EXPECT_EQ(monitor->history(), before);
    EXPECT_EQ(monitor->insights(), insightsBefore);
    // Exactly one error is logged for the failure, and it carries the same text that
    // errorMessage() gives the interface.
    EXPECT_EQ(f.logged(LogLevel::error, QStringLiteral("health")),
              QStringList{QStringLiteral("Could not record a health snapshot: ") + *monitor->errorMessage()});
}

// A missing or unusable stored value gives 2 seconds. The value 7 is a number but not one of the
// choices, so it is replaced as well.
TEST(HealthMonitor, TheLiveIntervalComesFromTheDefaults)
{
    struct Case {
        const char* name;
        QVariant stored;
        int interval;
    };
    const Case cases[] = {
        {"absent", QVariant(), 2}, {"zero", 0, 2},   {"not a choice", 7, 2},
        {"text", QStringLiteral("fast"), 2}, {"a choice", 15, 15}, {"one", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorFixture f;
        // An invalid QVariant stands for a key that was never set. The comparison at the end
        // relies on it too, since QSettings returns an invalid QVariant for a missing key.
        if (c.stored.isValid())
            f.defaults->setValue(QStringLiteral("live.interval"), c.stored);
        auto monitor = f.monitor();
        EXPECT_EQ(monitor->liveInterval(), c.interval);
        // The replacement is not written back.
        EXPECT_EQ(f.defaults->value(QStringLiteral("live.interval")), c.stored);
    }
}

TEST(HealthMonitor, LiveReadingsRunWhileAClientRemains)
{
    MonitorFixture f;
    std::atomic<int> readings{0};
    f.health.liveSnapshot = [&](const QDateTime& at) {
        ++readings;
        SystemSnapshot snapshot = reading(at, kBoot);
        snapshot.latencyMs = 12;
        return snapshot;
    };
    auto monitor = f.monitor();
    const QTimer& timer = monitor->liveTimer();

    // No clients: stopping keeps the count at zero and no timer runs.
    monitor->stopLive();
    EXPECT_FALSE(timer.isActive());

    // If the stop above had taken the count to -1, this start would only bring it back to 0 and
    // the timer would stay off.
    monitor->startLive();
    ASSERT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 2'000);
    ASSERT_TRUE(waitFor([&] { return monitor->live().has_value(); }));
    EXPECT_EQ(monitor->live()->latencyMs, 12.0);
    // The time comes from the fixture's clock, not the machine's, so it can be compared exactly.
    EXPECT_EQ(monitor->liveUpdatedAt(), kNow);
    EXPECT_EQ(readings.load(), 1);

    monitor->startLive(); // a second client: no second reading, same timer
    const int timerId = timer.timerId();
    EXPECT_EQ(readings.load(), 1);
    // One of two clients leaves. The same timer id afterwards shows that the timer kept running
    // and was not stopped and started again.
    monitor->stopLive();
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.timerId(), timerId);
    monitor->stopLive();
    EXPECT_FALSE(timer.isActive());
    // The last reading stays.
    EXPECT_TRUE(monitor->live().has_value());
    // One stop too many, this time after real use: the single start that follows must still be
    // enough to run the timer, and the single stop after it enough to end it.
    monitor->stopLive();
    monitor->startLive();
    EXPECT_TRUE(timer.isActive());
    monitor->stopLive();
    EXPECT_FALSE(timer.isActive());
}

TEST(HealthMonitor, SetLiveIntervalTakesOnlyTheChoices)
{
    MonitorFixture f;
    auto monitor = f.monitor();
    const QTimer& timer = monitor->liveTimer();
    int changes = 0;
    QObject::connect(monitor.get(), &HealthMonitor::liveIntervalChanged, [&] { ++changes; });

    // Not running: the new value is stored and applies at the next start.
    monitor->setLiveInterval(4);
    // 4 is not among the choices, so neither the interval nor the defaults change.
    EXPECT_EQ(monitor->liveInterval(), 2);
    EXPECT_FALSE(f.defaults->contains(QStringLiteral("live.interval")));
    monitor->setLiveInterval(5);
    EXPECT_EQ(monitor->liveInterval(), 5);
    EXPECT_EQ(f.defaults->value(QStringLiteral("live.interval")).toInt(), 5);
    EXPECT_FALSE(timer.isActive());
    monitor->startLive();
    EXPECT_EQ(timer.interval(), 5'000);
    // Waits for the first reading, stamped kNow, so that the later one cannot be confused with it.
    ASSERT_TRUE(waitFor([&] { return monitor->liveUpdatedAt().has_value(); }));

    // The current value restarts nothing.
    const int timerId = timer.timerId();
    monitor->setLiveInterval(5);
    EXPECT_EQ(timer.timerId(), timerId);
    // The single change is the step from 2 to 5; the refused 4 and the repeated 5 signalled
    // nothing.
    EXPECT_EQ(changes, 1);

    // A new value restarts the timer with a reading at once.
    f.now = kNow.addSecs(10);
    // The clock now stands 10 s later, so a reading with that time must have been taken after this
    // call.
    monitor->setLiveInterval(30);
    EXPECT_EQ(timer.interval(), 30'000);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(waitFor([&] { return monitor->liveUpdatedAt() == kNow.addSecs(10); }));
    EXPECT_EQ(f.defaults->value(QStringLiteral("live.interval")).toInt(), 30);
    monitor->stopLive();
}

// An action either moves the sidebar selection or opens an address, which the fixture records in
// f.opened. Each case starts on the stats screen, so a selection still on stats means that the
// action did not navigate.
TEST(HealthMonitor, PerformCarriesOutTheInsightActions)
{
    struct Case {
        Insight::Action action;
        std::optional<SidebarItem> selection;
        QStringList opened;
    };
    const Case cases[] = {
        {Insight::Action::freeUpSpace, SidebarItem::cleaner, {}},
        {Insight::Action::diskHealth, SidebarItem::diskHealth, {}},
        {Insight::Action::network, SidebarItem::network, {}},
        {Insight::Action::loginItems, SidebarItem::stats,
         {QStringLiteral("x-apple.systempreferences:com.apple.LoginItems-Settings.extension")}},
        {Insight::Action::none, SidebarItem::stats, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.action).toStdString());
        MonitorFixture f;
        auto monitor = f.monitor();
        f.model->setSelection(SidebarItem::stats);
        monitor->perform(c.action);
        EXPECT_EQ(f.model->selection(), c.selection);
        EXPECT_EQ(f.opened, c.opened);
    }
}
