// Measures what the statistics screen's sampling costs on this machine: the
// tick's readings once a second as if every page were on show (the cheap
// readers and the processes every tick, volumes and the network snapshot
// every 5 s, Bluetooth every 10 s). Prints the processor time used (self
// and children, getrusage) as a share of one core and each reader's median
// cost.
//
// With --view it measures whole processes side by side over the same
// seconds instead: this program re-run as a child showing the statistics
// screen (processor page, 1 s interval), as a child showing the
// application's main window idle under its first-run guide, and as one
// showing it idle with the guide completed (the home screen), beside
// `top -b -d 1` and, where installed, `btop` refreshing every second (on a
// pseudo-terminal of its own). Each round starts them all (in an order
// rotated each round), lets them settle, then reads each one's processor
// time (its threads and reaped children, /proc/<pid>/stat) at the start and
// the end of the same window. Goals: the statistics screen at most 1.5 % of
// one core and below btop; idle at most 0.5 %.

#include "BenchSupport.h"

#include "AppModel/AppModel.h"
#include "Design/PaintThreads.h"
#include "Network/NetworkEndpoints.h"
#include "Shell/VelmoraApp.h"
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
#include <QFile>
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

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// ---- the children of --view --------------------------------------------

// What a child shows, for `lifetime` seconds, in the home folder its parent
// gave it (HOME): the statistics screen on its own, or the application's
// main window with or without the first-run guide.
int showScreen(const QString& what, int lifetime)
{
    const QString home = QDir::homePath();
    auto defaults = UserDefaults::open(home + QStringLiteral("/defaults.json"));
    DiagnosticsLog log;
    QTimer::singleShot(lifetime * 1000, qApp, &QCoreApplication::quit);
    // As the application does before its first window.
    app::PaintThreads::keepFillsOnOneThread();
    if (what == QLatin1String("statistics")) {
        app::AppModel model(std::make_unique<SettingsStore>(*defaults, log), home + QStringLiteral("/a.sqlite"), log,
                            app::HealthServices::system(home, NetworkEndpoints{}, log));
        app::StatsModel stats(*defaults, std::make_shared<app::SystemReadingSource>());
        app::StatsView view(model, stats);
        view.resize(1180, 760);
        view.show();
        return QApplication::exec();
    }
    // No outside address: the window's network tools have nothing to reach.
    app::VelmoraApp shell(std::move(defaults), home + QStringLiteral("/a.sqlite"), log, NetworkEndpoints{},
                          app::HealthServices::system(home, NetworkEndpoints{}, log));
    if (what == QLatin1String("home"))
        shell.model().updateSettings([](AppSettings& settings) { settings.hasCompletedOnboarding = true; });
    shell.showMainWindow();
    return QApplication::exec();
}

// ---- the parent of --view ----------------------------------------------

struct Watched {
    const char* label;
    std::string role; // a screen of this program, "top" or "btop"
    pid_t pid = -1;
    int terminal = -1; // btop's pseudo-terminal
    long long ticksAtStart = 0;
    std::vector<double> shares; // percent of one core, per round
};

