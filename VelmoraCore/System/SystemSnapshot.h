#pragma once

#include "System/DiskHealthSample.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QStringList>

#include <optional>

namespace velmora {

// One reading of the machine's health at one moment, as the health history
// keeps it. A plain value without rules of its own.
struct SystemSnapshot {
    QDateTime date;
    std::optional<QDateTime> bootTime;
    std::optional<double> startupSeconds;
    QStringList autoStartItems; // unique, sorted ascending
    std::optional<qint64> freeBytes;
    std::optional<qint64> totalBytes;
    std::optional<DiskHealthSample> disk;
    // The SSD's temperature (°C): the disk sample's when there is one, else
    // the kernel's sensor of an internal NVMe disk, which any user may read.
    std::optional<int> ssdTemperature;
    std::optional<int> batteryMaxCapacityPercent;
    std::optional<int> batteryCycles;
    QMap<QString, int> crashesLast7Days; // application name to crash count
    int panicsLast30Days = 0;
    std::optional<double> latencyMs;

    // Absent optional fields leave their keys out; dates in the IsoDate form.
    // Throws EncodingError for a date it cannot hold or a number that is not
    // finite.
    QJsonObject toJson() const;
    // "date", "autoStartItems", "crashesLast7Days" and "panicsLast30Days" are
    // required; optional keys may be missing or null. Throws DecodingError.
    static SystemSnapshot fromJson(const QJsonValue& value, const QString& codingPath = {});

    bool operator==(const SystemSnapshot&) const = default;
};

} // namespace velmora
