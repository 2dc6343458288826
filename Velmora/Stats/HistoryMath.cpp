/*
 * Reduces recorded points to the numbers and texts around a chart. The functions keep no state
 * here and can run in any order. pills works on one series, while axisTop and span look across the
 * whole set, giving one scale and one time range.
 */
#include "Stats/HistoryMath.h"

#include "Stats/StatsFormat.h"
#include "Store/Localization.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::app::HistoryMath {

namespace {
constexpr double headroom = 1.25;
constexpr double smallestTop = 1.0;
} // namespace

std::optional<Pills> pills(const QList<StatPoint>& points)
{
    // constFirst, constLast and the division below all need at least one point.
    if (points.isEmpty())
        return std::nullopt;
    Pills result;
    double sum = 0;
    result.peak = points.constFirst().value;
    for (const StatPoint& point : points) {
        sum += point.value;
        result.peak = std::max(result.peak, point.value);
    }
    // The list's last entry counts as current; dates are not compared, so points must come oldest
    // first.
    result.now = points.constLast().value;
    result.average = sum / double(points.size());
    return result;
}

double axisTop(const QList<QList<StatPoint>>& series, std::optional<double> maximum)
{
    if (maximum)
        return *maximum;
    // Starting at 0 gives empty or all-negative series a top of 1. A largest value of 40 gives 50;
    // 0.5 gives 0.625, raised to 1.
    double largest = 0;
    for (const auto& points : series)
        for (const StatPoint& point : points)
            if (std::isfinite(point.value))
                largest = std::max(largest, point.value);
    // The headroom may not carry the largest finite values past the end of the numbers.
    return std::min(std::max(smallestTop, headroom * largest), std::numeric_limits<double>::max());
}

QString span(const QList<QList<StatPoint>>& series)
{
    std::optional<QDateTime> earliest, latest;
    for (const auto& points : series) {
        for (const StatPoint& point : points) {
            if (!earliest || point.date < *earliest)
                earliest = point.date;
            if (!latest || point.date > *latest)
                latest = point.date;
        }
    }
    // Both ends are set by the first point, so testing one covers both.
    if (!earliest)
        return {};
    const double seconds = double(earliest->msecsTo(*latest)) / 1000.0;
    using namespace StatsFormat;
    return L("%@ ago", {duration(seconds, hours | minutes | StatsFormat::seconds, 2)});
}

QString percentLabel(double value)
{
    if (!std::isfinite(value))
        return {};
    return QString::number(qint64(std::trunc(value))) + u'%';
}

} // namespace velmora::app::HistoryMath
