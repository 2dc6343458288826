#include "Design/ChartMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::app::ChartMath {

namespace {
// No axis ever gets more marks than this, whatever its range.
constexpr int mostTicks = 100;
} // namespace

Ticks niceTicks(double lower, double upper, int desired)
{
    Ticks ticks;
    if (!std::isfinite(upper - lower) || upper <= lower)
        return ticks;
    // The ends widened by a hair, so that a mark on an end is kept; at the
    // end of the numbers the ends stay as they are.
    const double slack = (upper - lower) * 1e-9;
    const double low = std::isfinite(lower - slack) ? lower - slack : lower;
    const double high = std::isfinite(upper + slack) ? upper + slack : upper;
    const auto marks = [&](double step) { return std::floor(high / step) - std::ceil(low / step) + 1; };
    // Of the steps 1, 2 and 5 times a power of ten, the one whose number of
    // marks comes closest to the wish; on a tie the one with more marks.
    const double magnitude = std::pow(10.0, std::floor(std::log10(upper - lower)));
    double best = 0, bestMarks = 0;
    for (const double power : {magnitude / 100, magnitude / 10, magnitude, magnitude * 10}) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * power;
            if (!std::isfinite(step) || step <= 0)
                continue;
            const double count = marks(step);
            if (count < 1)
                continue;
            const double miss = std::abs(count - desired), bestMiss = std::abs(bestMarks - desired);
            if (best == 0 || miss < bestMiss || (miss == bestMiss && count > bestMarks)) {
                best = step;
                bestMarks = count;
            }
        }
    }
    if (best == 0)
        return ticks;
    ticks.step = best;
    while (ticks.decimals < 9) {
        const double scaled = best * std::pow(10.0, ticks.decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            break;
        ++ticks.decimals;
    }
    // Marks as whole multiples of the step, so that 0.2 × 3 lands on 0.6.
    // Counted by an integer: far from zero, adding 1 to a multiple of the
    // step may not change it.
    const double first = std::ceil(low / best);
    for (int i = 0; i < mostTicks; ++i) {
        const double value = (first + i) * best;
        if (!(value <= high))
            break;
        ticks.values.append(value == 0 ? 0.0 : value);
    }
    return ticks;
}

QList<QPointF> densify(const QList<QPointF>& points, int steps)
{
    const qsizetype n = points.size();
    if (n < 3 || steps < 2)
        return points;
    QList<double> secant(n - 1), tangent(n);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double dx = points[i + 1].x() - points[i].x();
        secant[i] = dx > 0 ? (points[i + 1].y() - points[i].y()) / dx : 0;
    }
    tangent[0] = secant[0];
    tangent[n - 1] = secant[n - 2];
    for (qsizetype i = 1; i + 1 < n; ++i)
        tangent[i] = secant[i - 1] * secant[i] <= 0 ? 0 : (secant[i - 1] + secant[i]) / 2;
    // Limit the tangents so that each interval stays monotone (Fritsch–Carlson).
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (secant[i] == 0) {
            tangent[i] = tangent[i + 1] = 0;
            continue;
        }
        const double a = tangent[i] / secant[i], b = tangent[i + 1] / secant[i];
        const double length = a * a + b * b;
        if (length > 9) {
            const double t = 3 / std::sqrt(length);
            tangent[i] = t * a * secant[i];
            tangent[i + 1] = t * b * secant[i];
        }
    }
    QList<QPointF> result;
    result.reserve((n - 1) * steps + 1);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF p0 = points[i], p1 = points[i + 1];
        const double h = p1.x() - p0.x();
        for (int s = 0; s < steps; ++s) {
            const double t = double(s) / steps;
            const double t2 = t * t, t3 = t2 * t;
            const double y = (2 * t3 - 3 * t2 + 1) * p0.y() + (t3 - 2 * t2 + t) * h * tangent[i]
                + (-2 * t3 + 3 * t2) * p1.y() + (t3 - t2) * h * tangent[i + 1];
            // Rounding must not step outside the pair's range either.
            const double low = std::min(p0.y(), p1.y()), high = std::max(p0.y(), p1.y());
            result.append({p0.x() + t * h, std::clamp(y, low, high)});
        }
    }
    result.append(points.constLast());
    return result;
}

} // namespace velmora::app::ChartMath
