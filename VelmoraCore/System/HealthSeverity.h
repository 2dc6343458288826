#pragma once

#include "Store/EnumText.h"

#include <QJsonValue>
#include <QString>

namespace velmora {

// How serious a disk finding, insight or alert is; ordered by value. Lists
// of them are sorted highest first with a stable sort.
enum class HealthSeverity { good = 0, info = 1, warning = 2, critical = 3 };

// The stored form: the raw number.
int toRaw(HealthSeverity severity);
template <>
QList<HealthSeverity> allCases<HealthSeverity>();

QJsonValue toJson(HealthSeverity severity);
// Throws DecodingError for anything but the numbers 0 to 3.
HealthSeverity healthSeverityFromJson(const QJsonValue& value, const QString& codingPath = {});

} // namespace velmora
