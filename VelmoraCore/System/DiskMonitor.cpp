/*
 * Reads disk traffic and mounted volumes from kernel files below a given root. For traffic, the
 * diskstats text is parsed into byte counters per whole disk, which can then be summed. For
 * volumes, each mount entry is filtered, measured through the space reader, then named and classed
 * as internal or not by following its device into sysfs. Nothing is kept between calls; a kernel
 * file that can't be read gives an empty result.
 */
#include "System/DiskMonitor.h"

#include "Platform/BlockDevices.h"
#include "Platform/KernelFile.h"
#include "Platform/MountInfo.h"

#include <QFileInfo>

namespace velmora::DiskMonitor {

namespace {

constexpr std::uint64_t sectorBytes = 512;

// Matches the folder itself as well as what lies below it: "/media/" covers "/media/usb" and
// "/media", but not "/mediaset".
bool isRemovableMediaPath(const QString& mountPoint)
{
    for (const char* folder : removableMediaFolders) {
        const QString prefix = QLatin1String(folder);
        if (mountPoint.startsWith(prefix) || mountPoint == prefix.chopped(1))
            return true;
    }
    return false;
}

// The canonical paths of /dev/disk/by-label links, mapped to their labels.
QHash<QString, QString> labelsByDevice(const QString& root)
{
    QHash<QString, QString> labels;
    const QString folder = KernelFile::under(root, "/dev/disk/by-label");
    for (const QString& name : KernelFile::entries(folder)) {
        const QString target = KernelFile::resolvedLink(folder + u'/' + name);
        if (!target.isEmpty())
            labels.insert(target, decodeUdevName(name));
    }
    return labels;
}

// Follows a mount source to its sysfs entry. Sources outside /dev, such as network shares, and
// devices without a sysfs entry count as not internal.
bool isInternalDevice(const QString& root, const QString& source)
{
    if (!source.startsWith(QLatin1String("/dev/")))
        return false;
    const QString device = QFileInfo(KernelFile::under(root, source)).canonicalFilePath();
    // When the device node doesn't resolve under the root, the name comes from the source text:
    // "/dev/sda1" without its first five characters is "sda1".
    const QString name = device.isEmpty() ? source.mid(5) : QFileInfo(device).fileName();
    const QString classLink = KernelFile::under(root, "/sys/class/block/") + name;
    const QString sysPath = QFileInfo(classLink).canonicalFilePath();
    // The resolved sysfs path runs through the bus the device hangs on, so a USB disk shows there
    // even if its removable flag is 0.
    if (sysPath.isEmpty() || sysPath.contains(QLatin1String("/usb")))
        return false;
    // A partition's removable flag is its disk's, one folder up.
    const QString disk = QFileInfo::exists(sysPath + QLatin1String("/partition")) ? QFileInfo(sysPath).path() : sysPath;
    return KernelFile::readInteger(disk + QLatin1String("/removable")).value_or(0) == 0;
}

} // namespace

QString decodeUdevName(const QString& name)
{
    QByteArray out;
    const QByteArray bytes = name.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // An escape takes four bytes, so one cut off at the end is copied as it stands. In
        // "My\x20Disk" the digits "20" give a space, and the index then moves on to "D".
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
            bool ok = false;
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(bytes[i]);
    }
    // Decoding waits until all bytes are gathered, because one character may span several escapes:
    // "\xc3\xa9" is a single "é".
    return QString::fromUtf8(out);
}

QMap<QString, DiskIO> parseDiskstats(const QByteArray& text, const QStringList& disks)
{
    QMap<QString, DiskIO> counters;
    for (const QByteArray& line : text.split('\n')) {
        // major minor name reads merged sectors ms writes merged sectors …
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The last column used is index 9, sectors written, so shorter lines, including the empty
        // one after the final newline, are skipped.
        if (fields.size() < 10)
            continue;
        const QString name = QString::fromUtf8(fields[2]);
        if (!disks.contains(name))
            continue;
        bool okRead = false, okWritten = false;
        const std::uint64_t read = fields[5].toULongLong(&okRead);
        const std::uint64_t written = fields[9].toULongLong(&okWritten);
        // Both columns must parse, or the disk is left out rather than shown with a false zero. A
        // count of 8 sectors becomes 4096 bytes.
        if (okRead && okWritten)
            counters.insert(name, DiskIO{read * sectorBytes, written * sectorBytes});
    }
    return counters;
}

QMap<QString, DiskIO> ioCounters(const QString& root)
{
    const auto text = KernelFile::read(KernelFile::under(root, "/proc/diskstats"), 1 << 20);
    return text ? parseDiskstats(*text, BlockDevices::names(root)) : QMap<QString, DiskIO>{};
}

DiskIO ioTotals(const QMap<QString, DiskIO>& counters)
{
    DiskIO total;
    for (const DiskIO& disk : counters) {
        total.read += disk.read;
        total.written += disk.written;
    }
    return total;
}

QList<VolumeInfo> volumes(const QList<MountEntry>& mounts, const QString& root, const SpaceReader& space)
{
    const SpaceReader reader = space ? space : SpaceReader(VolumeSpace::of);
    const QHash<QString, QString> labels = labelsByDevice(root);
    QList<VolumeInfo> result;
    for (const MountEntry& mount : mounts) {
        // A mount whose root within its file system isn't "/" shows just a sub-folder, whose space
        // would be counted twice.
        if (mount.isPseudo() || mount.root != QLatin1String("/"))
            continue;
        if (!mount.isWritable() && isRemovableMediaPath(mount.mountPoint))
            continue;
        const std::optional<VolumeCapacity> measured = reader(mount.mountPoint);
        if (!measured || measured->total < 1)
            continue;
        VolumeInfo volume;
        volume.path = mount.mountPoint;
        // Labels are keyed by resolved device path, so the source must be resolved too. One that
        // doesn't resolve gives an empty path, which matches no label.
        const QString device = QFileInfo(KernelFile::under(root, mount.source)).canonicalFilePath();
        volume.name = labels.value(device);
        if (volume.name.isEmpty()) {
            const QString folder = QFileInfo(mount.mountPoint).fileName();
            // The root folder has no last path component, so it is named "/".
            volume.name = folder.isEmpty() ? mount.mountPoint : folder;
        }
        volume.total = measured->total;
        volume.free = std::max<qint64>(0, measured->free);
        volume.isInternal = isInternalDevice(root, mount.source);
        // A mount stacked on an earlier one at the same folder hides it.
        result.removeIf([&](const VolumeInfo& earlier) { return earlier.path == volume.path; });
        // The later mount takes its own place in the order, not that of the one it replaced.
        result.append(volume);
    }
    return result;
}

QList<VolumeInfo> volumes(const QString& root, const SpaceReader& space)
{
    const auto text = KernelFile::read(KernelFile::under(root, "/proc/self/mountinfo"), 1 << 20);
    return text ? volumes(MountInfo::parse(*text), root, space) : QList<VolumeInfo>{};
}

} // namespace velmora::DiskMonitor
