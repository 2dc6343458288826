/*
 * Checks which block devices count as disks, how their transfer counters are read, and how the
 * mount table becomes a list of named volumes. The fixture tests build a small copy of /sys, /dev
 * and /proc in a temporary folder and pass its path as the root, so the results do not depend on
 * the host. The mount table and the capacity lookup are passed in as arguments for the same
 * reason. The last test uses the default root and compares the outcome with df, so it depends on
 * the machine it runs on.
 */
#include "System/DiskMonitor.h"

#include "Platform/BlockDevices.h"
#include "Platform/MountInfo.h"
#include "Support/TestEnv.h"

#include <QProcess>

#include <algorithm>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A laptop's /sys/block: nvme0n1 (with a partition) and a USB stick sda are
// disks; loop0, zram0 and dm-0 are virtual.
void writeBlockTree(const test::TestFolder& f)
{
    // A partition is a folder inside its disk's folder and has a file named partition; the disk
    // has a removable file instead.
    f.mkdir("sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1/nvme0n1p1");
    f.write("sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1/removable", "0\n");
    f.write("sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1/nvme0n1p1/partition", "1\n");
    f.write("sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/host0/block/sda/removable", "1\n");
    f.mkdir("sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/host0/block/sda/sda1");
    f.write("sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/host0/block/sda/sda1/partition", "1\n");
    for (const char* name : {"loop0", "zram0", "dm-0"})
        f.mkdir(QStringLiteral("sys/devices/virtual/block/%1").arg(QLatin1String(name)));
    f.mkdir("sys/block");
    f.mkdir("sys/class/block");
    // Link targets are relative to the folder that holds the link: one step up from sys/block, but
    // two from sys/class/block below.
    test::makeLink("../devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1", f.file("sys/block/nvme0n1"));
    test::makeLink("../devices/pci0000:00/0000:00:14.0/usb2/2-1/host0/block/sda", f.file("sys/block/sda"));
    for (const char* name : {"loop0", "zram0", "dm-0"})
        test::makeLink(QStringLiteral("../devices/virtual/block/%1").arg(QLatin1String(name)),
                       f.file(QStringLiteral("sys/block/%1").arg(QLatin1String(name))));
    test::makeLink("../../devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1/nvme0n1p1", f.file("sys/class/block/nvme0n1p1"));
    test::makeLink("../../devices/pci0000:00/0000:00:14.0/usb2/2-1/host0/block/sda/sda1", f.file("sys/class/block/sda1"));
    f.write("dev/nvme0n1p1");
    f.write("dev/sda1");
    f.mkdir("dev/disk/by-label");
    // The C++ literal yields the characters \x20, udev's escape for a space, since the label is
    // "My Stick".
    test::makeLink("../../sda1", f.file("dev/disk/by-label/My\\x20Stick"));
}

} // namespace

TEST(DiskMonitor, CountsWholeDisksOnly)
{
    test::TestFolder f;
    writeBlockTree(f);
    EXPECT_EQ(BlockDevices::names(f.path()), (QStringList{"nvme0n1", "sda"}));
    // The third number after the name is sectors read and the seventh is sectors written. The
    // partition row repeats the traffic of its disk, so counting it would double the total. The
    // nvme0n1 row also has more columns than the others, as newer kernels append fields, so a
    // parser may not insist on one length.
    f.write("proc/diskstats", "   7 0 loop0 5 0 999 0 0 0 999 0 0 0 0\n"
                              " 259 0 nvme0n1 10 0 2000 0 20 0 4000 0 0 0 0 0 0 0 0 0 0\n"
                              " 259 1 nvme0n1p1 10 0 2000 0 20 0 4000 0 0 0 0\n"
                              "   8 0 sda 1 0 10 0 2 0 20 0 0 0 0\n"
                              " 253 0 zram0 1 0 77 0 1 0 77 0 0 0 0\n");
    const auto counters = DiskMonitor::ioCounters(f.path());
    EXPECT_EQ(counters.keys(), (QStringList{"nvme0n1", "sda"}));
    // Sectors in diskstats are 512 bytes whatever the disk's own block size: 2000 sectors are
    // 1,024,000 bytes.
    EXPECT_EQ(counters.value("nvme0n1"), (DiskIO{2000 * 512, 4000 * 512}));
    EXPECT_EQ(DiskMonitor::ioTotals(counters), (DiskIO{2010 * 512, 4020 * 512}));
}

