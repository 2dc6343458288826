/*
 * Reads charge, power flow, remaining time and wear of the internal battery from small sysfs
 * files. batteryFolder picks the supply, and both read and health start from it and give nothing
 * without one. read prefers figures the kernel reports directly, computes them from the raw
 * counters otherwise, and takes wear from health. Each figure is a separate file read, so one
 * result is not an exact snapshot.
 */
#include "System/BatteryMonitor.h"

#include "Platform/KernelFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::BatteryMonitor {

namespace {

constexpr double micro = 1e6;
constexpr double secondsPerMinute = 60;
constexpr double minutesPerHour = 60;
constexpr double tenthsPerDegree = 10;
constexpr int fullPercent = 100;

std::optional<qint64> attribute(const QString& folder, const char* name)
{
    return KernelFile::readInteger(folder + u'/' + QLatin1String(name));
}

QString text(const QString& folder, const char* name)
{
    return KernelFile::readText(folder + u'/' + QLatin1String(name)).value_or(QString());
}

// Below one minute, infinite and NaN all count as no estimate; other values lose their fraction,
// so 90.7 gives 90.
std::optional<int> positiveMinutes(double minutes)
{
    if (!std::isfinite(minutes) || minutes < 1)
        return std::nullopt;
    return int(minutes);
}

} // namespace

QString batteryFolder(const QString& root)
{
    const QString supplies = KernelFile::under(root, "/sys/class/power_supply");
    for (const QString& name : KernelFile::entries(supplies)) {
        const QString folder = supplies + u'/' + name;
        // A supply without a readable scope gives an empty text here, which is not Device, so it
        // still qualifies.
        if (text(folder, "type") == QLatin1String("Battery") && text(folder, "scope") != QLatin1String("Device"))
            return folder;
    }
    return {};
}

std::optional<Health> health(const QString& root)
{
    const QString folder = batteryFolder(root);
    if (folder.isEmpty())
        return std::nullopt;
    Health result;
    auto full = attribute(folder, "energy_full");
    auto design = attribute(folder, "energy_full_design");
    // Both figures are replaced even if only one is missing, because a ratio of energy to charge
    // would mean nothing.
    if (!full || !design) {
        full = attribute(folder, "charge_full");
        design = attribute(folder, "charge_full_design");
    }
    // Multiplying first keeps the integer division from dropping to 0: 45000000 of 50000000 gives
    // 90. A design capacity of 0 is skipped, as it cannot be divided by.
    if (full && design && *design > 0 && *full >= 0)
        result.percent = int(std::min<qint64>(fullPercent, *full * fullPercent / *design));
    // Limited before the cast, so a huge count becomes the largest int instead of wrapping.
    if (const auto cycles = attribute(folder, "cycle_count"); cycles && *cycles >= 0)
        result.cycles = int(std::min<qint64>(*cycles, std::numeric_limits<int>::max()));
    return result;
}

std::optional<BatteryStatus> read(const QString& root)
{
    const QString folder = batteryFolder(root);
    if (folder.isEmpty())
        return std::nullopt;
    BatteryStatus status;
    const QString state = text(folder, "status");
    status.isCharging = state == QLatin1String("Charging");
    const bool discharging = state == QLatin1String("Discharging");

    const QString supplies = KernelFile::under(root, "/sys/class/power_supply");
    for (const QString& name : KernelFile::entries(supplies)) {
        const QString other = supplies + u'/' + name;
        const QString type = text(other, "type");
        // The prefix match takes in types such as USB_C as well as plain USB.
        if ((type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB")))
            && attribute(other, "online").value_or(0) == 1)
            status.onAC = true;
    }

    // Energy in µWh with power in µW, or charge in µAh with current in µA.
    auto now = attribute(folder, "energy_now");
    auto full = attribute(folder, "energy_full");
    auto rate = attribute(folder, "power_now");
    // All three switch together so that their units match and amount divided by rate comes out in
    // hours.
    if (!now) {
        now = attribute(folder, "charge_now");
        full = attribute(folder, "charge_full");
        rate = attribute(folder, "current_now");
    }
    // The kernel's own percentage wins over the computed one; with neither, percent stays 0.
    if (const auto capacity = attribute(folder, "capacity"))
        status.percent = int(std::clamp<qint64>(*capacity, 0, fullPercent));
    else if (now && full && *full > 0)
        status.percent = int(std::clamp<qint64>(*now * fullPercent / *full, 0, fullPercent));

    const auto toEmpty = attribute(folder, "time_to_empty_now");
    const auto toFull = attribute(folder, "time_to_full_now");
    // Some drivers report a negative rate while discharging, so only its size counts. A missing
    // rate becomes 0, which rules out the divisions below.
    const double flow = rate ? std::fabs(double(*rate)) : 0;
    // The kernel's time is in seconds. Without it, 30000000 µWh left at 10000000 µW is 3 hours, so
    // 180 minutes.
    if (toEmpty)
        status.minutesToEmpty = positiveMinutes(double(*toEmpty) / secondsPerMinute);
    else if (discharging && now && flow > 0)
        status.minutesToEmpty = positiveMinutes(double(*now) / flow * minutesPerHour);
    // Here the amount still to be charged is divided by the rate; at or above full it gives less
    // than a minute, and so no estimate.
    if (toFull)
        status.minutesToFull = positiveMinutes(double(*toFull) / secondsPerMinute);
    else if (status.isCharging && now && full && flow > 0)
        status.minutesToFull = positiveMinutes(double(*full - *now) / flow * minutesPerHour);

    std::optional<double> watts;
    // Without a power reading, voltage times current gives it: 12000000 µV and 2000000 µA make 24
    // W.
    if (const auto power = attribute(folder, "power_now"))
        watts = std::fabs(double(*power)) / micro;
    else if (const auto volts = attribute(folder, "voltage_now"), amps = attribute(folder, "current_now"); volts && amps)
        watts = std::fabs(double(*volts) / micro * double(*amps) / micro);
    // The sign comes from the status text, not from the driver: 24 W is stored as -24 while
    // discharging and as 24 in other states.
    if (watts)
        status.watts = discharging ? -*watts : *watts;

    if (const auto tenths = attribute(folder, "temp"))
        status.temperature = double(*tenths) / tenthsPerDegree;

    // Looks the battery up again, so if it has vanished since, both fields stay empty.
    if (const auto h = health(root)) {
        status.healthPercent = h->percent;
        status.cycles = h->cycles;
    }
    return status;
}

} // namespace velmora::BatteryMonitor
