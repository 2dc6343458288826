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
    ASSERT_FALSE(machine.isEmpty());
    EXPECT_EQ(machine.first(), home);
    EXPECT_EQ(machine.mid(1), StandardLocations::externalVolumes());
}
