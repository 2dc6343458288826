#include "System/Insight.h"

namespace velmora {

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
    return {};
}

template <>
QList<Insight::Action> allCases<Insight::Action>()
{
    return {Insight::Action::freeUpSpace, Insight::Action::diskHealth, Insight::Action::network,
            Insight::Action::loginItems, Insight::Action::none};
}

} // namespace velmora
