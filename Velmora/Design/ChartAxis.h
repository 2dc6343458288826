#pragma once

class QValueAxis;

namespace velmora::app::ChartAxis {

// The most marks a value axis ever lays out, whatever step it is asked for.
constexpr int mostMarks = 50;

// Sets a value axis with dynamic marks to lower … upper, its marks `step`
// apart from `anchor`. Qt lays the marks out as soon as the range or the step
// changes, so the order of the two matters: a wide range still at the old,
// small step would create millions of marks and freeze the window. Every
// intermediate state here has at most a few marks, and the final one at most
// `mostMarks`. A range that is not finite, or empty, leaves the axis as it
// was; a step that is not a positive number spans the range.
void setRange(QValueAxis& axis, double lower, double upper, double anchor, double step);

} // namespace velmora::app::ChartAxis
