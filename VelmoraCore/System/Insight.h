#pragma once

#include "Store/EnumText.h"
#include "System/HealthSeverity.h"

#include <QList>
#include <QString>

#include <optional>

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

// Whether an insight asks for the user's attention: a warning or worse.
bool needsAttention(const Insight& insight);
// The first insight of the list, in its order, that needs attention.
std::optional<Insight> firstNeedingAttention(const QList<Insight>& insights);
// How many insights of the list need attention.
int attentionCount(const QList<Insight>& insights);

QString toRaw(Insight::Action action);
template <>
QList<Insight::Action> allCases<Insight::Action>();

} // namespace velmora
