#pragma once

#include "Store/EnumText.h"
#include "System/SystemSnapshot.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace velmora::app {

// The eight quantities the health screens and the widget track, in their
// canonical order. Stored by raw name ("freeSpace", "ssdTemperature", …);
// fromRaw refuses any other text. Every function here is pure.
enum class HealthMetric { freeSpace, ssdTemperature, ssdWear, battery, latency, startup, autoStart, crashes };

// One point of a metric's series.
using MetricPoint = std::pair<QDateTime, double>;

QString toRaw(HealthMetric metric);
// The metric's name for people, through L ("Free space", "SSD temperature", …).
QString title(HealthMetric metric);
// Its colour, the same whatever the value.
QColor tint(HealthMetric metric);
// What it measures, through L.
QString explanation(HealthMetric metric);
// The symbol of its tiles and detail header.
QString symbol(HealthMetric metric);

// The metric's value in one snapshot; absent when the snapshot lacks the
// reading (auto-start items and crashes are always present).
std::optional<double> value(HealthMetric metric, const SystemSnapshot& snapshot);
// The value with its unit: free space with one decimal ("123.5 GB"), every
// other metric rounded to a whole number, halves away from zero. A value
// that cannot be rounded (not finite, beyond 64 bits) shows as "—".
QString format(HealthMetric metric, double value);
// The text of a metric tile: the formatted value or "—"; the battery shows
// its capacity and charge cycles ("87% · 412").
QString tileValue(HealthMetric metric, const SystemSnapshot& snapshot);
// The metric's series over a history, in history order: one point per
// snapshot with a value; startup one point per boot, dated at the boot and
// valued by the earliest snapshot of that boot that has a startup time.
QList<MetricPoint> points(HealthMetric metric, const QList<SystemSnapshot>& history);

} // namespace velmora::app

namespace velmora {
template <>
QList<app::HealthMetric> allCases<app::HealthMetric>();
} // namespace velmora
