/*
 * Checks which mounts count as external volumes and how they join the home folder in the list of
 * user locations. Kernel mount table text goes through MountInfo::parse into entries, and
 * externalVolumes picks paths from those. Options that the kernel does not know are merged into
 * the parsed entries first, since they can hide a volume. Fixed tables keep the results
 * independent of the machine, apart from one check against its real mounts.
 */
#include "Platform/MountInfo.h"
#include "Store/StandardLocations.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A machine with two USB disks, a second internal disk and the usual kernel mounts.
const QByteArray kMountInfo = R"(21 27 0:20 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw
25 23 0:23 / /dev/shm rw,nosuid,nodev shared:4 - tmpfs tmpfs rw,inode64
27 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw,errors=remount-ro
40 27 0:40 / /run/user/1000 rw,nosuid,nodev,relatime shared:200 - tmpfs tmpfs rw,size=1620000k,mode=700,uid=1000
60 27 8:17 / /media/ann/USB\040Stick rw,nosuid,nodev,relatime shared:300 - vfat /dev/sdb1 rw,fmask=0022,dmask=0022
61 27 8:33 / /run/media/bob/Backup rw,relatime shared:301 master:2 - ext4 /dev/sdc1 rw
62 27 8:49 / /mnt/data rw,relatime - xfs /dev/sdd1 rw,attr2
63 27 7:0 / /media/ann/Installer ro,nosuid,nodev,relatime - iso9660 /dev/loop0 ro,nojoliet
64 27 8:50 / /mnt/ro-super rw,relatime - ext4 /dev/sdd2 ro
65 27 0:41 / /mnt/scratch rw,relatime - tmpfs tmpfs rw
66 27 8:51 / /home rw,relatime - ext4 /dev/sda3 rw
67 27 0:42 / /mnt/auto rw,relatime - autofs systemd-1 rw,fd=53
68 27 8:60 / /mnt/stack rw - ext4 /dev/sdf1 rw
69 68 8:61 / /mnt/stack ro - ext4 /dev/sdf2 ro
70 27 8:62 / /media/ann/Aardvark rw,nosuid - ntfs3 /dev/sdg1 rw
71 27 8:17 / /media/ann/USB\040Stick rw,nosuid,nodev,relatime - vfat /dev/sdb1 rw
72 27 8:70 / /media rw - ext4 /dev/sdh1 rw
not a mount line
)";

} // namespace

TEST(StandardLocations, ExternalVolumesFromTheMountTable)
{
    // The result is sorted by path, and \040 is decoded to a space. USB Stick is mounted twice but
    // listed once. Installer is mounted read-only, and ro-super is read-only only in its last
    // options field; both are left out. So is /mnt/stack, where a read-only mount covers a
    // writable one. The tmpfs and autofs mounts, /home and /media itself do not count either, and
    // the line that is no mount is skipped.
    EXPECT_EQ(StandardLocations::externalVolumes(MountInfo::parse(kMountInfo)),
              (QStringList{"/media/ann/Aardvark", "/media/ann/USB Stick", "/mnt/data", "/run/media/bob/Backup"}));
    EXPECT_TRUE(StandardLocations::externalVolumes(QList<MountEntry>{}).isEmpty());
}

TEST(StandardLocations, AllUserLocationsStartWithHome)
{
    const QString home = QStringLiteral("/home/ann");
    EXPECT_EQ(StandardLocations::allUserLocations(home, QStringList{}), QStringList{home});
    EXPECT_EQ(StandardLocations::allUserLocations(home, QStringList{"/media/ann/A", "/mnt/b"}),
              (QStringList{home, "/media/ann/A", "/mnt/b"}));
    // This machine's own volumes follow the home folder.
    const QStringList machine = StandardLocations::allUserLocations(home);
    // Calling first on an empty list is not allowed, so this check has to end the test if it
    // fails.
    ASSERT_FALSE(machine.isEmpty());
    EXPECT_EQ(machine.first(), home);
    // Holds with no volumes too, as both sides are then empty. The mount table is read twice, so a
    // disk mounted between the two calls would make them differ.
    EXPECT_EQ(machine.mid(1), StandardLocations::externalVolumes());
}

TEST(StandardLocations, ExternalVolumesLeaveOutWhatTheFileManagerHides)
{
    // Every mount below would count as a volume but for what hides it.
    const QByteArray mountInfo = R"(27 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw
80 27 8:17 / /media/ann/Shown rw,relatime - ext4 /dev/sdb1 rw
81 27 8:18 / /media/ann/Hidden\040Disk rw,relatime - ext4 /dev/sdb2 rw
82 27 8:19 / /mnt/recovery rw,relatime - ext4 /dev/sdb3 rw
83 27 8:20 / /mnt/tabbed rw,relatime - ext4 /dev/sdb4 rw
84 27 7:3 / /mnt/snaps/core rw,relatime - squashfs /dev/loop3 rw
85 27 8:21 / /media/ann/.cache-disk rw,relatime - ext4 /dev/sdb5 rw
86 27 8:22 / /mnt/.private/disk rw,relatime - ext4 /dev/sdb6 rw
87 27 8:23 / /mnt/super rw,relatime - ext4 /dev/sdb7 rw,x-gvfs-hide
)";
    // x-gvfs-hide is a user-space option: the kernel's table never shows it;
    // fstab and libmount's own table do.
    const QByteArray fstab = "# <file system> <mount point> <type> <options> <dump> <pass>\n"
                             "UUID=1234 /mnt/recovery ext4 defaults,x-gvfs-hide 0 2\n"
                             "UUID=5678\t/mnt/tabbed\text4\tnofail,x-gvfs-hide,x-gvfs-name=Tab\t0\t2\n"
                             "UUID=9abc /media/ann/Shown ext4 defaults,x-gvfs-show 0 2\n"
                             "broken line\n";
    // The target uses the same \040 escape as the mount table and has to be decoded to match the
    // parsed path.
    const QByteArray utab = "ID=81 SRC=/dev/sdb2 TARGET=/media/ann/Hidden\\040Disk ROOT=/ OPTS=x-gvfs-hide\n";
    QList<MountEntry> mounts = MountInfo::parse(mountInfo);
    // Changes the entries in place, so it has to run before externalVolumes looks at them.
    MountInfo::addUserOptions(mounts, fstab, utab);
    // Entry 2 is Hidden Disk, which gets its option from utab; entry 4 is /mnt/tabbed, from the
    // tab-separated fstab line. Of that line only the x- options are added, while nofail is left
    // out.
    EXPECT_EQ(mounts.at(2).mountOptions, (QStringList{"rw", "relatime", "x-gvfs-hide"}));
    EXPECT_EQ(mounts.at(4).mountOptions, (QStringList{"rw", "relatime", "x-gvfs-hide", "x-gvfs-name=Tab"}));
    // fstab hides recovery and tabbed, and utab hides Hidden Disk. The other four are hidden by
    // the kernel's table alone, so they stay missing in the last check as well.
    EXPECT_EQ(StandardLocations::externalVolumes(mounts), QStringList{"/media/ann/Shown"});
    // Without the user-space options only what the kernel's table shows hides.
    EXPECT_EQ(StandardLocations::externalVolumes(MountInfo::parse(mountInfo)),
              (QStringList{"/media/ann/Hidden Disk", "/media/ann/Shown", "/mnt/recovery", "/mnt/tabbed"}));
}
