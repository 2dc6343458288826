#pragma once

#include <optional>

namespace velmora {

// Clock frequencies (MHz) and power (W) averaged between two readings of
// PowerMonitor; each absent when not measured.
struct PowerSample {
    std::optional<double> efficiencyMHz;
    std::optional<double> performanceMHz;
    std::optional<double> allCoresMHz;
    std::optional<double> gpuMHz;
    std::optional<double> cpuWatts;
    std::optional<double> gpuWatts;
    std::optional<double> aneWatts; // no neural engine reports power on Linux: always absent
    std::optional<double> dramWatts;

    bool isEmpty() const
    {
        return !efficiencyMHz && !performanceMHz && !allCoresMHz && !gpuMHz && !cpuWatts && !gpuWatts && !aneWatts
            && !dramWatts;
    }
    bool operator==(const PowerSample&) const = default;
};

} // namespace velmora
