#pragma once

#include "Store/EnumText.h"
#include "System/HealthSeverity.h"

#include <QString>

namespace velmora {

// A condition of the machine that deserves a notification. A plain value;
// `id` names the rule ("disk-full", "disk-low", "disk-health", "battery").
struct HealthAlert {
    // The screen that resolves the alert; its raw text is the section name a
    // notification carries.
    enum class Target { freeUpSpace, diskHealth, stats };

    QString id;
    HealthSeverity severity = HealthSeverity::warning;
    QString title;
    QString body;
    Target target = Target::freeUpSpace;

    bool operator==(const HealthAlert&) const = default;
};

QString toRaw(HealthAlert::Target target);
template <>
QList<HealthAlert::Target> allCases<HealthAlert::Target>();

} // namespace velmora
