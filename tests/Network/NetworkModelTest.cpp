/*
 * Drives the network model with made-up engines and checks the rates, doctor rows, app samples and
 * speed test states it exposes. The Fixture supplies the engines and counts their calls. Longer
 * work reports back through the model's signals, so a test starts it and then sits in waitUntil()
 * until its condition holds. The rates need no waiting: the test sets the clock and the counters
 * by hand and calls tick() itself. One test instead uses the live engines over a folder that
 * imitates the Linux system files.
 */
#include "Network/NetworkModel.h"

#include "Support/TestEnv.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace velmora;
using namespace velmora::app;
using Status = DoctorCheck::Status;

namespace {

constexpr int safetyMs = 20000;

// Runs the event loop until `done` holds, checked after each of the
// model's signals; fails after a generous safety limit.
void waitUntil(NetworkModel& model, const std::function<bool()>& done)
{
    // The condition may hold already, in which case there might be no further signal to end the
    // loop.
    if (done())
        return;
    QEventLoop loop;
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    // The loop is the context object of these connections, so Qt drops them when it is destroyed
    // on return. Without that, a later signal would call the lambda with a loop that no longer
    // exists.
    for (auto signal : {&NetworkModel::snapshotChanged, &NetworkModel::appsChanged, &NetworkModel::doctorChanged,
                        &NetworkModel::speedChanged})
        QObject::connect(&model, signal, &loop, check);
    // Bound to the loop as well, so a limit that was not needed cannot fire after the function has
    // returned.
    QTimer::singleShot(safetyMs, &loop, [&] {
        ADD_FAILURE() << "timed out";
        loop.quit();
    });
    loop.exec();
}

// Engines over fixed answers.
struct Fixture {
    // Atomic because engines may run on worker threads while the test thread reads the counts.
    std::atomic<int> snapshots = 0;
    std::atomic<int> samples = 0;
    std::atomic<int> doctors = 0;
    qint64 now = 0;
    QMap<QString, TrafficCounter> counters;
    // Looked up each time a test runs, so a new function can be put in between two runs. It must
    // not be replaced while one is still running.
    std::function<SpeedTestResult(const std::function<void(const SpeedTestPhase&)>&, std::stop_token)> speedTest;

    NetworkEngines engines()
    {
        NetworkEngines e;
        e.snapshot = [this] {
            ++snapshots;
            NetworkSnapshot snapshot;
            snapshot.gateway = "192.0.2.1";
            return snapshot;
        };
        e.counters = [this] { return counters; };
        e.nowMs = [this] { return now; };
        e.sampler = [this](double seconds) {
            ++samples;
            // The byte count carries the requested length, so a sample of 2 seconds comes back as
            // 200.
            return QList<AppTraffic>{{"Browser", std::uint64_t(seconds * 100), 5}};
        };
        e.doctor = [this](const std::function<void(const DoctorCheck&)>& onCheck) {
            ++doctors;
            DoctorReport report;
            for (const char* id : {"link", "router", "internet"}) {
                report.checks.append({id, id, Status::pass, "fine", std::nullopt});
                onCheck(report.checks.last());
            }
            report.verdict = "Your internet looks healthy.";
            return report;
        };
        e.speedTest = [this](const std::function<void(const SpeedTestPhase&)>& progress, std::stop_token stop) {
            return speedTest(progress, stop);
        };
        return e;
    }
};

} // namespace

// The screen's rates count the interfaces the statistics count: a bridge,
// a veth pair and loopback stay out.
TEST(NetworkModel, LiveCountersLeaveOutLoopbackBridgesAndVeth)
{
    test::TestFolder folder;
    // A line has eight receive columns before the transmit ones. Bytes received are the first
    // column and bytes sent the ninth, hence the seven fillers between %2 and %3.
    const QString row = QStringLiteral("%1: %2 1 0 0 0 0 0 0 %3 1 0 0 0 0 0 0\n");
    const QString dev = QStringLiteral("Inter-| Receive | Transmit\n face |bytes packets|bytes packets\n")
                        + row.arg("lo").arg(7'600'000).arg(7'600'000) + row.arg("eth0").arg(100).arg(50)
                        + row.arg("docker0").arg(40).arg(40) + row.arg("veth9f").arg(40).arg(40);
    folder.write("root/proc/net/dev", dev.toUtf8());
    folder.write("root/sys/class/net/lo/type", "772\n");
    // Of the four interfaces, eth0 is the only one with a device directory.
    folder.mkdir("root/sys/class/net/eth0/device");
    folder.write("root/sys/class/net/docker0/uevent", "DEVTYPE=bridge\n");
    folder.write("root/sys/class/net/veth9f/type", "1\n");
    const NetworkEngines engines = NetworkEngines::live(NetworkEndpoints{}, folder.file("root"));
    EXPECT_EQ(engines.counters(), (QMap<QString, TrafficCounter>{{"eth0", {100, 50}}}));
}

