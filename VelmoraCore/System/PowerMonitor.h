#pragma once

#include "System/PowerSample.h"
#include "System/SystemInfo.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace velmora {

// Core and graphics clock frequencies and power, from cpufreq (else the
// "cpu MHz" of /proc/cpuinfo), the i915 and amdgpu frequency files, the RAPL
// energy counters of powercap and amdgpu's average power. RAPL's energy_uj
// is readable by root only (Linux 5.10 and later), so ordinary users get no
// processor watts. Keeps the previous energy counters under its own lock;
// sample() may run on any thread. The statistics model owns one.
class PowerMonitor {
public:
    using Clock = std::chrono::steady_clock;

    explicit PowerMonitor(QString root = QStringLiteral("/"));
    PowerMonitor(const PowerMonitor&) = delete;
    PowerMonitor& operator=(const PowerMonitor&) = delete;

    // Some source gave a value when the monitor was made.
    bool isAvailable() const { return m_available; }

    // Averages since the previous call; absent on the first call and when no
    // source gives a value.
    std::optional<PowerSample> sample();
    std::optional<PowerSample> sample(Clock::time_point now);

    // One RAPL energy counter between two readings, wrapping at `range`.
    static std::uint64_t energyDelta(std::uint64_t previous, std::uint64_t current, std::uint64_t range);
    // The MHz of amdgpu's pp_dpm_sclk line marked with "*".
    static std::optional<double> starredClock(const QByteArray& ppDpm);
    // "cpu MHz" of each processor block of /proc/cpuinfo, by processor number.
    static QHash<int, double> cpuinfoMHz(const QByteArray& cpuinfo);

private:
    struct EnergyCounter {
        QString path;        // energy_uj
        std::uint64_t range; // max_energy_range_uj
        QString role;        // "cpu", "gpu" or "dram"
    };
    QList<EnergyCounter> energyCounters() const;
    QHash<int, double> coreMHz() const;
    std::optional<double> gpuMHz() const;
    std::optional<double> amdgpuWatts() const;

    const QString m_root;
    const std::optional<CoreLayout> m_layout;
    const QList<EnergyCounter> m_counters;
    bool m_available = false;

    std::mutex m_lock; // guards the previous reading
    std::optional<Clock::time_point> m_previousTime;
    QList<std::optional<std::uint64_t>> m_previousEnergy;
};

} // namespace velmora
