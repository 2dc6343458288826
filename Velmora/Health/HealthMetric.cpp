/*
 * Turns each health metric into what the screens show: a stored name, texts, a colour, a symbol
 * and numbers taken out of snapshots. `value` picks the snapshot field and its unit, `format`
 * rounds the number and adds the unit, and `tileValue` and `points` build on them, with the
 * battery and startup treated apart. A missing reading travels as an absent optional and becomes a
 * dash only when text is made. Nothing here keeps state, so the functions can be called in any
 * order.
 */
#include "Health/HealthMetric.h"

#include "Design/Brand.h"
#include "Design/Feature.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace velmora {

// Callers walk the metrics in this order, and the insights screen makes its tiles from it. A
// metric missing from this list gets no tile there, even if every switch below handles it.
template <>
QList<app::HealthMetric> allCases<app::HealthMetric>()
{
    using M = app::HealthMetric;
    return {M::freeSpace, M::ssdTemperature, M::ssdWear, M::battery, M::latency, M::startup, M::autoStart, M::crashes};
}

namespace app {

namespace {

// Stands both for a missing reading and for a number that cannot be rounded, so the two look alike
// on screen.
const QString noValue = QStringLiteral("—");

// A named colour the desktop lacks, in its usual light tone.
QColor pink()
{
    return QColor::fromRgb(0xFF2D55);
}

// Rounds to a whole number, halves away from zero; absent when the value
// has no 64-bit whole number.
std::optional<qint64> whole(double value)
{
    // Rounding comes before the range test so that the test sees the very number that is cast. 2.5
    // gives 3 and -2.5 gives -3, while NaN and infinity pass through unchanged and are refused
    // below.
    const double rounded = std::round(value);
    // 2^63 is the first double past the range; the lowest is exactly -2^63.
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
        return std::nullopt;
    // Converting a double outside the 64-bit range is undefined behaviour, so this must stay after
    // the check.
    return static_cast<qint64>(rounded);
}

} // namespace

// The names are spelled out instead of derived from the enumerators, so stored text stays valid
// when an enumerator is renamed. Changing a string here changes the stored form.
QString toRaw(HealthMetric metric)
{
    switch (metric) {
    case HealthMetric::freeSpace: return QStringLiteral("freeSpace");
    case HealthMetric::ssdTemperature: return QStringLiteral("ssdTemperature");
    case HealthMetric::ssdWear: return QStringLiteral("ssdWear");
    case HealthMetric::battery: return QStringLiteral("battery");
    case HealthMetric::latency: return QStringLiteral("latency");
    case HealthMetric::startup: return QStringLiteral("startup");
    case HealthMetric::autoStart: return QStringLiteral("autoStart");
    case HealthMetric::crashes: return QStringLiteral("crashes");
    }
    // Reached only for a number that is no enumerator. The switch has no default, which lets a
    // compiler warn when a new metric lacks a case.
    return {};
}

QString title(HealthMetric metric)
{
    switch (metric) {
    case HealthMetric::freeSpace: return L("Free space");
    case HealthMetric::ssdTemperature: return L("SSD temperature");
    case HealthMetric::ssdWear: return L("SSD wear");
    case HealthMetric::battery: return L("Battery health");
    case HealthMetric::latency: return L("Internet delay");
    case HealthMetric::startup: return L("Startup time");
    case HealthMetric::autoStart: return L("Programs that start automatically");
    case HealthMetric::crashes: return L("App crashes (7 days)");
    }
    return {};
}

QColor tint(HealthMetric metric)
{
    switch (metric) {
    case HealthMetric::freeSpace: return SystemColor::teal();
    case HealthMetric::ssdTemperature: return SystemColor::orange();
    case HealthMetric::ssdWear: return pink();
    case HealthMetric::battery: return SystemColor::green();
    // Takes the second colour of the network feature, so that list must hold at least two.
    case HealthMetric::latency: return colors(Feature::network)[1];
    case HealthMetric::startup: return SystemColor::blue();
    case HealthMetric::autoStart: return SystemColor::purple();
    case HealthMetric::crashes: return SystemColor::red();
    }
    return {};
}

QString explanation(HealthMetric metric)
{
    switch (metric) {
    case HealthMetric::freeSpace:
        return L("Space left on the startup disk. A steady drop means something keeps adding files.");
    case HealthMetric::ssdTemperature:
        return L("Most SSDs are comfortable below 70 °C. Short peaks under load are normal.");
    case HealthMetric::ssdWear:
        return L("Share of the SSD's rated lifetime already used. It should rise very slowly.");
    case HealthMetric::battery: return L("How much charge the battery holds compared with when it was new.");
    case HealthMetric::latency:
        return L("Time for a message to reach the internet and come back. Lower is better; under 30 ms feels "
                 "instant.");
    case HealthMetric::startup:
        return L("Seconds from switching on until the desktop is ready, one point per start.");
    case HealthMetric::autoStart:
        return L("Programs set up to start automatically. More of them means slower starts.");
    case HealthMetric::crashes: return L("App crash reports in the 7 days before each reading.");
    }
    return {};
}

QString symbol(HealthMetric metric)
{
    switch (metric) {
    case HealthMetric::freeSpace: return QStringLiteral("internaldrive.fill");
    case HealthMetric::ssdTemperature: return QStringLiteral("thermometer.medium");
    case HealthMetric::ssdWear: return QStringLiteral("heart.fill");
    case HealthMetric::battery: return QStringLiteral("battery.75percent");
    case HealthMetric::latency: return QStringLiteral("network");
    case HealthMetric::startup: return QStringLiteral("power");
    case HealthMetric::autoStart: return QStringLiteral("bolt.fill");
    case HealthMetric::crashes: return QStringLiteral("exclamationmark.bubble.fill");
    }
    return {};
}

std::optional<double> value(HealthMetric metric, const SystemSnapshot& snapshot)
{
    switch (metric) {
    case HealthMetric::freeSpace:
        // Decimal gigabytes, the unit `format` expects: 123,456,789,000 bytes become 123.456789
        // and show as 123.5 GB.
        if (snapshot.freeBytes)
            return double(*snapshot.freeBytes) / 1e9;
        return std::nullopt;
    case HealthMetric::ssdTemperature:
        // The disk's own record wins; the separate temperature field counts only when there is no
        // such record. Wear, below, has no second source.
        if (snapshot.disk)
            return double(snapshot.disk->temperature);
        if (snapshot.ssdTemperature)
            return double(*snapshot.ssdTemperature);
        return std::nullopt;
    case HealthMetric::ssdWear:
        if (snapshot.disk)
            return double(snapshot.disk->percentUsed);
        return std::nullopt;
    case HealthMetric::battery:
        if (snapshot.batteryMaxCapacityPercent)
            return double(*snapshot.batteryMaxCapacityPercent);
        return std::nullopt;
    case HealthMetric::latency: return snapshot.latencyMs;
    case HealthMetric::startup: return snapshot.startupSeconds;
    // An empty list is a reading of 0, not a missing one. Crashes work the same way, so these two
    // give a number for every snapshot.
    case HealthMetric::autoStart: return double(snapshot.autoStartItems.size());
    case HealthMetric::crashes: {
        // Adds up the separate counts: 2, 0 and 1 give 3, and no counts give 0.
        double sum = 0;
        for (int count : snapshot.crashesLast7Days)
            sum += count;
        return sum;
    }
    }
    return std::nullopt;
}

QString format(HealthMetric metric, double value)
{
    // Handled before the rounding below because free space keeps one decimal.
    if (metric == HealthMetric::freeSpace) {
        if (!std::isfinite(value))
            return noValue;
        return formatDecimal(value, 1) + QStringLiteral(" GB");
    }
    const std::optional<qint64> rounded = whole(value);
    if (!rounded)
        return noValue;
    const QString n = QString::number(*rounded);
    switch (metric) {
    case HealthMetric::ssdTemperature: return n + QStringLiteral(" °C");
    case HealthMetric::ssdWear:
    case HealthMetric::battery: return n + QStringLiteral("%");
    case HealthMetric::latency: return n + QStringLiteral(" ms");
    // The seconds unit goes through L as it can be translated; the other units are fixed text.
    case HealthMetric::startup: return L("%@ s", {n});
    // Automatic starts and crashes are bare counts. A new metric without a case of its own would
    // also show without a unit.
    default: return n;
    }
}

QString tileValue(HealthMetric metric, const SystemSnapshot& snapshot)
{
    // The battery tile needs two snapshot fields, which `value` cannot deliver. Capacity alone
    // decides whether there is a text: 87 with no cycle count gives "87% · 0".
    if (metric == HealthMetric::battery) {
        if (!snapshot.batteryMaxCapacityPercent)
            return noValue;
        return L("%@%% · %@", {*snapshot.batteryMaxCapacityPercent, snapshot.batteryCycles.value_or(0)});
    }
    const std::optional<double> reading = value(metric, snapshot);
    return reading ? format(metric, *reading) : noValue;
}

QList<MetricPoint> points(HealthMetric metric, const QList<SystemSnapshot>& history)
{
    QList<MetricPoint> series;
    // Many snapshots can belong to one boot, so a point for each would repeat the same start. With
    // boot 08:00 and startup times absent, 21 and 21, the result is the single point (08:00, 21).
    if (metric == HealthMetric::startup) {
        QSet<qint64> boots;
        for (const SystemSnapshot& snapshot : history) {
            // Skipped before the boot is marked as seen, so a snapshot without a startup time does
            // not use up its boot.
            if (!snapshot.bootTime || !snapshot.startupSeconds)
                continue;
            // Boots are told apart by the exact millisecond, so two snapshots merge only if their
            // boot times agree to that precision.
            const qint64 boot = snapshot.bootTime->toMSecsSinceEpoch();
            if (boots.contains(boot))
                continue;
            boots.insert(boot);
            series.append({*snapshot.bootTime, *snapshot.startupSeconds});
        }
        return series;
    }
    for (const SystemSnapshot& snapshot : history) {
        if (const std::optional<double> reading = value(metric, snapshot))
            series.append({snapshot.date, *reading});
    }
    return series;
}

} // namespace app
} // namespace velmora
