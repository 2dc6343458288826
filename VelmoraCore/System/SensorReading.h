#pragma once

#include "Store/EnumText.h"

#include <QString>

namespace velmora {

// One temperature sensor (the mean of every sensor of that name).
struct SensorReading {
    enum class Group { cpu, soc, ssd, battery, other };

    QString name; // "<chip> <label>": "coretemp Package id 0", "nvme Composite", "acpitz"
    Group group = Group::other;
    double celsius = 0;

    QString id() const { return name; }
    bool operator==(const SensorReading&) const = default;
};

QString toRaw(SensorReading::Group group);

template <>
QList<SensorReading::Group> allCases<SensorReading::Group>();

} // namespace velmora
