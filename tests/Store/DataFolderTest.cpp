#include "Store/DataFolder.h"
#include "Support/TestEnv.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora;

namespace {

unsigned modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace

TEST(DataFolder, LocationCreatesNothing)
{
    test::TestFolder folder;
    const QString first = DataFolder::defaultDatabasePath();
    EXPECT_EQ(first, DataFolder::defaultDatabasePath());
    EXPECT_EQ(first, folder.home() + QStringLiteral("/.local/share/Velmora/assistant.sqlite"));
    EXPECT_EQ(DataFolder::path(), folder.home() + QStringLiteral("/.local/share/Velmora"));
    EXPECT_EQ(DataFolder::folderOf(first), DataFolder::path());
    EXPECT_FALSE(QFileInfo::exists(folder.home() + QStringLiteral("/.local")));
}

TEST(DataFolder, EnsureCreatesAPrivateFolder)
{
    test::TestFolder folder;
    const QString path = DataFolder::path();
    ASSERT_TRUE(DataFolder::ensure(path));
    EXPECT_EQ(modeOf(path), 0700u);
    EXPECT_EQ(modeOf(folder.home() + QStringLiteral("/.local/share")), 0700u);

    // An existing folder is used as it is.
    const QString shared = folder.mkdir(QStringLiteral("shared"));
    ::chmod(QFile::encodeName(shared).constData(), 0755);
    EXPECT_TRUE(DataFolder::ensure(shared));
    EXPECT_EQ(modeOf(shared), 0755u);

    const QString file = folder.write(QStringLiteral("file"), "x");
    EXPECT_FALSE(DataFolder::ensure(file + QStringLiteral("/Velmora")));
}
