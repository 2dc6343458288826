/*
 * Tests the statistics model without real hardware or real time. A test queues a reading, triggers
 * a tick and waits for the model's updated signal; then it looks at the published values, the
 * histories, or the requests the source recorded. The source answers asynchronously, so a check
 * made before that signal would race with the tick. The clock moves when a test moves it, which
 * makes rates and cadences exact. A history's own rules are checked last, without a model.
 */
#include "Stats/StatsModel.h"

#include "Platform/UserDefaults.h"
#include "Stats/FakeReadingSource.h"
#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QSettings>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;
using namespace velmora::app;

namespace {

// A model over a fake source and a clock the test moves.
struct Fixture {
    // Members are destroyed in reverse order, so the model goes before the settings it refers to,
    // and those before their folder.
    test::TestFolder folder;
    std::unique_ptr<QSettings> defaults = UserDefaults::open(folder.file("defaults.json"));
    std::shared_ptr<test::FakeReadingSource> source = std::make_shared<test::FakeReadingSource>();
    // Shared with the model's clock function, which holds its own reference, and atomic so that it
    // can be read on another thread while the test moves it.
    std::shared_ptr<std::atomic<qint64>> now = std::make_shared<std::atomic<qint64>>(1'700'000'000'000);
    std::unique_ptr<StatsModel> model;

    // With `longPeriod` the stored interval is 60 s, so that only the test's
    // own requests make ticks; without it the stored settings are the test's.
    void make(bool longPeriod = true)
    {
        // A value the test has already stored wins over the long interval.
        if (longPeriod && !defaults->contains("stats.interval"))
            defaults->setValue("stats.interval", 60);
        model = std::make_unique<StatsModel>(*defaults, source, [now = now] {
            return QDateTime::fromMSecsSinceEpoch(now->load(), Qt::UTC);
        });
    }
    // Moves the clock but makes no tick; the model sees the new time at its next one.
    void advance(qint64 ms) { *now += ms; }
    // Runs `action` and waits until the one tick it starts is applied.
    void run(const std::function<void()>& action)
    {
        // Counted before the action, since the request may reach the source before the action
        // returns.
        const qsizetype before = source->requests().size();
        int applied = 0;
        const auto connection = QObject::connect(model.get(), &StatsModel::updated, [&] { ++applied; });
        action();
        EXPECT_TRUE(test::waitFor([&] { return applied > 0; }));
        // The slot refers to a local variable, so it must not outlive this call.
        QObject::disconnect(connection);
        // Exactly one new request shows that the action neither started a second tick nor set off
        // a timer.
        EXPECT_EQ(source->requests().size(), before + 1);
    }
    void tick(const StatsReading& reading)
    {
        // The reading must be waiting before the refresh, or the tick could be answered without
        // it.
        source->queue(reading);
        run([&] { model->refresh(); });
    }
};

// Sets just the read and download counters. Both are running totals, not rates.
StatsReading diskAndTraffic(std::uint64_t read, std::uint64_t down)
{
    StatsReading r;
    r.diskIO = {{"nvme0n1", DiskIO{read, 0}}};
    r.traffic = {{"eth0", TrafficCounter{down, 0}}};
    return r;
}

} // namespace

TEST(StatsModel, DefaultsAndBadStoredValues)
{
    Fixture f;
    f.make(false);
    EXPECT_EQ(f.model->module(), StatsModule::cpu);
    EXPECT_EQ(f.model->interval(), 1);
    EXPECT_EQ(f.model->worldClocks(), (QStringList{"Europe/London", "America/New_York", "Asia/Tokyo"}));
    // Falling back to defaults must not write them, so an untouched setting stays absent.
    EXPECT_TRUE(f.defaults->allKeys().isEmpty());
    EXPECT_EQ(f.model->chip(), QStringLiteral("Test Chip 9000"));

    f.defaults->setValue("stats.module", "nope");
    f.defaults->setValue("stats.interval", 7);
    // One entry that isn't a string rejects the whole list, the valid zone included.
    f.defaults->setValue("stats.clocks", QVariantList{"Europe/Sofia", 3});
    f.make(false);
    EXPECT_EQ(f.model->module(), StatsModule::cpu);
    EXPECT_EQ(f.model->interval(), 1);
    EXPECT_EQ(f.defaults->value("stats.interval").toInt(), 7); // stays until a valid one is written
    EXPECT_EQ(f.model->worldClocks(), StatsModel::defaultClocks);

    f.defaults->setValue("stats.module", "network");
    f.defaults->setValue("stats.interval", 15);
    f.defaults->setValue("stats.clocks", QVariantList{});
    f.make(false);
    EXPECT_EQ(f.model->module(), StatsModule::network);
    EXPECT_EQ(f.model->interval(), 15);
    EXPECT_EQ(f.model->worldClocks(), QStringList{}); // a stored empty list stays empty
}

