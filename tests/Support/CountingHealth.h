#pragma once

#include "Health/WidgetHealth.h"

#include <algorithm>
#include <optional>

namespace velmora::test {

// Stands in for the health monitor: counts the live clients the way it
// does (never below zero), keeps the selected metric and gives `shown` as
// its reading and `shownInsights` as its insights.
class CountingHealth : public app::WidgetHealth {
public:
    void startLive() override { ++clients; }
    void stopLive() override { clients = std::max(0, clients - 1); }
    void selectMetric(app::HealthMetric metric) override { selected = metric; }
    std::optional<SystemSnapshot> reading() const override { return shown; }
    const QList<Insight>& insights() const override { return shownInsights; }

    int clients = 0;
    std::optional<app::HealthMetric> selected;
    std::optional<SystemSnapshot> shown;
    QList<Insight> shownInsights;
};

} // namespace velmora::test
