#pragma once

#include "Stats/StatHistory.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::app {

// The arithmetic of the history charts, apart from their drawing.
namespace HistoryMath {

// The three values above a single-series chart.
struct Pills {
    double now = 0;
    double average = 0;
    double peak = 0;
    bool operator==(const Pills&) const = default;
};
// Absent for no points.
std::optional<Pills> pills(const QList<StatPoint>& points);

// The value axis runs to `maximum` when given, else to max(1, 1.25 × the
// largest value of all series).
double axisTop(const QList<QList<StatPoint>>& series, std::optional<double> maximum);

// The marks of a value axis over lower … upper: whole multiples of a round
// step (1, 2 or 5 times a power of ten), every one inside the range, about
// `desired` of them. Empty for an empty or non-finite range.
struct Ticks {
    QList<double> values;
    double step = 0;
    // Decimals needed to write every mark exactly (0 for 10, 1 for 0.5, 2 for 0.05).
    int decimals = 0;

    bool operator==(const Ticks&) const = default;
};
Ticks niceTicks(double lower, double upper, int desired);

// "%@ ago" with the time the points cover (hours, minutes, seconds, two
// units at most); empty without points.
QString span(const QList<QList<StatPoint>>& series);

// The default value label: the integer part and "%" (99.99 → "99%").
QString percentLabel(double value);

// The points of a monotone cubic (Fritsch–Carlson) through `points`
// (x increasing), with `steps` points per interval: a smooth line that
// never overshoots, so it stays within the range of each pair of points.
QList<QPointF> densify(const QList<QPointF>& points, int steps);

} // namespace HistoryMath

} // namespace velmora::app