TEST(StatsModel, IntervalAndSettingsAreSaved)
{
    Fixture f;
    f.make(false);
    // 4 isn't an accepted interval: the model keeps its value and stores nothing.
    f.model->setInterval(4);
    EXPECT_EQ(f.model->interval(), 1);
    EXPECT_FALSE(f.defaults->contains("stats.interval"));
    // Setting the value already in force isn't a change, so it isn't saved either.
    f.model->setInterval(1);
    EXPECT_FALSE(f.defaults->contains("stats.interval"));
    f.model->setInterval(30);
    EXPECT_EQ(f.model->interval(), 30);
    EXPECT_EQ(f.defaults->value("stats.interval").toInt(), 30);
    EXPECT_FALSE(f.model->isRunning()); // only the setting changes while stopped

    f.model->setModule(StatsModule::disk); // stopped: saves only
    EXPECT_EQ(f.defaults->value("stats.module").toString(), QStringLiteral("disk"));
    // A module change on a stopped model must not wake the source.
    EXPECT_TRUE(f.source->requests().isEmpty());

    f.model->setWorldClocks({"Asia/Kolkata"});
    EXPECT_EQ(f.defaults->value("stats.clocks").toStringList(), QStringList{"Asia/Kolkata"});
}

TEST(StatsModel, TwoScreensOneHidden)
{
    Fixture f;
    f.make();
    f.model->start();
    // Starts are counted, one for each visible screen, and sampling ends with the last matching
    // stop.
    f.model->start();
    EXPECT_TRUE(f.model->isRunning());
    f.model->stop();
    EXPECT_TRUE(f.model->isRunning());
    f.model->stop();
    EXPECT_FALSE(f.model->isRunning());
    // Were the count to fall to -1 here, the next start would only bring it back to 0 and the
    // model would stay stopped.
    f.model->stop(); // never below zero
    f.model->start();
    EXPECT_TRUE(f.model->isRunning());
    // Each first start samples at once (the second one after the first
    // tick, which was still in flight).
    EXPECT_TRUE(test::waitFor([&] { return f.source->requests().size() >= 2; }));
    EXPECT_TRUE(test::waitFor([&] { return f.model->updatedAt().has_value(); }));
}

TEST(StatsModel, BusyTickCollapsesRequestsIntoOne)
{
    Fixture f;
    f.make();
    f.source->hold();
    f.model->start(); // first tick, held in the source
    // The first tick has to be inside the source before the refreshes arrive; otherwise they might
    // not meet a busy model.
    f.source->waitForRequests(1);
    f.model->refresh();
    f.model->refresh();
    f.model->refresh();
    int applied = 0;
    QObject::connect(f.model.get(), &StatsModel::updated, [&] { ++applied; });
    f.source->release();
    // Two updates: the held tick, then one follow-up that stands for all three refreshes.
    EXPECT_TRUE(test::waitFor([&] { return applied == 2; }));
    EXPECT_EQ(f.source->requests().size(), 2);
    f.model->stop();
}

