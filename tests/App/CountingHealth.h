#pragma once

#include "Shell/Widget/WidgetHealth.h"

#include <algorithm>
#include <optional>

namespace velmora::test {

// Stands in for the health monitor, which is not built yet: counts the live
// clients the way it does (never below zero) and keeps the selected metric.
class CountingHealth : public app::WidgetHealth {
public:
    void startLive() override { ++clients; }
    void stopLive() override { clients = std::max(0, clients - 1); }
    void selectMetric(app::HealthMetric metric) override { selected = metric; }

    int clients = 0;
    std::optional<app::HealthMetric> selected;
};

} // namespace velmora::test
