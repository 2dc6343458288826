#pragma once

#include "Health/HealthMetric.h"

namespace velmora::app {

// What the widget asks of the health monitor: a claim on live readings
// while a panel is on screen (counted by the monitor, so every startLive is
// matched by one stopLive), and the metric the insights screen should open.
// Main thread only.
class WidgetHealth {
public:
    virtual ~WidgetHealth() = default;

    virtual void startLive() = 0;
    virtual void stopLive() = 0;
    virtual void selectMetric(HealthMetric metric) = 0;
};

} // namespace velmora::app