// User and system time of the process, its threads and its reaped children,
// in clock ticks; -1 when it is gone.
long long processTicks(pid_t pid)
{
    FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (file == nullptr)
        return -1;
    char text[1024];
    const size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    const char* fields = std::strrchr(text, ')');
    // Gone, or ended and not yet reaped.
    if (fields == nullptr || fields[1] == '\0' || fields[2] == 'Z' || fields[2] == 'X')
        return -1;
    // After the name: state, then fields 4 to 13, then utime, stime, cutime, cstime.
    long long values[15] = {};
    int n = 0;
    for (const char* at = fields + 2; n < 15 && *at != '\0'; ++n) {
        while (*at == ' ')
            ++at;
        values[n] = std::strtoll(at, nullptr, 10);
        while (*at != ' ' && *at != '\0')
            ++at;
    }
    return n < 15 ? -1 : values[11] + values[12] + values[13] + values[14];
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, const std::string& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> variables = bench::environmentWith(environment);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), variables.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// btop on a pseudo-terminal of 160 × 50, refreshing every second (its
// configuration under `config`), its screen read and thrown away.
pid_t spawnBtop(const std::string& config, int* terminal)
{
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 160;
    const pid_t pid = ::forkpty(terminal, nullptr, nullptr, &size);
    if (pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("HOME", config.c_str(), 1);
        ::execlp("btop", "btop", "--utf-force", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid > 0)
        ::fcntl(*terminal, F_SETFL, ::fcntl(*terminal, F_GETFL) | O_NONBLOCK);
    return pid;
}

bool installed(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits `seconds`, reading what btop draws so that it never blocks.
void drainFor(const std::vector<Watched*>& watched, double seconds)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        std::vector<pollfd> terminals;
        for (const Watched* one : watched) {
            if (one->terminal >= 0)
                terminals.push_back({one->terminal, POLLIN, 0});
        }
        const int wait = int(std::chrono::duration<double, std::milli>(end - Clock::now()).count()) + 1;
        if (terminals.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait, 100)));
            continue;
        }
        ::poll(terminals.data(), terminals.size(), std::min(wait, 100));
        char buffer[65536];
        for (const pollfd& terminal : terminals) {
            while (::read(terminal.fd, buffer, sizeof buffer) > 0) {
            }
        }
    }
}

