#pragma once

#include <QDateTime>
#include <QList>

#include <optional>

namespace velmora::app {

// One measured value of a history.
struct StatPoint {
    QDateTime date;
    double value = 0; // always finite
    bool operator==(const StatPoint&) const = default;
};

// The time series behind a chart: oldest first, at most the newest
// `capacity` points. A plain value.
class StatHistory {
public:
    static constexpr qsizetype capacity = 180;

    // Adds a point unless `value` is absent or not finite; drops the oldest
    // beyond the capacity.
    void append(std::optional<double> value, const QDateTime& date);

    const QList<StatPoint>& points() const { return m_points; }
    bool isEmpty() const { return m_points.isEmpty(); }
    bool operator==(const StatHistory&) const = default;

private:
    QList<StatPoint> m_points;
};

} // namespace velmora::app
