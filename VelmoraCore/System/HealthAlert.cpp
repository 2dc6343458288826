/*
 * Gives alert targets their raw text and lists them; a new target must be added to both the switch
 * and the list. A value outside the enum gives a null string.
 */
#include "System/HealthAlert.h"

namespace velmora {

QString toRaw(HealthAlert::Target target)
{
    switch (target) {
    case HealthAlert::Target::freeUpSpace:
        return QStringLiteral("freeUpSpace");
    case HealthAlert::Target::diskHealth:
        return QStringLiteral("diskHealth");
    case HealthAlert::Target::stats:
        return QStringLiteral("stats");
    }
    return {};
}

template <>
QList<HealthAlert::Target> allCases<HealthAlert::Target>()
{
    return {HealthAlert::Target::freeUpSpace, HealthAlert::Target::diskHealth, HealthAlert::Target::stats};
}

} // namespace velmora
