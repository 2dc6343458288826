#pragma once

#include "Platform/BlockDevices.h"
#include "System/DiskInfo.h"
#include "System/NVMeHealthLog.h"

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class NVMeLogSource;
class SmartStatusSource;

// Lists the machine's whole disks and joins to each the NVMe health log of
// its controller. Reads only: sysfs under a root folder, the injected log
// source and SMART source. Never throws; every failure gives fewer disks or
// a disk without health data. A value: copies share the immutable sources
// and may be used on any thread.
class DiskHealthReader {
public:
    // One controller's log with its model and serial (trimmed, absent when
    // empty or unreadable).
    struct NVMeEntry {
        NVMeHealthLog log;
        std::optional<QString> model;
        std::optional<QString> serial;

        bool operator==(const NVMeEntry&) const = default;
    };

    // What any user can learn of a controller besides its log: whether the
    // log is closed to this user, and the kernel's temperature sensor.
    struct NVMeAccess {
        bool logNeedsAdmin = false;
        std::optional<int> sensorCelsius;

        bool operator==(const NVMeAccess&) const = default;
    };

    struct BasicDisk {
        QString bsdName;
        QString model;
        QString protocolName;
        bool isInternal = false;
        bool isSolidState = false;
        qint64 sizeBytes = 0;
        QString smartStatus;

        bool operator==(const BasicDisk&) const = default;
    };

    // The real sources of this machine under `root`.
    explicit DiskHealthReader(QString root = QStringLiteral("/"));
    DiskHealthReader(QString root, std::shared_ptr<const NVMeLogSource> logs,
                     std::shared_ptr<const SmartStatusSource> smart);

    // The whole disks in name order with their SMART status.
    QList<BasicDisk> physicalDisks() const;
    // The health log of every controller listed in sysfs that gives one,
    // filed under each of its namespace disks ("nvme0n1").
    QMap<QString, NVMeEntry> readNVMe() const;
    // For every controller listed in sysfs, filed the same way: its
    // temperature sensor, and whether its log needs administrator rights.
    QMap<QString, NVMeAccess> readNVMeAccess() const;
    // physicalDisks() joined with readNVMe() and readNVMeAccess().
    QList<DiskInfo> readAll() const;
    // The join of the readings, as readAll() makes it.
    static QList<DiskInfo> join(const QList<BasicDisk>& disks, const QMap<QString, NVMeEntry>& nvme,
                                const QMap<QString, NVMeAccess>& access = {});

    // The temperature (°C) of the hwmon sensor the kernel registers for the
    // NVMe controller `controller` ("nvme0") under `root`: one below the
    // controller's own folder or its device, else the hwmon whose device
    // link leads to either. Absent without one or outside 1 to 129 °C.
    static std::optional<int> sensorCelsius(const QString& root, const QString& controller);

    // The first 8 bytes of the SHA-256 of the UTF-8 text, as 16 lower-case
    // hexadecimal digits.
    static QString anonymousKey(const QString& text);

private:
    // Calls `visit(controller, namespace disks)` for every controller of sysfs.
    void forEachController(const std::function<void(const QString&, const QStringList&)>& visit) const;

    QString m_root;
    std::shared_ptr<const NVMeLogSource> m_logs;
    std::shared_ptr<const SmartStatusSource> m_smart;
};

} // namespace velmora
