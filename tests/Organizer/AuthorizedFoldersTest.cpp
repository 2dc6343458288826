#include "ExecutorFixture.h"

#include "Organizer/AuthorizedFolders.h"
#include "Platform/NativeName.h"
#include "Store/DirectoryAuthorizer.h"

#include <gtest/gtest.h>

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
