#pragma once

#include "System/SensorReading.h"

#include <QList>
#include <QString>

namespace velmora {

// Temperatures from the hwmon chips (name, tempN_input, tempN_label) and the
// thermal zones that no hwmon chip already reports, under `root`. Stateless;
// safe from any thread; never throws.
namespace SensorMonitor {

// Readings at or below this, or at or above the upper bound, are not taken.
inline constexpr double lowestCelsius = 0.0;
inline constexpr double highestCelsius = 130.0;

// Every sensor name once, averaged, sorted (see sorted()).
QList<SensorReading> read(const QString& root = QStringLiteral("/"));

// The group of a sensor name, by the first matching part of its lower-cased
// name.
SensorReading::Group group(const QString& name);

// One reading per name with the mean of its values; values outside the
// bounds are dropped first.
QList<SensorReading> combine(const QList<std::pair<QString, double>>& values);
// By the group's raw text (battery, cpu, other, soc, ssd), then by name in
// numeric-aware, case-insensitive order (tdie2 before tdie10).
void sort(QList<SensorReading>& readings);
// That name order: negative, zero or positive.
int compareNames(const QString& a, const QString& b);

} // namespace SensorMonitor

} // namespace velmora
