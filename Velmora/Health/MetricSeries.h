#pragma once

#include "Health/HealthMetric.h"
#include "Store/EnumText.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::app {

// The time ranges of a metric's detail, in segment order.
enum class MetricRange { day, week, month, all };

QString toRaw(MetricRange range);
// The segment title, through L ("24 hours", "7 days", "30 days", "All").
QString title(MetricRange range);

// The arithmetic of a metric's detail, apart from its drawing. Pure.
namespace MetricSeries {

// The range's window in seconds; absent for `all`.
std::optional<qint64> window(MetricRange range);

// The points dated at most the window before `now` (the edge and future
// dates included), in their order; every point for `all`.
QList<MetricPoint> inRange(const QList<MetricPoint>& points, MetricRange range, const QDateTime& now);

// The five statistics boxes: "Now", "Lowest", "Highest", "Average" and
// "Change", as their value texts.
struct Summary {
    std::optional<double> now;
    std::optional<double> lowest;
    std::optional<double> highest;
    std::optional<double> average;
    QString change;

    bool operator==(const Summary&) const = default;
};
// `shown` are the range's points, `full` the whole series; "Now" is the
// live value when there is one, else the newest point of the whole series.
Summary summarize(HealthMetric metric, const QList<MetricPoint>& full, const QList<MetricPoint>& shown,
                  std::optional<double> liveValue);

// The change from the first to the last point: "+" or "−" (U+2212) and the
// formatted size; "—" for fewer than two points.
QString change(HealthMetric metric, const QList<MetricPoint>& shown);

// The chart's value axis for the values shown.
struct Domain {
    double lower = 0;
    double upper = 1;

    bool operator==(const Domain&) const = default;
};
Domain domain(HealthMetric metric, const QList<double>& values);

// The y axis's unit ("GB", "°C", "%", "ms", "s" through L, or nothing).
QString unitLabel(HealthMetric metric);

// The dashed threshold line of a metric: its value and caption.
struct Threshold {
    double value = 0;
    QString caption;
    bool captionAbove = true;
};
std::optional<Threshold> threshold(HealthMetric metric);

// The lines under the chart of a snapshot: auto-start items in stored
// order, crashes by count, highest first ("• name: count").
QStringList detailLines(HealthMetric metric, const SystemSnapshot& snapshot);
// The heading over those lines; empty for metrics without a list.
QString detailHeading(HealthMetric metric);

} // namespace MetricSeries

} // namespace velmora::app

namespace velmora {
template <>
QList<app::MetricRange> allCases<app::MetricRange>();
} // namespace velmora
