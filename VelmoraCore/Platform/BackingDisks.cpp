/*
 * Finds the disks that a path, a device number or a block device name rests on. ofPath() hands its
 * device number to ofDevice(), which finds a block device name for ofBlock(); that walks sysfs
 * down through partitions and stacked devices, gathering names in one set. A lookup that finds
 * nothing adds nothing, so the answer may be an empty list, not an error.
 */
#include "Platform/BackingDisks.h"

#include "Platform/KernelFile.h"
#include "Platform/MountInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace velmora::BackingDisks {

namespace {

// The name becomes one path component, so a slash or leading dot is refused. The depth limit ends
// the recursion whatever the links say.
void collect(const QString& name, const QString& root, int depth, QSet<QString>& disks)
{
    if (depth > maximumDepth || name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return;
    const QString folder = QFileInfo(KernelFile::under(root, QStringLiteral("/sys/class/block/")) + name)
                               .canonicalFilePath();
    if (folder.isEmpty())
        return;
    // A partition's folder lies inside its disk's.
    if (QFileInfo::exists(folder + QStringLiteral("/partition"))) {
        // For .../block/sda/sda1 the parent folder gives "sda", which is then walked in turn.
        collect(QFileInfo(QFileInfo(folder).path()).fileName(), root, depth + 1, disks);
        return;
    }
    // A device without slaves is a disk itself. One built on sda2 and sdb1 yields sda and sdb; two
    // partitions of one disk yield it once.
    const QStringList members = KernelFile::entries(folder + QStringLiteral("/slaves"));
    if (members.isEmpty()) {
        disks.insert(name);
        return;
    }
    for (const QString& member : members)
        collect(member, root, depth + 1, disks);
}

// QSet has no fixed order; sorting makes equal sets give equal lists.
QStringList sorted(const QSet<QString>& disks)
{
    QStringList list(disks.cbegin(), disks.cend());
    list.sort();
    return list;
}

} // namespace

QStringList ofBlock(const QString& name, const QString& root)
{
    QSet<QString> disks;
    collect(name, root, 0, disks);
    return sorted(disks);
}

QStringList ofDevice(unsigned major, unsigned minor, const QString& path, const QString& root)
{
    // Major 0 marks devices without a block node of their own, as btrfs reports, so the mount's
    // source is used instead.
    if (major != 0) {
        const QString link = KernelFile::under(root, QStringLiteral("/sys/dev/block/%1:%2").arg(major).arg(minor));
        const QString device = QFileInfo(link).canonicalFilePath();
        return device.isEmpty() ? QStringList() : ofBlock(QFileInfo(device).fileName(), root);
    }
    const auto text = KernelFile::read(KernelFile::under(root, QString::fromLatin1(MountInfo::selfPath)), 1 << 20);
    if (!text)
        return {};
    const QList<MountEntry> mounts = MountInfo::parse(*text);
    const std::optional<QString> mountPoint = MountInfo::mountPointOf(mounts, path);
    if (!mountPoint)
        return {};
    QString source;
    for (const MountEntry& mount : mounts) {
        if (mount.mountPoint == *mountPoint)
            source = mount.source; // the last one listed is on top
    }
    // Sources such as "tmpfs" or a network share have no local disk to name.
    if (!source.startsWith(QLatin1String("/dev/")))
        return {};
    // /dev/mapper/name and /dev/disk/by-* are links to the node of the device.
    const QString node = QFileInfo(KernelFile::under(root, source)).canonicalFilePath();
    return node.isEmpty() ? QStringList() : ofBlock(QFileInfo(node).fileName(), root);
}

QStringList ofPath(const QString& path, const QString& root)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    struct stat info {};
    if (canonical.isEmpty() || ::stat(QFile::encodeName(canonical).constData(), &info) != 0)
        return {};
    return ofDevice(::major(info.st_dev), ::minor(info.st_dev), canonical, root);
}

} // namespace velmora::BackingDisks
