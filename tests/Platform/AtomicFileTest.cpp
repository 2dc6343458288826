#include "Platform/AtomicFile.h"

#include "Platform/PlatformError.h"
#include "Support/SmallDisk.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::contents;
using velmora::test::TestFolder;

namespace {

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(AtomicFile, ALinkFlippedInWhileWritingIsReplacedNeverWrittenThrough)
{
    TestFolder folder;
    const QString target = folder.write(QStringLiteral("elsewhere.json"), "theirs");
    const QString path = folder.write(QStringLiteral("data/store.json"), "old");
    AtomicFile::Writer writer(path);
    writer.write("ours");
    ASSERT_TRUE(QFile::remove(path));
    test::makeLink(target, path);
    writer.commit();
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(contents(path), QByteArray("ours"));
    EXPECT_EQ(contents(target), QByteArray("theirs"));
    EXPECT_EQ(entriesOf(folder.file(QStringLiteral("data"))), QStringList{QStringLiteral("store.json")});
}

TEST(AtomicFile, KeepsTheFilesPermissionsOrUsesTheOnesGiven)
{
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("store.json"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    AtomicFile::replace(path, "new");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    AtomicFile::replace(path, "newer", 0600);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(contents(path), QByteArray("newer"));
}

TEST(AtomicFile, AFullDiskIsThrownAndTheOldFileStaysWhole)
{
    // Below and above the 16 KiB that Qt's save file keeps in memory.
    const qsizetype sizes[] = {100, 64 * 1024};
    for (const qsizetype size : sizes) {
        SCOPED_TRACE(size);
        TestFolder folder;
        const test::SmallDisk disk(folder.file(QStringLiteral("disk")), 512 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a small file system needs root";
        const QString path = disk.path() + QStringLiteral("/store.json");
        AtomicFile::replace(path, "[\"old\"]");
        disk.fill();
        try {
            AtomicFile::replace(path, QByteArray(size, 'x'));
            ADD_FAILURE() << "a full disk took the file";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.code(), ENOSPC);
        }
        EXPECT_EQ(contents(path), QByteArray("[\"old\"]"));
        EXPECT_EQ(entriesOf(disk.path()), (QStringList{QStringLiteral(".filler"), QStringLiteral("store.json")}));
        disk.empty();
        AtomicFile::replace(path, QByteArray(size, 'x'));
        EXPECT_EQ(contents(path), QByteArray(size, 'x'));
    }
}
