#pragma once

#include "System/SystemInfo.h"

#include <QString>

#include <optional>

namespace velmora::app {

// The number texts of the statistics pages. A value not measured is "—".
namespace StatsFormat {

inline constexpr auto missing = "\u2014";

// A byte rate: the file-style byte text and "/s" (1.5 MB/s); "—" when absent.
QString rate(std::optional<double> bytesPerSecond);
// A memory size in binary units.
QString memory(std::uint64_t bytes);
// A fraction as a whole percent, halves away from zero (0.375 → "38%").
QString percent(std::optional<double> fraction);
// "2064 MHz", rounded like percentages.
QString megahertz(std::optional<double> mhz);
// "12.34 W".
QString watts(std::optional<double> watts);
// "%.2f".
QString twoDecimals(double value);
// A duration in the allowed units, largest first, zero units left out, at
// most `maxUnits` of them ("1d 2h 3m", "2m 59s"; "0m" when nothing is left).
// The uptime uses days, hours and minutes; the charts' span hours, minutes
// and seconds, two at most.
enum DurationUnit { days = 1, hours = 2, minutes = 4, seconds = 8 };
QString duration(double seconds, int units = days | hours | minutes, int maxUnits = 3);

// The label and help of the core column at `index` (0-based): "E3" /
// "Efficiency core 3", "P1" / "Performance core 1", or "3" / "Core 3"
// without a known layout. Efficiency cores are those the layout says.
struct CoreLabel {
    QString shortText;
    QString help;
    bool efficiency = false;
    bool known = false;
    bool operator==(const CoreLabel&) const = default;
};
// Cores are numbered within their kind in the kernel's order, whatever
// order the kinds come in.
CoreLabel coreLabel(int index, const std::optional<CoreLayout>& layout);

} // namespace StatsFormat

} // namespace velmora::app
