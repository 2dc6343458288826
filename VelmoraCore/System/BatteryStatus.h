#pragma once

#include <optional>

namespace velmora {

// The internal battery's state.
struct BatteryStatus {
    int percent = 0;
    bool isCharging = false;
    bool onAC = false; // a mains or USB supply is online
    std::optional<int> minutesToEmpty;
    std::optional<int> minutesToFull;
    std::optional<int> healthPercent; // full capacity in percent of the design capacity, at most 100
    std::optional<int> cycles;
    std::optional<double> temperature; // degrees Celsius
    std::optional<double> watts;       // negative while discharging
    std::optional<int> adapterWatts;   // no Linux source: absent
    bool operator==(const BatteryStatus&) const = default;
};

} // namespace velmora
