/*
 * Tests the replacing of a file as a whole: new bytes go to a temporary file in the same folder,
 * and commit gives it the final name. The tests check content, permission bits and leftover files
 * after a commit, after a failure on a full disk and after a sweep for abandoned temporaries. A
 * Writer is created, written to and then committed; replace does all of this in one call.
 */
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

// Hidden is needed because the temporary names start with a dot; without it a leftover would go
// unseen.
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
    // Renaming over a link replaces the link itself and does not open its target, so a link put
    // there after the writer was created cannot redirect the bytes.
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
    // The mask drops the file type bits that st_mode also holds. The first replace is given no
    // mode and keeps 0640; the second is given 0600, which wins over the file's own.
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
        // GTEST_SKIP leaves the whole test, not just this size.
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a small file system needs root";
        const QString path = disk.path() + QStringLiteral("/store.json");
        AtomicFile::replace(path, "[\"old\"]");
        disk.fill();
        try {
            AtomicFile::replace(path, QByteArray(size, 'x'));
            // ADD_FAILURE does not stop the test, so the old content is still checked when nothing
            // was thrown.
            ADD_FAILURE() << "a full disk took the file";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.code(), ENOSPC);
        }
        EXPECT_EQ(contents(path), QByteArray("[\"old\"]"));
        // No temporary file may remain, as it would go on taking space on a disk that is already
        // full.
        EXPECT_EQ(entriesOf(disk.path()), (QStringList{QStringLiteral(".filler"), QStringLiteral("store.json")}));
        disk.empty();
        AtomicFile::replace(path, QByteArray(size, 'x'));
        EXPECT_EQ(contents(path), QByteArray(size, 'x'));
    }
}

TEST(AtomicFile, TemporaryNamesAreTheWritersOwnForm)
{
    struct Row {
        const char* name;
        bool temporary;
    };
    // The form is a dot, a name, a dot and six letters or digits. ".hidden" comes close, with a
    // dot and six letters, but has no name before them.
    const Row rows[] = {
        {".organizer-journal.json.aB3dE9", true},
        {".x.000000", true},
        {"organizer-journal.json.aB3dE9", false}, // Qt's and other tools' form
        {"..aB3dE9", false},
        {".x.aB3dE", false},
        {".x.aB3dE90", false},
        {".x.aB-dE9", false},
        {".hidden", false},
        {"savings.damaged-20250101T000000Z.json", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AtomicFile::isTemporaryName(row.name), row.temporary);
    }
    // The names the writer makes.
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("store.json"));
    AtomicFile::Writer writer(path);
    // The writer makes its temporary file on creation, before any write, so it can be listed here.
    const QStringList names = entriesOf(folder.path()).filter(QStringLiteral(".store.json."));
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(AtomicFile::isTemporaryName(QFile::encodeName(names[0])));
    // A writer still writing keeps its file through a sweep.
    EXPECT_EQ(AtomicFile::removeAbandonedTemporaries(folder.path()), 0);
    writer.write("kept");
    writer.commit();
    EXPECT_EQ(contents(path), QByteArray("kept"));
}
