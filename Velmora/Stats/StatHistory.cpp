/*
 * Keeps a chart's points finite and bounded by skipping unusable values and trimming the oldest
 * after each addition.
 */
#include "Stats/StatHistory.h"

#include <cmath>

namespace velmora::app {

void StatHistory::append(std::optional<double> value, const QDateTime& date)
{
    if (!value || !std::isfinite(*value))
        return;
    m_points.append({date, *value});
    if (m_points.size() > capacity)
        m_points.remove(0, m_points.size() - capacity);
}

} // namespace velmora::app
