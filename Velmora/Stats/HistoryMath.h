#pragma once

#include "Design/ChartMath.h"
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

// The chart arithmetic the statistics share with the other charts.
using ChartMath::Ticks;
using ChartMath::niceTicks;
using ChartMath::densify;

// "%@ ago" with the time the points cover (hours, minutes, seconds, two
// units at most); empty without points.
QString span(const QList<QList<StatPoint>>& series);

// The default value label: the integer part and "%" (99.99 → "99%").
QString percentLabel(double value);

} // namespace HistoryMath

} // namespace velmora::app
