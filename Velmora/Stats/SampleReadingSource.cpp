/*
 * Produces made-up but plausible statistics without touching the machine. Each read advances one
 * step counter, and the moving values are computed from that step alone, so the same sequence of
 * reads gives the same figures every time. The clock is tied to the same counter and moves one
 * second per read, which keeps timestamps and counters in agreement. The fixed answers about cores
 * and graphics repeat what the readings contain and have to be changed together with them.
 */
#include "Stats/SampleReadingSource.h"

#include <QTimeZone>

#include <cmath>

namespace velmora::app {

namespace {

// Memory sizes are built from these binary units, volume sizes from the decimal gigabyte below.
constexpr std::uint64_t kib = 1024, mib = kib * 1024, gib = mib * 1024;
constexpr qint64 gigabyte = 1'000'000'000;
constexpr int cores = 8;
constexpr qint64 firstSecond = 1'781'700'000; // a fixed day, so the pictures do not change

// A smooth made-up wave between `low` and `high`.
double wave(int step, double low, double high, double period, double phase = 0)
{
    // A slow sine mapped to 0..1 makes up 85% and a quick ripple up to 15%, so the sum stays
    // within 0..1 and the result within low..high; min() catches rounding. Period is in steps and
    // phase in turns, so 0.25 is a quarter turn. At step 0 and phase 0 the parts are 0.425 + 0.075
    // = 0.5, the midpoint.
    const double s = (std::sin(2 * M_PI * (step / period + phase)) + 1) / 2;
    const double ripple = (std::sin(step * 1.7 + phase * 5) + 1) / 2 * 0.15;
    return low + (high - low) * std::min(1.0, s * 0.85 + ripple);
}

QList<ProcessUsage> processes(int step)
{
    struct Example {
        const char* name;
        double cpu;
        std::uint64_t memory;
    };
    static constexpr Example examples[] = {
        {"firefox-esr", 38.4, 1740 * mib}, {"gnome-shell", 12.6, 512 * mib}, {"quenfold", 6.1, 148 * mib},
        {"Xwayland", 4.8, 96 * mib},       {"code", 3.9, 980 * mib},         {"pipewire", 2.2, 24 * mib},
        {"evolution", 1.4, 310 * mib},     {"tracker-miner-fs-3", 0.9, 64 * mib},
        {"systemd-journald", 0.3, 40 * mib}, {"nautilus", 0.2, 210 * mib},
    };
    QList<ProcessUsage> list;
    qint32 pid = 1200;
    for (const Example& example : examples) {
        ProcessUsage process;
        process.pid = pid;
        // Advanced before the phase and start ticks are derived: the first process has PID 1200
        // but uses 1237, giving start ticks of 5237. Both stay the same from read to read, so a
        // process keeps its identity.
        pid += 37;
        process.name = QString::fromLatin1(example.name);
        // Swings between 0.8 and 1.1 times the base, so 38.4 moves within 30.72 and 42.24; the PID
        // in the phase keeps the processes from rising and falling together.
        process.cpu = example.cpu * wave(step, 0.8, 1.1, 20, pid * 0.01);
        process.memoryBytes = example.memory;
        process.startTicks = 4000 + std::uint64_t(pid);
        list.append(process);
    }
    return list;
}

NetworkSnapshot network(int step)
{
    NetworkSnapshot snapshot;
    NetworkInterfaceInfo wired;
    wired.bsdName = QStringLiteral("enp3s0");
    wired.displayName = QStringLiteral("Ethernet");
    wired.kind = NetworkInterfaceInfo::Kind::ethernet;
    wired.isUp = false;
    NetworkInterfaceInfo wifi;
    wifi.bsdName = QStringLiteral("wlp2s0");
    wifi.displayName = QStringLiteral("Wi-Fi");
    wifi.kind = NetworkInterfaceInfo::Kind::wifi;
    wifi.isUp = true;
    wifi.ipv4 = {QStringLiteral("192.168.1.57")};
    wifi.ipv6 = {QStringLiteral("fe80::1c2a:5dff:fe3b:9a10")};
    // Grows by a constant amount per step, separately from the traffic counters in read(), which
    // start at the same totals but add up waves.
    wifi.bytesIn = 8'400'000'000ull + std::uint64_t(step) * 2'000'000;
    wifi.bytesOut = 950'000'000ull + std::uint64_t(step) * 300'000;
    snapshot.interfaces = {wired, wifi};
    snapshot.gateway = QStringLiteral("192.168.1.1");
    snapshot.gatewayInterface = QStringLiteral("wlp2s0");
    snapshot.dnsServers = {QStringLiteral("192.168.1.1"), QStringLiteral("9.9.9.9"), QStringLiteral("1.1.1.1")};
    WiFiInfo link;
    link.rssi = -58;
    link.noise = -92;
    link.transmitRate = 866.7;
    link.band = QStringLiteral("5 GHz");
    link.channel = 44;
    link.ssid = QStringLiteral("Example Home");
    snapshot.wifi = link;
    return snapshot;
}

} // namespace

StatsReading SampleReadingSource::read(const StatsRequest& request)
{
    // Taken once, so the whole reading belongs to one step; the first read after a counter of 0 is
    // step 1.
    const int step = ++m_step;
    StatsReading reading;

    CPUSample cpu;
    cpu.total = wave(step, 0.18, 0.62, 45);
    cpu.user = cpu.total * 0.68;
    // The remainder instead of a second factor, so user and system add up to the total: 0.5 splits
    // into 0.34 and 0.16.
    cpu.system = cpu.total - cpu.user;
    // The first four cores may reach 0.95 and the rest 0.55, the same split that coreLayout()
    // reports. Period and phase differ per core, so the bars do not move as one.
    for (int core = 0; core < cores; ++core)
        cpu.perCore.append(std::min(1.0, wave(step, 0.05, core < 4 ? 0.95 : 0.55, 30 + core * 3, core * 0.13)));
    cpu.load = {1.42, 1.18, 0.97};
    reading.cpu = cpu;

    PowerSample power;
    power.allCoresMHz = wave(step, 2200, 3600, 40);
    power.performanceMHz = wave(step, 2800, 4200, 40);
    power.efficiencyMHz = wave(step, 1600, 2600, 40, 0.2);
    power.gpuMHz = wave(step, 500, 1300, 35);
    // Equal periods and phases tie figures together: processor watts, total load and package
    // temperature share 45, so a load at its midpoint of 0.40 comes with 11 W and 61.5 degrees.
    // The graphics figures share 35 in the same way.
    power.cpuWatts = wave(step, 4, 18, 45);
    power.gpuWatts = wave(step, 1.2, 6.5, 35);
    power.dramWatts = 1.1;
    reading.power = power;

    GPUSample gpu;
    gpu.name = QStringLiteral("Example Graphics 770");
    gpu.utilization = wave(step, 0.08, 0.46, 35);
    gpu.memoryInUse = 612 * mib;
    reading.gpu = gpu;

    MemorySample memory;
    memory.total = 16 * gib;
    memory.app = std::uint64_t(wave(step, 5.6, 7.2, 60) * double(gib));
    memory.kernel = 2 * gib + 300 * mib;
    memory.compressed = 640 * mib;
    memory.cached = 4 * gib;
    memory.swapTotal = 4 * gib;
    // Creeps up by one MiB per read, starting at 311 MiB, so the swap history has a slope.
    memory.swapUsed = 310 * mib + std::uint64_t(step) * mib;
    memory.pressureLevel = 1;
    memory.hasCompressor = true;
    reading.memory = memory;

    // Counters that grow by a varying amount each second.
    static constexpr std::uint64_t diskBase = 48'000'000'000ull;
    double read = 0, written = 0, down = 0, up = 0;
    // Sums from the first step again on every read, so no running totals need keeping, at a cost
    // that grows with the step. Each wave is above zero, so the counters never fall, and two
    // successive reads differ by one wave, for downloads 40 kB to 3.2 MB. The sums stay doubles
    // until the end, so fractions are cut off once and not at every step.
    for (int s = 1; s <= step; ++s) {
        read += wave(s, 0.2e6, 9e6, 25);
        written += wave(s, 0.1e6, 4e6, 18, 0.3);
        down += wave(s, 40e3, 3.2e6, 22);
        up += wave(s, 10e3, 420e3, 16, 0.5);
    }
    reading.diskIO = {{QStringLiteral("nvme0n1"), DiskIO{diskBase + std::uint64_t(read), diskBase / 2 + std::uint64_t(written)}}};
    reading.traffic = {{QStringLiteral("wlp2s0"),
                        TrafficCounter{8'400'000'000ull + std::uint64_t(down), 950'000'000ull + std::uint64_t(up)}}};

    using Group = SensorReading::Group;
    reading.sensors = {
        {QStringLiteral("coretemp Package id 0"), Group::cpu, wave(step, 52, 71, 45)},
        {QStringLiteral("coretemp Core 0"), Group::cpu, wave(step, 49, 68, 45, 0.1)},
        {QStringLiteral("coretemp Core 4"), Group::cpu, wave(step, 47, 63, 45, 0.2)},
        {QStringLiteral("nvme Composite"), Group::ssd, wave(step, 38, 44, 80)},
        {QStringLiteral("BAT0"), Group::battery, 31.0},
        {QStringLiteral("acpitz"), Group::other, 45.0},
    };

    BatteryStatus battery;
    // Integer division: the level holds at 76 through step 59 and drops to 75 at step 60.
    battery.percent = 76 - step / 60;
    battery.onAC = false;
    battery.isCharging = false;
    battery.minutesToEmpty = 245;
    battery.healthPercent = 91;
    battery.cycles = 312;
    battery.temperature = 31.2;
    // Negative because the battery is being drained, in line with onAC and isCharging being false.
    battery.watts = -wave(step, 6.5, 13.5, 40);
    reading.battery = battery;

    // The parts from here on are filled on request; otherwise they keep the default of a fresh
    // StatsReading. Volumes and network details need both the slow turn and their own module,
    // Bluetooth just its own flag.
    if (request.wantProcesses)
        reading.processes = processes(step);
    if (request.slowDue && request.module == StatsModule::disk) {
        reading.volumes = QList<VolumeInfo>{
            {QStringLiteral("/"), QStringLiteral("/"), 512 * gigabyte, 201 * gigabyte, true},
            {QStringLiteral("Backup"), QStringLiteral("/media/user/Backup"), 2000 * gigabyte, 310 * gigabyte, false},
        };
    }
    if (request.slowDue && request.module == StatsModule::network)
        reading.network = network(step);
    if (request.bluetoothDue) {
        BluetoothState bluetooth;
        bluetooth.hasAdapter = true;
        bluetooth.powerOn = true;
        // Three shapes of battery list: one unnamed entry, three named ones and none.
        bluetooth.devices = {
            {QStringLiteral("MX Keys"), QStringLiteral("D4:3A:2C:10:7F:01"), QStringLiteral("Keyboard"), true, {{QString(), 80}}},
            {QStringLiteral("WH-1000XM4"), QStringLiteral("38:18:4C:22:A1:9E"), QStringLiteral("Headphones"), true,
             {{QStringLiteral("Case"), 55}, {QStringLiteral("Left"), 62}, {QStringLiteral("Right"), 64}}},
            {QStringLiteral("MX Master 3"), QStringLiteral("F0:B3:EC:05:6D:42"), QStringLiteral("Mouse"), false, {}},
        };
        reading.bluetooth = bluetooth;
    }
    return reading;
}

QString SampleReadingSource::chip() const
{
    return QStringLiteral("Example Core i7-1260P");
}

// The name matches gpu.name in read().
QList<GPUDevice> SampleReadingSource::graphicsDevices() const
{
    return {{QStringLiteral("card0"), QStringLiteral("Example Graphics 770"), true}};
}

std::optional<CoreLayout> SampleReadingSource::coreLayout() const
{
    CoreLayout layout;
    layout.performance = 4;
    layout.efficiency = 4;
    // One kind per entry of perCore in read(), in the same order, with performance cores first.
    for (int core = 0; core < cores; ++core)
        layout.kinds.append(core < 4 ? CoreKind::performance : CoreKind::efficiency);
    return layout;
}

double SampleReadingSource::uptime() const
{
    // Three days, 4 hours and 12 minutes in seconds, 274320; it does not advance with the steps.
    return 3 * 86400 + 4 * 3600 + 12 * 60;
}

QDateTime SampleReadingSource::now() const
{
    // Reads the counter without advancing it, so repeated calls between two reads return the same
    // time.
    return QDateTime::fromSecsSinceEpoch(firstSecond + m_step.load(), Qt::UTC);
}

StatsModel::Clock SampleReadingSource::clock() const
{
    // The closure holds a bare pointer to this source, which must outlive whoever keeps the clock.
    return [this] { return now(); };
}

} // namespace velmora::app
