#pragma once

#include <QList>
#include <QPointF>

namespace velmora::app {

// The arithmetic of a chart's axis and line, apart from its drawing.
namespace ChartMath {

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

// The points of a monotone cubic (Fritsch–Carlson) through `points`
// (x increasing), with `steps` points per interval: a smooth line that
// never overshoots, so it stays within the range of each pair of points.
QList<QPointF> densify(const QList<QPointF>& points, int steps);

} // namespace ChartMath

} // namespace velmora::app
