#pragma once

#include "Health/HealthMetric.h"
#include "System/Insight.h"
#include "System/SystemSnapshot.h"

#include <QList>

#include <optional>

namespace velmora::app {

// What the widget asks of the health monitor: a claim on live readings
// while a panel is on screen (counted by the monitor, so every startLive is
// matched by one stopLive), the reading its tiles show, the insights its
// warning line is chosen from and the metric the insights screen should
// open. Main thread only.
class WidgetHealth {
public:
    virtual ~WidgetHealth() = default;

    virtual void startLive() = 0;
    virtual void stopLive() = 0;
    virtual void selectMetric(HealthMetric metric) = 0;
    // The live reading, else the newest stored one; none before either.
    virtual std::optional<SystemSnapshot> reading() const = 0;
    // The insights drawn from the stored history, in the monitor's order.
    virtual const QList<Insight>& insights() const = 0;
};

} // namespace velmora::app