TEST(NetworkModel, RatesTickTable)
{
    Fixture f;
    NetworkModel model(f.engines());
    // Has to be set before startLive(), which takes these numbers and the clock at 0 as the
    // starting point for the first tick.
    f.counters = {{"eth0", {1000, 500}}};
    model.startLive();
    // A rate is the change since the previous tick divided by the time between them. In the first
    // row eth0 gains 2000 and 1000 in one second, while wlan0 is new and only sets its starting
    // point. After 30 ms a gain of 100 is divided by 0.1 s and gives 1000, so a very short gap
    // cannot inflate the rate further. In the third row eth0 falls from 3100 to 100 and is left
    // out, so wlan0 alone gives 100 and 200.
    struct Step {
        const char* name;
        qint64 now;
        QMap<QString, TrafficCounter> counters;
        double down;
        double up;
    } const steps[] = {
        {"first tick measures from startLive; new interfaces count nothing", 1000,
         {{"eth0", {3000, 1500}}, {"wlan0", {500, 500}}}, 2000, 1000},
        {"30 ms later divides by 0.1 s", 1030, {{"eth0", {3100, 1600}}, {"wlan0", {500, 500}}}, 1000, 1000},
        {"a falling counter adds nothing, not even its other direction", 2030,
         {{"eth0", {100, 1700}}, {"wlan0", {600, 700}}, {"utun3", {1, 1}}}, 100, 200},
        {"tunnels and bridges count", 3030, {{"eth0", {100, 1700}}, {"wlan0", {600, 700}}, {"utun3", {51, 11}}}, 50, 10},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        f.now = step.now;
        f.counters = step.counters;
        model.tick();
        EXPECT_DOUBLE_EQ(model.downRate(), step.down);
        EXPECT_DOUBLE_EQ(model.upRate(), step.up);
    }

    // Two starts: one timer, two snapshot reads.
    model.startLive();
    EXPECT_TRUE(model.isLive());
    waitUntil(model, [&] { return f.snapshots == 2 && model.snapshot(); });
    EXPECT_EQ(model.snapshot()->gateway, "192.0.2.1");
    EXPECT_EQ(model.findChildren<QTimer*>().size(), 1);
    model.stopLive();
    EXPECT_FALSE(model.isLive());
    // Stopping keeps the last rates instead of setting them to zero.
    EXPECT_DOUBLE_EQ(model.downRate(), 50);
}

TEST(NetworkModel, DoctorRowsThenReport)
{
    Fixture f;
    NetworkModel model(f.engines());
    QList<std::pair<qsizetype, bool>> seen; // rows, report present
    QObject::connect(&model, &NetworkModel::doctorChanged, [&] {
        seen.append({model.doctorChecks().size(), model.doctorReport().has_value()});
    });
    model.diagnose();
    model.diagnose(); // ignored while running
    EXPECT_TRUE(model.diagnosing());
    waitUntil(model, [&] { return !model.diagnosing(); });
    // The first signal announces the emptied list, the next three bring one row each and the last
    // one brings the report. The count stays at 3 in that last step, so the report does not add
    // its rows a second time.
    EXPECT_EQ(seen, (QList<std::pair<qsizetype, bool>>{{0, false}, {1, false}, {2, false}, {3, false}, {3, true}}));
    EXPECT_EQ(f.doctors, 1);
    EXPECT_EQ(model.doctorReport()->verdict, "Your internet looks healthy.");
    EXPECT_EQ(model.doctorChecks(), model.doctorReport()->checks);
    // A finished run refreshes the snapshot.
    waitUntil(model, [&] { return model.snapshot().has_value(); });
}