TEST(StatsModel, CadencesAcrossModuleChanges)
{
    Fixture f;
    f.make();
    // With the start at 0 s, the ticks fall at 0, 1, 1, 2, 6, 7, 16, 17 and 17 s. Requests at the
    // same second come from module changes or from the explicit Bluetooth refresh, not from time
    // passing.
    f.run([&] { f.model->start(); });
    f.advance(1000);
    f.tick({});
    f.run([&] { f.model->setModule(StatsModule::disk); });
    f.advance(1000);
    f.tick({});
    f.advance(4000);
    f.tick({});
    f.advance(1000);
    f.run([&] { f.model->setModule(StatsModule::bluetooth); });
    f.advance(9000);
    f.tick({});
    f.advance(1000);
    f.tick({});
    f.run([&] { f.model->refreshBluetooth(); });

    const auto requests = f.source->requests();
    // Stops the test on a wrong count, because the loop indexes a table of nine rows.
    ASSERT_EQ(requests.size(), 9);
    struct Expected {
        StatsModule module;
        bool processes, slow, bluetooth;
    };
    // Slow readings fall due after 5 s and Bluetooth after 10 s, each counted from its own last
    // reading. That is why the tick at 16 s takes slow readings but not Bluetooth, last read at 7
    // s, and the one at 17 s does the opposite.
    const Expected expected[] = {
        {StatsModule::cpu, true, true, false},        // first tick
        {StatsModule::cpu, true, false, false},       // 1 s later
        {StatsModule::disk, false, true, false},      // a module change makes the slow readings due
        {StatsModule::disk, false, false, false},     // 1 s after that
        {StatsModule::disk, false, true, false},      // 5 s after the last slow one
        {StatsModule::bluetooth, false, true, true},  // module change; Bluetooth never read
        {StatsModule::bluetooth, false, true, false}, // 9 s: not yet
        {StatsModule::bluetooth, false, false, true}, // 10 s
        {StatsModule::bluetooth, false, false, true}, // asked for
    };
    for (qsizetype i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i], (StatsRequest{expected[i].module, expected[i].processes, expected[i].slow, expected[i].bluetooth}));
    }
    f.model->stop();
}

TEST(StatsModel, FirstTickHasNoRates)
{
    Fixture f;
    f.make();
    // Counters run since boot, so one reading gives totals but no rate. The rates stay empty
    // rather than zero, and nothing enters the histories.
    f.source->queue(diskAndTraffic(1000, 500));
    f.run([&] { f.model->start(); });
    EXPECT_FALSE(f.model->readRate());
    EXPECT_FALSE(f.model->writeRate());
    EXPECT_FALSE(f.model->downRate());
    EXPECT_FALSE(f.model->upRate());
    EXPECT_TRUE(f.model->readHistory().isEmpty());
    EXPECT_TRUE(f.model->downHistory().isEmpty());
    EXPECT_EQ(f.model->diskTotals(), (DiskIO{1000, 0}));
    f.model->stop();
    f.model->refresh(); // stopped: nothing happens
    EXPECT_EQ(f.source->requests().size(), 1);
}

