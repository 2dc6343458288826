#include "Design/ChartAxis.h"

#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace velmora::app::ChartAxis {

void setRange(QValueAxis& axis, double lower, double upper, double anchor, double step)
{
    const double span = upper - lower;
    if (!std::isfinite(lower) || !std::isfinite(upper) || !std::isfinite(span) || span <= 0)
        return;
    if (!std::isfinite(step) || step <= 0)
        step = span;
    step = std::max(step, span / mostMarks);
    if (!std::isfinite(anchor))
        anchor = lower;
    // A step as wide as the old range and the new one together keeps the
    // marks to one or two while the range moves.
    const double oldSpan = axis.max() - axis.min();
    axis.setTickInterval(std::isfinite(oldSpan) ? std::max(oldSpan, span) : span);
    axis.setTickAnchor(anchor);
    axis.setRange(lower, upper);
    axis.setTickInterval(step);
}

} // namespace velmora::app::ChartAxis
