#include "Platform/BlockDevices.h"

#include "Platform/KernelFile.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::BlockDevices {

namespace {

// Sysfs attributes are short; nothing longer is read.
constexpr qint64 attributeLimit = 4096;
constexpr qint64 sectorBytes = 512;

// The protocol from the resolved device path, by its most specific bus.
QString protocolFromPath(const QString& devicePath, const QString& name)
{
    if (devicePath.contains(QLatin1String("/usb")))
        return QStringLiteral("USB");
    if (name.startsWith(QLatin1String("nvme")) || devicePath.contains(QLatin1String("/nvme")))
        return QStringLiteral("NVMe");
    if (devicePath.contains(QLatin1String("/virtio")))
        return QStringLiteral("Virtio");
    if (devicePath.contains(QLatin1String("/mmc")))
        return QStringLiteral("MMC");
    if (devicePath.contains(QLatin1String("/ata")))
        return QStringLiteral("SATA");
    if (devicePath.contains(QLatin1String("/host")) || devicePath.contains(QLatin1String("/target")))
        return QStringLiteral("SCSI");
    return {};
}

// A whole disk of /sys/block: its name and its resolved device path.
struct Entry {
    QString name;
    QString resolved;
};

QList<Entry> entries(const QString& root)
{
    const QString blockFolder = KernelFile::under(root, QStringLiteral("/sys/block"));
    const QString virtualFolder =
        QFileInfo(KernelFile::under(root, QStringLiteral("/sys/devices/virtual"))).absoluteFilePath() + u'/';

    QList<Entry> result;
    for (const QString& name : KernelFile::entries(blockFolder)) {
        // Each entry is a link into /sys/devices, whose folders are no links:
        // the link's own target is where it leads, found in one look instead
        // of one per folder on the way (read every second for the disk
        // activity).
        const QFileInfo entry(blockFolder + u'/' + name);
        const QString resolved = entry.isSymLink() ? entry.symLinkTarget() : entry.canonicalFilePath();
        if (resolved.isEmpty() || !QFileInfo::exists(resolved) || resolved.startsWith(virtualFolder))
            continue;
        result.append({name, resolved});
    }
    return result;
}

} // namespace

QStringList names(const QString& root)
{
    QStringList result;
    for (const Entry& entry : entries(root))
        result.append(entry.name);
    return result;
}

QList<BlockDevice> list(const QString& root)
{
    const QString blockFolder = KernelFile::under(root, QStringLiteral("/sys/block"));
    QList<BlockDevice> devices;
    for (const auto& [name, resolved] : entries(root)) {
        const QString entry = blockFolder + u'/' + name;
        BlockDevice device;
        device.name = name;
        const QString model =
            KernelFile::readText(entry + QStringLiteral("/device/model"), attributeLimit).value_or(QString());
        device.model = model.isEmpty() ? name : model;
        device.protocolName = protocolFromPath(resolved, name);
        const auto removable = KernelFile::readText(entry + QStringLiteral("/removable"), attributeLimit);
        device.isInternal = removable == QStringLiteral("0") && device.protocolName != u"USB";
        const auto rotational = KernelFile::readText(entry + QStringLiteral("/queue/rotational"), attributeLimit);
        device.isSolidState = rotational == QStringLiteral("0");
        bool ok = false;
        const qint64 sectors =
            KernelFile::readText(entry + QStringLiteral("/size"), attributeLimit).value_or(QString()).toLongLong(&ok);
        device.sizeBytes = ok && sectors > 0 && sectors <= std::numeric_limits<qint64>::max() / sectorBytes
            ? sectors * sectorBytes
            : 0;
        devices.append(device);
    }
    return devices;
}

} // namespace velmora::BlockDevices
