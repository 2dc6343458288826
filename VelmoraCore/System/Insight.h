#pragma once

#include "Store/EnumText.h"
#include "System/HealthSeverity.h"

#include <QString>

namespace velmora {

// One plain-language finding drawn from the health history, with the place
// its button opens. A plain value; `id` is unique within one analysis.
struct Insight {
    enum class Action { freeUpSpace, diskHealth, network, loginItems, none };

    QString id;
    HealthSeverity severity = HealthSeverity::info;
    QString title;
    QString detail;
    Action action = Action::none;

    bool operator==(const Insight&) const = default;
};

QString toRaw(Insight::Action action);
template <>
QList<Insight::Action> allCases<Insight::Action>();

} // namespace velmora
