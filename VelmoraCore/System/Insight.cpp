/*
 * Answers which insights need attention by one shared test, so the first match and the count
 * cannot disagree, and gives actions their raw names.
 */
#include "System/Insight.h"

#include <algorithm>

namespace velmora {

bool needsAttention(const Insight& insight)
{
    // Relies on the enumerators rising with seriousness: info (1) fails, warning (2) and critical
    // (3) pass.
    return insight.severity >= HealthSeverity::warning;
}

std::optional<Insight> firstNeedingAttention(const QList<Insight>& insights)
{
    const auto found = std::find_if(insights.cbegin(), insights.cend(), needsAttention);
    if (found == insights.cend())
        return std::nullopt;
    // Returns a copy, which stays valid after the list is gone.
    return *found;
}

int attentionCount(const QList<Insight>& insights)
{
    return static_cast<int>(std::count_if(insights.cbegin(), insights.cend(), needsAttention));
}

QString toRaw(Insight::Action action)
{
    switch (action) {
    case Insight::Action::freeUpSpace:
        return QStringLiteral("freeUpSpace");
    case Insight::Action::diskHealth:
        return QStringLiteral("diskHealth");
    case Insight::Action::network:
        return QStringLiteral("network");
    case Insight::Action::loginItems:
        return QStringLiteral("loginItems");
    case Insight::Action::none:
        return QStringLiteral("none");
    }
    // Reached only by a value outside the enumeration; the result is then a null string.
    return {};
}

template <>
QList<Insight::Action> allCases<Insight::Action>()
{
    return {Insight::Action::freeUpSpace, Insight::Action::diskHealth, Insight::Action::network,
            Insight::Action::loginItems, Insight::Action::none};
}

} // namespace velmora