TEST(DiskMonitor, VolumesFilteredNamedAndPlaced)
{
    test::TestFolder f;
    writeBlockTree(f);
    // Row 7 shows a subfolder of the device already mounted at /, as a bind mount does, and would
    // list the same disk twice. \040 in row 4 is the octal escape for a space in a mount point,
    // unlike udev's hexadecimal one.
    const QByteArray mountinfo = "1 0 259:1 / / rw,relatime - ext4 /dev/nvme0n1p1 rw\n"
                                 "2 1 0:5 / /proc rw - proc proc rw\n"
                                 "3 1 0:20 / /run rw - tmpfs tmpfs rw\n"
                                 "4 1 8:1 / /media/me/My\\040Stick rw - vfat /dev/sda1 rw\n"
                                 "5 1 7:0 / /media/me/cdrom ro - iso9660 /dev/loop0 ro\n"
                                 "6 1 7:1 / /snapshots ro - ext4 /dev/loop1 ro\n"
                                 "7 1 259:1 /home/me/shared /srv/shared rw - ext4 /dev/nvme0n1p1 rw\n"
                                 "8 1 0:40 / /empty rw - ext4 /dev/empty rw\n";
    // Replaces the query to the file system, as these paths do not exist on the host. A total of 0
    // makes /empty drop out of the list.
    const auto space = [](const QString& path) -> std::optional<VolumeCapacity> {
        if (path == QLatin1String("/empty"))
            return VolumeCapacity{0, 0};
        return VolumeCapacity{.free = 400, .total = 1000};
    };
    const auto volumes = DiskMonitor::volumes(MountInfo::parse(mountinfo), f.path(), space);
    // Rows 1, 4 and 6 remain. The assertion stops the test here on another size, because the lines
    // below index the list.
    ASSERT_EQ(volumes.size(), 3);
    EXPECT_EQ(volumes[0], (VolumeInfo{"/", "/", 1000, 400, true}));
    EXPECT_EQ(volumes[1], (VolumeInfo{"My Stick", "/media/me/My Stick", 1000, 400, false}));
    EXPECT_EQ(volumes[2].name, QStringLiteral("snapshots")); // read-only outside the media folders stays
    EXPECT_FALSE(volumes[2].isInternal);
}

TEST(DiskMonitor, UdevNames)
{
    // Exactly two hex digits belong to an escape: \x2f becomes a slash and the 2 after it stays a
    // plain character.
    EXPECT_EQ(DiskMonitor::decodeUdevName("My\\x20Disk\\x2f2"), QStringLiteral("My Disk/2"));
    // zz is not a hex number, so the text is kept as it is instead of being dropped.
    EXPECT_EQ(DiskMonitor::decodeUdevName("plain\\xzz"), QStringLiteral("plain\\xzz"));
}

TEST(DiskMonitor, ThisMachine)
{
    // Needs a machine whose disk is called vda, as in a virtual machine with a virtio disk.
    const QStringList disks = BlockDevices::names();
    EXPECT_TRUE(disks.contains("vda"));
    EXPECT_FALSE(disks.contains("zram0"));
    EXPECT_FALSE(disks.contains("loop0"));
    EXPECT_TRUE(DiskMonitor::ioCounters().contains("vda"));
    // The volumes come from this process's own view of the mount table; in a
    // chroot / is no mount point there and nothing below can be compared.
    const QList<MountEntry> mounts = MountInfo::readSelf();
    if (std::none_of(mounts.begin(), mounts.end(), [](const MountEntry& m) { return m.mountPoint == "/"; }))
        GTEST_SKIP() << "/ is not a mount point in this process's mount table (a chroot?)";
    const auto volumes = DiskMonitor::volumes();
    ASSERT_FALSE(volumes.isEmpty());
    const auto root = std::find_if(volumes.begin(), volumes.end(), [](const VolumeInfo& v) { return v.path == "/"; });
    ASSERT_NE(root, volumes.end());
    EXPECT_EQ(root->name, QStringLiteral("/"));
    EXPECT_TRUE(root->isInternal);
    QProcess df;
    // df prints a header line and then the size in bytes, so the second line is the figure to
    // compare. The total is compared and not the free space, which can change between the two
    // readings.
    df.start(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=size"), QStringLiteral("/")});
    ASSERT_TRUE(df.waitForFinished(10000));
    EXPECT_EQ(root->total, df.readAllStandardOutput().split('\n').value(1).trimmed().toLongLong());
    for (const VolumeInfo& v : volumes)
        EXPECT_FALSE(v.path.startsWith("/proc") || v.path.startsWith("/sys") || v.path.startsWith("/mnt/")) << v.path.toStdString();
}
