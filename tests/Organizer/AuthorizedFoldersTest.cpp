#include "ExecutorFixture.h"

#include "Files/FileScanner.h"
#include "Organizer/AuthorizedFolders.h"
#include "Platform/NativeName.h"
#include "Store/DirectoryAuthorizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

bool lstatExists(const QString& path)
{
    struct stat info {};
    return ::lstat(NativeName::encode(path).constData(), &info) == 0;
}

} // namespace

// Whatever the one-look answer gives must be what the authorizer answers for
// the same path; where it cannot be sure it must give nothing.
TEST(AuthorizedFoldersTest, AnswersOnlyWhatTheAuthorizerAnswers)
{
    TestFolder folder;
    const QString root = canonical(folder.mkdir(QStringLiteral("r")));
    const QString outside = canonical(folder.mkdir(QStringLiteral("outside")));
    folder.write(QStringLiteral("r/In/a.txt"), "a");
    folder.write(QStringLiteral("r/Secret/key"), "k");
    folder.write(QStringLiteral("outside/a.txt"), "o");
    makeLink(root + QStringLiteral("/In/a.txt"), root + QStringLiteral("/In/inside-link"));
    makeLink(outside + QStringLiteral("/a.txt"), root + QStringLiteral("/In/outside-link"));
    makeLink(root + QStringLiteral("/In"), root + QStringLiteral("/Linked"));
    const QString oddName = root + QStringLiteral("/In/") + NativeName::decode(QByteArray("caf\xe9\xff.txt"));
    const int fd = ::open(NativeName::encode(oddName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const DirectoryAuthorizer authorizer({root}, QStringList{root + QStringLiteral("/Secret")});

    struct Row {
        const char* name;
        QString path;
        bool answered;
    };
    const Row rows[] = {
        {"a file", root + QStringLiteral("/In/a.txt"), true},
        {"a missing file in the root itself", root + QStringLiteral("/b.txt"), true},
        {"an excluded area itself", root + QStringLiteral("/Secret"), false},
        {"a missing file", root + QStringLiteral("/In/gone.txt"), true},
        {"a missing file in a missing folder", root + QStringLiteral("/New/Sub/a.txt"), true},
        {"a name that is not UTF-8", oddName, true},
        {"a link to a file inside", root + QStringLiteral("/In/inside-link"), false},
        {"a link to a file outside", root + QStringLiteral("/In/outside-link"), false},
        {"a file in an excluded area", root + QStringLiteral("/Secret/key"), false},
        {"a file reached through a linked folder", root + QStringLiteral("/Linked/a.txt"), false},
        {"a doubled slash", root + QStringLiteral("/In//a.txt"), false},
        {"a parent step", root + QStringLiteral("/In/.."), false},
        {"a file outside every root", outside + QStringLiteral("/a.txt"), false},
        {"the same file again", root + QStringLiteral("/In/a.txt"), true},
    };
    AuthorizedFolders authorized(authorizer);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<AuthorizedFolders::Look> look = authorized.look(row.path);
        EXPECT_EQ(look.has_value(), row.answered);
        if (!look)
            continue;
        EXPECT_EQ(look->canonical, authorizer.authorize(row.path, DirectoryAuthorizer::PathOrigin::program));
        EXPECT_EQ(NativeName::encode(look->canonical), NativeName::encode(row.path));
        EXPECT_EQ(look->exists, lstatExists(row.path));
    }
}

// A folder is looked at through the folder it was when first opened: one
// made later is found once it exists, many folders are looked at as they
// are, and a link that takes a folder's place shows nothing behind it.
TEST(AuthorizedFoldersTest, LooksFollowFoldersAsTheyAreMadeButNeverALinkPutInTheirPlace)
{
    TestFolder folder;
    const QString root = canonical(folder.mkdir(QStringLiteral("r")));
    const QString outside = canonical(folder.mkdir(QStringLiteral("outside")));
    folder.write(QStringLiteral("outside/t.txt"), "o");
    const DirectoryAuthorizer authorizer({root});
    AuthorizedFolders authorized(authorizer);

    const QString later = root + QStringLiteral("/Later/a.txt");
    ASSERT_TRUE(authorized.look(later).has_value());
    EXPECT_FALSE(authorized.look(later)->exists);
    folder.write(QStringLiteral("r/Later/a.txt"), "a");
    ASSERT_TRUE(authorized.look(later).has_value());
    EXPECT_TRUE(authorized.look(later)->exists);

    const int count = 150; // more folders than are held open at once
    for (int index = 0; index < count; ++index)
        folder.write(QStringLiteral("r/F%1/x").arg(index), "x");
    for (int pass = 0; pass < 2; ++pass) {
        for (int index = 0; index < count; ++index) {
            const QString there = root + QStringLiteral("/F%1/x").arg(index);
            const QString missing = root + QStringLiteral("/F%1/y").arg(index);
            ASSERT_TRUE(authorized.look(there).has_value());
            EXPECT_TRUE(authorized.look(there)->exists) << qPrintable(there);
            ASSERT_TRUE(authorized.look(missing).has_value());
            EXPECT_FALSE(authorized.look(missing)->exists);
        }
    }

    folder.write(QStringLiteral("r/Swapped/s.txt"), "s");
    ASSERT_TRUE(authorized.look(root + QStringLiteral("/Swapped/s.txt")).has_value());
    ASSERT_EQ(::rename(NativeName::encode(root + QStringLiteral("/Swapped")).constData(),
                       NativeName::encode(root + QStringLiteral("/Kept")).constData()),
              0);
    makeLink(outside, root + QStringLiteral("/Swapped"));
    const std::optional<AuthorizedFolders::Look> behind = authorized.look(root + QStringLiteral("/Swapped/t.txt"));
    EXPECT_FALSE(behind && behind->exists);
}

// The per-folder answer for protected locations is the one the full
// comparison gives, also for an area that is a single entry or is written
// with doubled or trailing slashes.
TEST(AuthorizedFoldersTest, ProtectedLocationsAreAnsweredAsTheFullComparisonAnswers)
{
    const DirectoryAuthorizer authorizer({QStringLiteral("/home/u")});
    const QStringList areas = {QStringLiteral("/home/u/.Trash"), QStringLiteral("/home/u/Docs/keep.txt"),
                               QStringLiteral("/home//u/Mail/"), QStringLiteral("/srv")};
    const QString paths[] = {
        QStringLiteral("/home/u/.Trash"),         QStringLiteral("/home/u/.Trash/a"),
        QStringLiteral("/home/u/.Trash/b/c"),     QStringLiteral("/home/u/.Trashy"),
        QStringLiteral("/home/u/Docs/keep.txt"),  QStringLiteral("/home/u/Docs/keep.txt/x"),
        QStringLiteral("/home/u/Docs/other.txt"), QStringLiteral("/home/u/Docs/keep.txt2"),
        QStringLiteral("/home/u/Mail"),           QStringLiteral("/home/u/Mail/inbox"),
        QStringLiteral("/srv"),                   QStringLiteral("/srv/x"),
        QStringLiteral("/home/u"),                QStringLiteral("/home/u/"),
        QStringLiteral("/"),                      QStringLiteral("/home/u/Docs/keep.txt"),
        QStringLiteral("srv"),                    QStringLiteral("home/u/Docs/keep.txt"),
        QStringLiteral("/home/u//Docs/keep.txt"), QStringLiteral("/home/u/Mail//"),
        QStringLiteral("/srv/media"),             QStringLiteral("/srv/media/u/disk/a.txt"),
        QStringLiteral("/srv/mediax/a.txt"),      QStringLiteral("/srv//media/u"),
    };
    // A volume folder opened inside a protected area.
    const QStringList opened = {QStringLiteral("/srv/media")};
    AuthorizedFolders authorized(authorizer, areas, opened);
    for (const QString& path : paths)
        EXPECT_EQ(authorized.isProtected(path), FileScanner::isProtected(path, areas, opened)) << qPrintable(path);
    EXPECT_TRUE(authorized.isProtected(QStringLiteral("/srv/mediax/a.txt")));
    EXPECT_FALSE(authorized.isProtected(QStringLiteral("/srv/media/u/disk/a.txt")));
    EXPECT_FALSE(AuthorizedFolders(authorizer).isProtected(QStringLiteral("/home/u/.Trash")));
}

// A home opened inside a protected tree (/var/home/u inside /var) lifts /var
// for itself only; its own protected folders stay protected.
TEST(AuthorizedFoldersTest, AnOpenedHomeKeepsItsOwnProtectedFolders)
{
    const DirectoryAuthorizer authorizer({QStringLiteral("/var/home/u")});
    const QStringList areas = {QStringLiteral("/var"), QStringLiteral("/var/home/u/Library")};
    const QStringList opened = {QStringLiteral("/var/home/u")};
    const struct {
        const char* path;
        bool isProtected;
    } cases[] = {
        {"/var/home/u", false},          {"/var/home/u/Documents/a.txt", false}, {"/var/home/u/Library", true},
        {"/var/home/u/Library/x", true}, {"/var/home", true},                    {"/var/home/ux/a.txt", true},
        {"/var/lib/x", true},            {"/var/home//u/Documents/a.txt", false},
    };
    AuthorizedFolders authorized(authorizer, areas, opened);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(authorized.isProtected(QString::fromUtf8(c.path)), c.isProtected);
        EXPECT_EQ(FileScanner::isProtected(QString::fromUtf8(c.path), areas, opened), c.isProtected);
    }
}
