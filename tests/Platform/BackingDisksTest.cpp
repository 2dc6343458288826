/*
 * Tests the walk from a device number or a path down to the names of the whole disks beneath it.
 * Most checks run on a made-up root folder with its own sys, dev and proc trees, which is passed
 * to each lookup, so the results do not depend on the machine. Device numbers are tried first,
 * then paths that must go through the mount table. The last test asks about the real system and
 * compares with its own sysfs.
 */
#include "Platform/BackingDisks.h"

#include "Support/TestEnv.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace velmora;

namespace {

// A machine with an NVMe disk (nvme0n1p1 plain, nvme0n1p2 under LUKS as
// dm-0, and LVM dm-1 over dm-0), a RAID md0 over sda1 and sdb, and a disk
// without partitions (vdb).
void writeTree(const test::TestFolder& f)
{
    const QString nvme = QStringLiteral("sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1");
    const QString sda = QStringLiteral("sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda");
    const QString sdb = QStringLiteral("sys/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sdb");
    const QString vdb = QStringLiteral("sys/devices/pci0000:00/0000:00:05.0/virtio2/block/vdb");
    struct Device {
        const char* name;
        QString folder;
        // The major and minor number as sysfs writes them, which is also the link's name in
        // sys/dev/block.
        const char* number;
        // Partitions get a file called partition in their folder, as in the kernel's sysfs. Their
        // disk is the folder above, so nvme0n1p1 lies inside nvme0n1.
        bool partition;
    };
    const Device devices[] = {
        {"nvme0n1", nvme, "259:0", false},
        {"nvme0n1p1", nvme + "/nvme0n1p1", "259:1", true},
        {"nvme0n1p2", nvme + "/nvme0n1p2", "259:2", true},
        {"sda", sda, "8:0", false},
        {"sda1", sda + "/sda1", "8:1", true},
        {"sdb", sdb, "8:16", false},
        {"vdb", vdb, "254:16", false},
        {"dm-0", QStringLiteral("sys/devices/virtual/block/dm-0"), "253:0", false},
        {"dm-1", QStringLiteral("sys/devices/virtual/block/dm-1"), "253:1", false},
        {"md0", QStringLiteral("sys/devices/virtual/block/md0"), "9:0", false},
        {"md0p1", QStringLiteral("sys/devices/virtual/block/md0/md0p1"), "259:9", true},
        {"loop0", QStringLiteral("sys/devices/virtual/block/loop0"), "7:0", false},
    };
    f.mkdir("sys/class/block");
    f.mkdir("sys/dev/block");
    for (const Device& d : devices) {
        f.mkdir(d.folder);
        if (d.partition)
            f.write(d.folder + "/partition", "1\n");
        const QString name = QString::fromLatin1(d.name);
        // The links are relative to their own folder: mid(4) drops the leading "sys/", and
        // "../../" climbs from sys/class/block back to sys. For vdb this gives
        // ../../devices/pci0000:00/0000:00:05.0/virtio2/block/vdb.
        test::makeLink("../../" + d.folder.mid(4), f.file("sys/class/block/" + name));
        test::makeLink("../../" + d.folder.mid(4), f.file("sys/dev/block/" + QString::fromLatin1(d.number)));
        f.write("dev/" + name);
    }
    const auto member = [&](const QString& holder, const char* name) {
        f.mkdir(holder + "/slaves");
        // Five steps up from dm-0/slaves end in sys, where no such device folder exists, so these
        // links dangle. It is the name of the entry that has to lead on to the next device.
        test::makeLink("../../../../../" + QString::fromLatin1(name), f.file(holder + "/slaves/" + QString::fromLatin1(name)));
    };
    member(QStringLiteral("sys/devices/virtual/block/dm-0"), "nvme0n1p2");
    member(QStringLiteral("sys/devices/virtual/block/dm-1"), "dm-0");
    member(QStringLiteral("sys/devices/virtual/block/md0"), "sda1");
    member(QStringLiteral("sys/devices/virtual/block/md0"), "sdb");
    f.mkdir("sys/devices/virtual/block/loop0/slaves"); // empty: a loop device holds no disk
    f.mkdir("dev/mapper");
    test::makeLink("../dm-1", f.file("dev/mapper/vg-home"));
}

} // namespace

TEST(BackingDisks, PartitionsStackedDevicesAndMounts)
{
    test::TestFolder f;
    writeTree(f);
    struct Case {
        const char* name;
        unsigned major;
        unsigned minor;
        // The expected disks are compared as a list, so their order counts: sda comes before sdb.
        QStringList expected;
    } cases[] = {
        {"a whole disk", 254, 16, {"vdb"}},
        {"a partition", 259, 1, {"nvme0n1"}},
        {"device-mapper over a partition", 253, 0, {"nvme0n1"}},
        {"device-mapper over device-mapper", 253, 1, {"nvme0n1"}},
        {"md over a partition and a disk", 9, 0, {"sda", "sdb"}},
        {"a partition of md", 259, 9, {"sda", "sdb"}},
        {"a loop device", 7, 0, {"loop0"}},
        {"an unknown device", 8, 32, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mount table is not written until after this loop, so these answers have to come from
        // the device number and not from the path.
        EXPECT_EQ(BackingDisks::ofDevice(c.major, c.minor, QStringLiteral("/home"), f.path()), c.expected);
    }

    // Major 0: the source of the mount that holds the path.
    f.write("proc/self/mountinfo", "21 1 0:30 / / rw - btrfs /dev/nvme0n1p1 rw\n"
                                   "22 21 0:31 / /home rw - btrfs /dev/mapper/vg-home rw\n"
                                   "23 21 0:32 / /var/lib/docker rw - overlay overlay rw\n"
                                   "24 21 0:33 / /srv rw - btrfs /dev/sda1 rw\n"
                                   "25 24 0:34 / /srv rw - btrfs /dev/vdb rw\n");
    // The number passed below is 0:31 for each path, though only /home has it, so the path must
    // decide. /home/me goes through the link vg-home to dm-1. Of the two mounts on /srv the later
    // one covers the earlier, which gives vdb and not sda. The overlay's source is no device,
    // hence the empty list.
    const struct {
        const char* path;
        QStringList expected;
    } mounted[] = {
        {"/home/me", {"nvme0n1"}}, {"/etc", {"nvme0n1"}}, {"/var/lib/docker/x", {}}, {"/srv/data", {"vdb"}},
    };
    for (const auto& m : mounted) {
        SCOPED_TRACE(m.path);
        EXPECT_EQ(BackingDisks::ofDevice(0, 31, QString::fromLatin1(m.path), f.path()), m.expected);
    }
    // A name with path parts in it is refused, although a disk called sda exists in the tree.
    EXPECT_EQ(BackingDisks::ofBlock(QStringLiteral("../sda"), f.path()), QStringList());
}

TEST(BackingDisks, ThisMachine)
{
    // The test folder lies on the machine's own file system.
    const QStringList disks = BackingDisks::ofPath(test::testRoot());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(test::testRoot()).constData(), &info), 0);
    // Major 0 means that the kernel reports no block device for the file system, as with btrfs or
    // tmpfs. An empty list can then be correct, so there is nothing firm to check.
    if (::major(info.st_dev) == 0)
        GTEST_SKIP() << "the test root lies on a file system without a block device of its own";
    ASSERT_FALSE(disks.isEmpty());
    for (const QString& disk : disks)
        EXPECT_TRUE(QFileInfo::exists("/sys/block/" + disk)) << disk.toStdString();
}
