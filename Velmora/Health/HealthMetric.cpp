#include "Health/HealthMetric.h"

#include "Store/Localization.h"

namespace velmora {

template <>
QList<app::HealthMetric> allCases<app::HealthMetric>()
{
    using M = app::HealthMetric;
    return {M::freeSpace, M::ssdTemperature, M::ssdWear, M::battery, M::latency, M::startup, M::autoStart, M::crashes};
}

namespace app {

QString toRaw(HealthMetric metric)
{
    switch (metric) {
    case HealthMetric::freeSpace: return QStringLiteral("freeSpace");
    case HealthMetric::ssdTemperature: return QStringLiteral("ssdTemperature");
    case HealthMetric::ssdWear: return QStringLiteral("ssdWear");
    case HealthMetric::battery: return QStringLiteral("battery");
    case HealthMetric::latency: return QStringLiteral("latency");
    case HealthMetric::startup: return QStringLiteral("startup");
    case HealthMetric::autoStart: return QStringLiteral("autoStart");
    case HealthMetric::crashes: return QStringLiteral("crashes");
    }
    return {};
}

QString title(HealthMetric metric)
{
    switch (metric) {
    case HealthMetric::freeSpace: return L("Free space");
    case HealthMetric::ssdTemperature: return L("SSD temperature");
    case HealthMetric::ssdWear: return L("SSD wear");
    case HealthMetric::battery: return L("Battery health");
    case HealthMetric::latency: return L("Internet delay");
    case HealthMetric::startup: return L("Startup time");
    case HealthMetric::autoStart: return L("Programs that start automatically");
    case HealthMetric::crashes: return L("App crashes (7 days)");
    }
    return {};
}

} // namespace app
} // namespace velmora
