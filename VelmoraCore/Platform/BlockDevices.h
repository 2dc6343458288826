#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// One whole disk as sysfs describes it.
struct BlockDevice {
    QString name;         // "nvme0n1", "sda"
    QString model;        // device/model trimmed, else the name
    QString protocolName; // "NVMe", "USB", "SATA", "SCSI", "Virtio", "MMC" or empty
    bool isInternal = false;   // not removable and no USB ancestor
    bool isSolidState = false; // queue/rotational is 0
    qint64 sizeBytes = 0;      // size × 512

    bool operator==(const BlockDevice&) const = default;
};

namespace BlockDevices {

// The whole disks under `<root>/sys/block` whose resolved device path is not
// under /sys/devices/virtual (so no loop, zram, dm or md devices), in name
// order. Reads bounded attribute files only; never throws; an unreadable
// tree gives an empty list. Safe from any thread.
QList<BlockDevice> list(const QString& root = QStringLiteral("/"));

// The names of the disks `list` gives, without reading their attributes.
QStringList names(const QString& root = QStringLiteral("/"));

} // namespace BlockDevices

} // namespace velmora
