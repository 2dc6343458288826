#pragma once

#include "Store/EnumText.h"

#include <QList>
#include <QString>

namespace velmora::app {

// The eight quantities the health screens and the widget track, in their
// canonical order. Stored by raw name ("freeSpace", "ssdTemperature", …).
enum class HealthMetric { freeSpace, ssdTemperature, ssdWear, battery, latency, startup, autoStart, crashes };

QString toRaw(HealthMetric metric);
// The metric's name for people, through L ("Free space", "SSD temperature", …).
QString title(HealthMetric metric);

} // namespace velmora::app

namespace velmora {
template <>
QList<app::HealthMetric> allCases<app::HealthMetric>();
} // namespace velmora
