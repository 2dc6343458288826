/*
 * Tests reading the kernel's mount table: splitting its lines into entries, dropping the broken
 * ones and finding the mount that holds a path. All but the last test use text written here; that
 * one reads the table of the running process.
 */
#include "Platform/MountInfo.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(MountInfo, ParsesFieldsAndDecodesEscapes)
{
    // Mount points carry octal escapes: \040 is a space, \011 a tab and \134 a backslash. The
    // fields master:1 and shared:7 are optional and vary in number, so the type and source can be
    // found only after the lone hyphen. The second line has no such fields at all.
    const QByteArray text = "36 35 98:0 /mnt1 /mnt/my\\040disk\\011tab\\134x rw,noatime master:1 shared:7 - ext3 "
                            "/dev/root rw,errors=continue\n"
                            "37 35 0:5 / /proc rw - proc proc rw\n";
    const QList<MountEntry> entries = MountInfo::parse(text);
    ASSERT_EQ(entries.size(), 2);
    const MountEntry& disk = entries[0];
    EXPECT_EQ(disk.mountId, 36);
    EXPECT_EQ(disk.parentId, 35);
    EXPECT_EQ(disk.root, QStringLiteral("/mnt1"));
    EXPECT_EQ(disk.mountPoint, QStringLiteral("/mnt/my disk\ttab\\x"));
    EXPECT_EQ(disk.mountOptions, (QStringList{"rw", "noatime"}));
    EXPECT_EQ(disk.fsType, QStringLiteral("ext3"));
    EXPECT_EQ(disk.source, QStringLiteral("/dev/root"));
    EXPECT_EQ(disk.superOptions, (QStringList{"rw", "errors=continue"}));
    EXPECT_TRUE(disk.isWritable());
    EXPECT_FALSE(disk.isPseudo());
    EXPECT_TRUE(entries[1].isPseudo());
}

TEST(MountInfo, SkipsMalformedLines)
{
    // A bad line is skipped by itself and does not end the parsing, so the good one at the very
    // end is still found.
    const QByteArray text = "\n"
                            "garbage\n"
                            "1 2 3:4 / /a rw ext4 /dev/x rw\n"      // no separator
                            "x 2 3:4 / /b rw - ext4 /dev/x rw\n"    // id is not a number
                            "5 2 3:4 / /c rw -\n"                   // separator without type and source
                            "6 2 3:4 / /d ro - ext4 /dev/y\n";      // no super options: still a mount
    const QList<MountEntry> entries = MountInfo::parse(text);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].mountPoint, QStringLiteral("/d"));
    EXPECT_FALSE(entries[0].isWritable());
}

TEST(MountInfo, MountPointIsTheDeepestContainingMount)
{
    const QList<MountEntry> mounts = MountInfo::parse("1 0 8:1 / / rw - ext4 /dev/a rw\n"
                                                      "2 1 8:2 / /home rw - ext4 /dev/b rw\n"
                                                      "3 1 0:3 / /dev/shm rw - tmpfs tmpfs rw\n"
                                                      "4 3 0:4 / /dev/shm rw - tmpfs tmpfs rw\n");
    struct Case {
        const char* path;
        const char* expected;
    };
    // A mount holds a path only at a folder boundary: /homework/x starts with the letters of /home
    // but belongs to the root. A mount point lies in its own mount. The two mounts stacked on
    // /dev/shm share one mount point, so the answer is the same text for either.
    const Case cases[] = {
        {"/home/ann/a.txt", "/home"}, {"/home", "/home"},       {"/homework/x", "/"},
        {"/dev/shm/q/x", "/dev/shm"}, {"/dev/shmx", "/"},        {"/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MountInfo::mountPointOf(mounts, QString::fromUtf8(c.path)), QString::fromUtf8(c.expected));
    }
    // With no mounts there is not even a root to fall back on, so the result is empty.
    EXPECT_EQ(MountInfo::mountPointOf({}, QStringLiteral("/x")), std::nullopt);
}

TEST(MountInfo, ReadsThisProcesssMounts)
{
    const QList<MountEntry> mounts = MountInfo::readSelf();
    // Relies on procfs being mounted at /proc, which is also where a process reads its own mount
    // table.
    EXPECT_EQ(MountInfo::mountPointOf(mounts, QStringLiteral("/proc/self")), QStringLiteral("/proc"));
}
