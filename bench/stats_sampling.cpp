// Measures what the statistics screen's sampling costs on this machine: the
// tick's readings once a second as if every page were on show (the cheap
// readers and the processes every tick, volumes and the network snapshot
// every 5 s, Bluetooth every 10 s). Prints the processor time used (self
// and children, getrusage) as a share of one core and each reader's median
// cost.
//
// With --view it shows the statistics screen offscreen on the processor page
// instead, sampling at 1 s like the application, and prints what the whole
// process used (no goal).

#include "AppModel/AppModel.h"
#include "Files/SettingsStore.h"
#include "Platform/UserDefaults.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsView.h"
#include "Stats/SystemReadingSource.h"
#include "Store/DiagnosticsLog.h"
#include "System/BatteryMonitor.h"
#include "System/BluetoothMonitor.h"
#include "System/CPUMonitor.h"
#include "System/DiskMonitor.h"
#include "System/GPUMonitor.h"
#include "System/MemoryMonitor.h"
#include "System/NetworkInfo.h"
#include "System/PowerMonitor.h"
#include "System/ProcessMonitor.h"
#include "System/SensorMonitor.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int slowEvery = 5;
constexpr int bluetoothEvery = 10;
constexpr double goalShare = 0.3; // percent of one core

double cpuSeconds()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage usage {};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// The statistics screen itself, offscreen, for `seconds`: the whole
// process's processor time, drawing included.
int runView(int seconds)
{
    QTemporaryDir home(QDir::homePath() + QStringLiteral("/.stats-bench-XXXXXX"));
    auto defaults = velmora::UserDefaults::open(home.filePath(QStringLiteral("defaults.json")));
    DiagnosticsLog log;
    app::AppModel model(std::make_unique<SettingsStore>(*defaults, log), home.filePath(QStringLiteral("a.sqlite")), log,
                        app::HealthServices::system(home.path(), QString(), log));
    app::StatsModel stats(*defaults, std::make_shared<app::SystemReadingSource>());
    app::StatsView view(model, stats);
    view.resize(1180, 760);
    const double cpuStart = cpuSeconds();
    const auto wallStart = Clock::now();
    view.show();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    const double used = cpuSeconds() - cpuStart;
    std::printf("statistics screen (processor page, 1 s) for %.1f s: %.3f s of processor time, %.3f %% of one core\n",
                wall, used, used / wall * 100.0);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    int seconds = 120;
    bool view = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            std::printf("usage: bench_stats_sampling [--seconds N] [--view]   (default 120 s of readings)\n");
            return 0;
        }
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--view"))
            view = true;
    }
    if (view) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return runView(seconds);
    }
    QCoreApplication app(argc, argv);
    CPUMonitor cpu;
    PowerMonitor power;
    ProcessMonitor processes;
    std::map<std::string, std::vector<double>> costs;
    const auto timed = [&](const char* name, const std::function<void()>& read) {
        const auto start = Clock::now();
        read();
        costs[name].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };

    const double cpuStart = cpuSeconds();
    const auto wallStart = Clock::now();
    for (int tick = 0; tick < seconds; ++tick) {
        timed("cpu", [&] { cpu.sample(); });
        timed("power", [&] { power.sample(); });
        timed("gpu", [] { GPUMonitor::sample(); });
        timed("memory", [] { MemoryMonitor::sample(); });
        timed("disk io", [] { DiskMonitor::ioCounters(); });
        timed("traffic", [] { app::SystemReadingSource::countedTraffic(QStringLiteral("/")); });
        timed("sensors", [] { SensorMonitor::read(); });
        timed("battery", [] { BatteryMonitor::read(); });
        timed("processes", [&] { processes.sample(); });
        if (tick % slowEvery == 0) {
            timed("volumes", [] { DiskMonitor::volumes(); });
            timed("network snapshot", [] { NetworkInfo::snapshot(); });
        }
        if (tick % bluetoothEvery == 0)
            timed("bluetooth", [] { BluetoothMonitor::read(); });
        std::this_thread::sleep_until(wallStart + std::chrono::seconds(tick + 1));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    const double used = cpuSeconds() - cpuStart;
    const double share = used / wall * 100.0;
    std::printf("%d ticks over %.1f s: %.3f s of processor time, %.3f %% of one core (goal <= %.1f %%)\n", seconds, wall,
                used, share, goalShare);
    std::printf("median cost per reading:\n");
    for (auto& [name, values] : costs) {
        std::sort(values.begin(), values.end());
        std::printf("  %-18s %8.3f ms  (%zu readings)\n", name.c_str(), values[values.size() / 2], values.size());
    }
    return share <= goalShare ? 0 : 1;
}
