#pragma once

#include "System/NVMeHealthLog.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora {

// One physical disk with its health log when its controller shares one. A
// plain value; `id()` is the device name.
struct DiskInfo {
    QString bsdName; // the whole disk's device name ("nvme0n1", "sda")
    QString model;
    QString protocolName;
    bool isInternal = false;
    bool isSolidState = false;
    qint64 sizeBytes = 0;
    QString smartStatus; // "Verified", "Failing" or "Not Supported"
    std::optional<NVMeHealthLog> nvme;
    QString key; // anonymous key: 16 lower-case hexadecimal digits
    // An NVMe disk whose health log is closed to this user (Linux lets only
    // administrators send the log request): `nvme` is then absent.
    bool healthLogNeedsAdmin = false;
    // The temperature of the kernel's own sensor of the disk (°C), which any
    // user may read; absent without one.
    std::optional<int> sensorCelsius;

    const QString& id() const { return bsdName; }

    // "nvme" and "sensorCelsius" are left out when absent,
    // "healthLogNeedsAdmin" when false.
    QJsonObject toJson() const;
    // Throws DecodingError when a required key is missing or of the wrong kind.
    static DiskInfo fromJson(const QJsonValue& value, const QString& codingPath = {});

    bool operator==(const DiskInfo&) const = default;
};

} // namespace velmora