int runView(int seconds, int rounds, const std::string& base)
{
    constexpr int settle = 4; // seconds after the start before the window opens
    QDir(QString::fromStdString(base)).removeRecursively();
    QDir().mkpath(QString::fromStdString(base + "/btop/btop"));
    {
        QFile config(QString::fromStdString(base + "/btop/btop/btop.conf"));
        if (!config.open(QIODevice::WriteOnly) || config.write("update_ms = 1000\n") < 0) {
            std::fprintf(stderr, "bench_stats_sampling: cannot write btop's configuration\n");
            return 2;
        }
    }
    std::vector<Watched> watched{
        {"statistics screen (processor page, 1 s)", "statistics", -1, -1, 0, {}},
        {"first-run guide (idle)", "first-run", -1, -1, 0, {}},
        {"home screen, guide completed (idle)", "home", -1, -1, 0, {}},
        {"top -b -d 1", "top", -1, -1, 0, {}},
    };
    const bool haveBtop = installed("btop");
    if (haveBtop)
        watched.push_back({"btop (1 s)", "btop", -1, -1, 0, {}});
    const std::string self = bench::selfPath();
    const double ticksPerSecond = double(::sysconf(_SC_CLK_TCK));
    const int lifetime = settle + seconds + 3;

    for (int round = 0; round < rounds; ++round) {
        std::vector<Watched*> order;
        for (size_t k = 0; k < watched.size(); ++k)
            order.push_back(&watched[(k + size_t(round)) % watched.size()]);
        for (Watched* one : order) {
            const std::string log = base + "/" + one->role + ".log";
            if (one->role == "top") {
                // Its configuration folder (made at start) under the base, not in the real home.
                one->pid = spawn({"top", "-b", "-d", "1"}, {"XDG_CONFIG_HOME=" + base + "/top", "HOME=" + base}, log);
            } else if (one->role == "btop") {
                one->pid = spawnBtop(base + "/btop", &one->terminal);
            } else {
                // A fresh home each round, so that the first-run guide shows.
                const std::string home = base + "/home-" + one->role;
                QDir(QString::fromStdString(home)).removeRecursively();
                QDir().mkpath(QString::fromStdString(home));
                std::vector<std::string> environment{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                                     "XDG_DATA_HOME=" + home + "/.local/share",
                                                     "XDG_CACHE_HOME=" + home + "/.cache"};
                if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                    environment.emplace_back("QT_QPA_PLATFORM=offscreen");
                one->pid = spawn({self, "--show", one->role, std::to_string(lifetime)}, environment, log);
            }
            if (one->pid <= 0) {
                std::fprintf(stderr, "bench_stats_sampling: cannot start %s\n", one->label);
                return 2;
            }
        }
        drainFor(order, settle);
        for (Watched* one : order)
            one->ticksAtStart = processTicks(one->pid);
        const auto windowStart = Clock::now();
        drainFor(order, seconds);
        std::vector<long long> ticksAtEnd;
        for (Watched* one : order)
            ticksAtEnd.push_back(processTicks(one->pid));
        const double window = std::chrono::duration<double>(Clock::now() - windowStart).count();
        std::printf("round %d:", round + 1);
        for (size_t i = 0; i < order.size(); ++i) {
            Watched& one = *order[i];
            if (one.ticksAtStart < 0 || ticksAtEnd[i] < 0) {
                std::fprintf(stderr, "\nbench_stats_sampling: %s ended early (see %s/%s.log)\n", one.label,
                             base.c_str(), one.role.c_str());
                return 2;
            }
            one.shares.push_back(double(ticksAtEnd[i] - one.ticksAtStart) / ticksPerSecond / window * 100.0);
            std::printf(" %s %.2f %%;", one.role.c_str(), one.shares.back());
        }
        std::printf("\n");
        std::fflush(stdout);
        for (Watched* one : order) {
            if (one->role == "top" || one->role == "btop")
                ::kill(one->pid, SIGTERM);
        }
        for (Watched* one : order) {
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (::waitpid(one->pid, nullptr, WNOHANG) == 0) {
                if (Clock::now() > deadline) {
                    ::kill(one->pid, SIGKILL);
                    ::waitpid(one->pid, nullptr, 0);
                    break;
                }
                drainFor(order, 0.05);
            }
            if (one->terminal >= 0)
                ::close(one->terminal);
            one->terminal = -1;
        }
    }

    const auto share = [](const Watched& one) {
        std::vector<double> values = one.shares;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("\nwhole processes over the same %d s, medians of %d rounds (started in an order rotated each round, "
                "%d s to settle first); share of one core:\n",
                seconds, rounds, settle);
    for (const Watched& one : watched)
        std::printf("  %-42s %6.2f %%\n", one.label, share(one));
    const double screen = share(watched[0]);
    std::printf("goal: statistics screen at most 1.5 %% of one core: %.2f %%: %s\n", screen,
                screen <= 1.5 ? "met" : "NOT met");
    if (haveBtop) {
        const double btop = share(watched.back());
        std::printf("goal: statistics screen below btop in the same rounds: %.2f %% against %.2f %%: %s\n", screen,
                    btop, screen < btop ? "met" : "NOT met");
    } else {
        std::printf("goal: statistics screen below btop: not measured, btop is not installed\n");
    }
    const double idle = std::max(share(watched[1]), share(watched[2]));
    std::printf("goal: idle at most 0.5 %% of one core: first-run guide %.2f %%, home screen %.2f %%: %s\n",
                share(watched[1]), share(watched[2]), idle <= 0.5 ? "met" : "NOT met");
    double load[3] = {};
    if (::getloadavg(load, 3) == 3)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    QDir(QString::fromStdString(base)).removeRecursively();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && !std::strcmp(argv[1], "--show")) {
        QApplication app(argc, argv);
        return showScreen(QString::fromUtf8(argv[2]), std::max(1, std::atoi(argv[3])));
    }
    int seconds = 120;
    int rounds = 3;
    bool secondsGiven = false;
    bool view = false;
    std::string base = "/home/quenfold-bench-stats";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            std::printf("usage: bench_stats_sampling [--seconds N] [--view [--rounds N] [--base DIR]]\n"
                        "  default: N s of the statistics screen's readings in this process (default 120)\n"
                        "  --view: the statistics screen, the main window idle (first-run guide, home screen),\n"
                        "          top and btop as whole processes over the same N s (default 60), N rounds\n"
                        "          (default 3); homes and btop's configuration under DIR (default %s)\n",
                        base.c_str());
            return 0;
        }
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
            secondsGiven = true;
        } else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--base") && i + 1 < argc) {
            base = argv[++i];
        } else if (!std::strcmp(argv[i], "--view")) {
            view = true;
        }
    }
    if (view)
        return runView(secondsGiven ? seconds : 60, rounds, base);
    QCoreApplication app(argc, argv);
    CPUMonitor cpu;
    PowerMonitor power;
    GPUMonitor gpu;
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
        timed("gpu", [&] { gpu.sample(); });
        timed("memory", [] { MemoryMonitor::sample(); });
        timed("disk io", [] { DiskMonitor::ioCounters(); });
        timed("traffic", [] { NetworkInfo::internetTraffic(QStringLiteral("/")); });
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
