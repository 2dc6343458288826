#pragma once

#include <QObject>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::test {

// Watches a value axis with dynamic marks through every change of its range,
// step and anchor, and keeps the most marks any of those states would lay
// out: Qt lays them out at each change, so one bad intermediate state is
// enough to freeze a window.
class AxisMarkWatch {
public:
    explicit AxisMarkWatch(QValueAxis& axis) : m_axis(axis)
    {
        QObject::connect(&axis, &QValueAxis::rangeChanged, &m_context, [this] { note(); });
        QObject::connect(&axis, &QValueAxis::tickIntervalChanged, &m_context, [this] { note(); });
        QObject::connect(&axis, &QValueAxis::tickAnchorChanged, &m_context, [this] { note(); });
    }
    double most() const { return m_most; }
    void reset() { m_most = 0; }

private:
    void note()
    {
        const double span = m_axis.max() - m_axis.min();
        const double interval = m_axis.tickInterval();
        const double marks = interval > 0 ? span / interval + 1 : std::numeric_limits<double>::infinity();
        m_most = std::max(m_most, std::isnan(marks) ? std::numeric_limits<double>::infinity() : marks);
    }

    QValueAxis& m_axis;
    QObject m_context;
    double m_most = 0;
};

} // namespace velmora::test