TEST(StatsModel, ApplyRules)
{
    Fixture f;
    f.make();
    f.run([&] { f.model->start(); });

    // 2 s later with 2,000,000 more bytes read on one disk; a second disk
    // appears (its since-boot counter adds nothing); traffic falls (0).
    StatsReading first = diskAndTraffic(1000, 5000);
    f.advance(1000);
    f.tick(first);
    // The first disk goes from 1000 to 2,001,000 bytes in 2 s, which gives 1,000,000 bytes per
    // second.
    StatsReading second = diskAndTraffic(2'001'000, 1000);
    second.diskIO.insert("sdb", DiskIO{999'999'999, 5});
    f.advance(2000);
    f.tick(second);
    EXPECT_EQ(f.model->readRate(), 1'000'000.0);
    EXPECT_EQ(f.model->writeRate(), 0.0);
    // The counter fell from 5000 to 1000. The rate becomes 0, where a plain unsigned subtraction
    // would give a huge number.
    EXPECT_EQ(f.model->downRate(), 0.0);
    // Totals include the new disk at once, although its counter is left out of the rate.
    EXPECT_EQ(f.model->diskTotals(), (DiskIO{2'001'000 + 999'999'999, 5}));
    EXPECT_EQ(f.model->trafficTotals(), (TrafficCounter{1000, 0}));

    // Equal dates: the smallest step, 1 byte gives 1000 bytes per second.
    StatsReading third = diskAndTraffic(2'001'001, 1000);
    // The clock hasn't moved, so the elapsed time is taken as 1 ms, which also avoids a division
    // by zero.
    f.tick(third);
    EXPECT_EQ(f.model->readRate(), 1000.0);

    // Absent and non-finite values stay out of the histories; an absent
    // power sample keeps the published one.
    StatsReading values;
    values.cpu = CPUSample{0.25, 0.2, 0.05, {0.25}, {}};
    values.power = PowerSample{};
    // An infinite reading must stay out of the chart without spoiling the rest of its sample: the
    // clock speed beside it is still published.
    values.power->gpuWatts = std::numeric_limits<double>::infinity();
    values.power->allCoresMHz = 2000;
    values.memory = MemorySample{};
    values.sensors = {{"cpu a", SensorReading::Group::cpu, 40}, {"cpu b", SensorReading::Group::cpu, 50},
                      {"soc", SensorReading::Group::soc, 90}, {"bat", SensorReading::Group::battery, 29}};
    values.battery = BatteryStatus{};
    values.battery->percent = 80;
    values.battery->temperature = 31.5;
    // Compared by count, because the history may hold any number of points at this stage.
    const auto gpuPointsBefore = f.model->gpuPowerHistory().points().size();
    f.advance(1000);
    f.tick(values);
    // The share 0.25 is stored in percent.
    EXPECT_EQ(f.model->cpuHistory().points().constLast().value, 25.0);
    EXPECT_EQ(f.model->gpuPowerHistory().points().size(), gpuPointsBefore);
    EXPECT_EQ(f.model->memoryHistory().points().constLast().value, 0.0); // total 0
    // The mean of the CPU sensors, (40 + 50) / 2; the hotter SoC sensor isn't mixed in.
    EXPECT_EQ(f.model->cpuTempHistory().points().constLast().value, 45.0);
    EXPECT_TRUE(f.model->ssdTempHistory().isEmpty());
    // The battery's own temperature is preferred to the 29 from the battery sensor.
    EXPECT_EQ(f.model->batteryTempHistory().points().constLast().value, 31.5);
    EXPECT_EQ(f.model->batteryHistory().points().constLast().value, 80.0);
    EXPECT_EQ(f.model->power()->allCoresMHz, 2000.0);

    StatsReading none;
    f.advance(1000);
    f.tick(none);
    EXPECT_EQ(f.model->power()->allCoresMHz, 2000.0); // kept
    EXPECT_FALSE(f.model->cpu());                    // cleared
    EXPECT_FALSE(f.model->battery());
    // One point from the tick before; an absent sample adds neither a point nor a zero.
    EXPECT_EQ(f.model->cpuHistory().points().size(), 1);
    f.model->stop();
}

TEST(StatsModel, TopListsAreStableAndCapped)
{
    Fixture f;
    f.make();
    f.run([&] { f.model->start(); });
    StatsReading reading;
    reading.processes = QList<ProcessUsage>{};
    // Pids 3, 6 and 9 share the high CPU value, and odd pids the larger memory value, so most
    // places are decided by the rule for ties.
    for (int pid = 1; pid <= 10; ++pid)
        reading.processes->append({pid, QStringLiteral("p%1").arg(pid), pid % 3 == 0 ? 5.0 : 1.0, std::uint64_t(pid % 2), 0});
    f.tick(reading);
    QList<int> cpuOrder, memoryOrder;
    for (const auto& p : f.model->topCPU())
        cpuOrder.append(p.pid);
    for (const auto& p : f.model->topMemory())
        memoryOrder.append(p.pid);
    // Ties stay in ascending pid order, which keeps rows from jumping between ticks. Each list
    // holds 8 entries, so pids 8 and 10 drop out of both.
    EXPECT_EQ(cpuOrder, (QList<int>{3, 6, 9, 1, 2, 4, 5, 7}));
    EXPECT_EQ(memoryOrder, (QList<int>{1, 3, 5, 7, 9, 2, 4, 6}));
    f.model->stop();
}

TEST(StatHistory, AppendRules)
{
    StatHistory history;
    const QDateTime t = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    history.append(std::nullopt, t);
    history.append(std::numeric_limits<double>::infinity(), t);
    history.append(-std::numeric_limits<double>::infinity(), t);
    history.append(std::nan(""), t);
    EXPECT_TRUE(history.isEmpty());
    // Negative values and zero are finite, so they count as readings.
    history.append(-5, t);
    history.append(0, t);
    EXPECT_EQ(history.points().size(), 2);
    for (int i = 0; i < 180; ++i)
        history.append(i, t.addSecs(i));
    // 2 + 180 points were appended and 180 are kept. The two oldest are gone, so the first one
    // left is the loop's own 0.
    EXPECT_EQ(history.points().size(), 180);
    EXPECT_EQ(history.points().constFirst().value, 0.0);
    EXPECT_EQ(history.points().constLast().value, 179.0);
}
