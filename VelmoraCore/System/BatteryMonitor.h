#pragma once

#include "System/BatteryStatus.h"

#include <QString>

#include <optional>

namespace velmora {

// The internal battery from /sys/class/power_supply under `root`: the first
// supply of type Battery whose scope is not Device (a mouse's or a
// headset's battery is not the machine's). Stateless; safe from any thread.
namespace BatteryMonitor {

// Absent without an internal battery.
std::optional<BatteryStatus> read(const QString& root = QStringLiteral("/"));

// Full capacity in percent of the design capacity (capped at 100) and the
// cycle count of the internal battery; absent without one. The one reader of
// battery wear: the system probe takes its readings from here too.
struct Health {
    std::optional<int> percent;
    std::optional<int> cycles;
};
std::optional<Health> health(const QString& root = QStringLiteral("/"));

// The folder of the internal battery; empty without one.
QString batteryFolder(const QString& root);

} // namespace BatteryMonitor

} // namespace velmora