TEST(NetworkModel, AppsSampleOnce)
{
    Fixture f;
    NetworkModel model(f.engines());
    model.refreshApps();
    // A request made while a sample is running is dropped, not queued, which is why one sample is
    // counted in the end.
    model.refreshApps();
    EXPECT_TRUE(model.loadingApps());
    waitUntil(model, [&] { return !model.loadingApps(); });
    EXPECT_EQ(f.samples, 1);
    EXPECT_EQ(model.apps(), (QList<AppTraffic>{{"Browser", 200, 5}}));
}

TEST(NetworkModel, SpeedTestPhasesResultsAndErrors)
{
    Fixture f;
    NetworkModel model(f.engines());
    const SpeedTestResult finished{12.0, 1.5, 94.0, 20.0, 1234};
    f.speedTest = [&](const std::function<void(const SpeedTestPhase&)>& progress, std::stop_token) {
        progress(SpeedTestPhase::latency());
        progress(SpeedTestPhase::latencyMeasured(12, 1.5));
        progress(SpeedTestPhase::download(50));
        return finished;
    };
    QList<SpeedTestResult> speeds;
    QObject::connect(&model, &NetworkModel::speedChanged, [&] { speeds.append(model.speed()); });
    model.runSpeedTest();
    waitUntil(model, [&] { return !model.speedRunning(); });
    EXPECT_EQ(model.speed(), finished);
    EXPECT_EQ(model.speedPhase(), std::nullopt);
    EXPECT_EQ(model.speedError(), std::nullopt);
    // One signal for the start, three for the progress calls and one for the end. Index 2 is
    // therefore the state after the latency was measured, and index 3 the state after the first
    // download figure.
    ASSERT_EQ(speeds.size(), 5);
    EXPECT_EQ(speeds[0], SpeedTestResult());
    EXPECT_EQ(speeds[2], (SpeedTestResult{12.0, 1.5, {}, {}, 0}));
    EXPECT_EQ(speeds[3], (SpeedTestResult{12.0, 1.5, 50.0, {}, 0}));

    // A failing request keeps what arrived and names the error.
    f.speedTest = [&](const std::function<void(const SpeedTestPhase&)>& progress, std::stop_token) -> SpeedTestResult {
        progress(SpeedTestPhase::latencyMeasured(7, 1));
        throw SpeedTestError::requestFailed("Connection refused");
    };
    model.runSpeedTest();
    // Starting a run clears the result at once, so the figures of the previous test are not shown
    // as if they belonged to this one.
    EXPECT_EQ(model.speed(), SpeedTestResult());
    waitUntil(model, [&] { return !model.speedRunning(); });
    EXPECT_EQ(model.speedError(), "The speed test could not finish: Connection refused");
    EXPECT_EQ(model.speed(), (SpeedTestResult{7.0, 1.0, {}, {}, 0}));

    // Cancel: the test waits for its stop token.
    std::mutex mutex;
    std::condition_variable_any stopped;
    // The return type is written out because the body only throws. A deduced type would be void,
    // which does not fit the result type of the std::function.
    f.speedTest = [&](const std::function<void(const SpeedTestPhase&)>& progress, std::stop_token stop) -> SpeedTestResult {
        progress(SpeedTestPhase::download(3));
        std::unique_lock lock(mutex);
        // The condition is never true, so the wait can end only through the stop request; a
        // missing cancel would leave the test hanging here.
        stopped.wait(lock, stop, [] { return false; });
        throw SpeedTestError::cancelled();
    };
    model.runSpeedTest();
    EXPECT_EQ(model.speedError(), std::nullopt);
    // Waits until the download figure has reached the model, because the last line expects it to
    // survive the cancel.
    waitUntil(model, [&] { return model.speedPhase().has_value(); });
    model.cancelSpeedTest();
    waitUntil(model, [&] { return !model.speedRunning(); });
    EXPECT_EQ(model.speedError(), "Cancelled.");
    EXPECT_EQ(model.speedPhase(), std::nullopt);
    EXPECT_EQ(model.speed().downloadMbps, 3.0);
}
