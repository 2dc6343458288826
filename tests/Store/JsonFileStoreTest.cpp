/*
 * Exercises JsonFileStore on real files in a temporary folder: what a read returns, what a write
 * leaves on disk, and which errno each failure carries. A missing file reads as nullopt, but every
 * other failure tested here surfaces as a PlatformError, which errorCode turns into a number to
 * compare. The failure tests on stored files also look at the disk afterwards, since a refused
 * write must leave existing contents alone.
 */
#include "Store/JsonFileStore.h"

#include "Platform/PlatformError.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>

using namespace velmora;
using velmora::test::contents;
using velmora::test::TestFolder;

namespace {

// The errno of the PlatformError `action` throws, or 0 when it throws none.
template <typename Action>
int errorCode(Action action)
{
    try {
        action();
    } catch (const PlatformError& error) {
        // -1 marks a PlatformError that carries no errno, so it can match neither an expected code
        // nor the 0 for success.
        return error.isPosix() ? error.code() : -1;
    }
    return 0;
}

} // namespace

TEST(JsonFileStore, WritesWholeFilesIntoANewPrivateFolder)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("data/Velmora/store.json"));

    EXPECT_EQ(JsonFileStore::read(path), std::nullopt);
    // Reading must not create the folder; only the write below does.
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("data"))));

    JsonFileStore::write(path, "[1]");
    EXPECT_EQ(JsonFileStore::read(path), QByteArray("[1]"));
    // The mask covers the group and other bits of QFileDevice::Permissions, which holds one hex
    // digit per class.
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("data/Velmora"))).permissions().toInt() & 0x0077, 0);

    const QByteArray large(200 * 1024, 'x');
    JsonFileStore::write(path, large);
    EXPECT_EQ(JsonFileStore::read(path), large);
    // Hidden files are listed too, so a temporary file left behind by either write would show up
    // here.
    EXPECT_EQ(QDir(folder.file(QStringLiteral("data/Velmora"))).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("store.json")});
    // An empty file gives empty bytes, which stays distinct from the nullopt of a missing one.
    EXPECT_EQ(JsonFileStore::read(folder.write(QStringLiteral("empty.json"))), QByteArray());
}

TEST(JsonFileStore, FailuresAreTheSystemsErrors)
{
    TestFolder folder;
    const QString blocker = folder.write(QStringLiteral("blocker"), "a file, not a folder");
    EXPECT_EQ(errorCode([&] { JsonFileStore::write(blocker + QStringLiteral("/store.json"), "[]"); }), ENOTDIR);
    EXPECT_EQ(errorCode([&] { JsonFileStore::read(folder.mkdir(QStringLiteral("folder.json"))); }), EISDIR);
}

TEST(JsonFileStore, UnreadableAndUnwritableFilesStayAsTheyWere)
{
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("locked/store.json"), "[1]");
    velmora::test::openForOthers(folder.file(QStringLiteral("locked")));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Root passes permission checks, so the calls have to run without privileges to meet EACCES.
    // The status tells which call behaved otherwise: 1 for the read, 2 for the write.
    const int status = velmora::test::runAsUnprivileged([&path] {
        if (errorCode([&] { JsonFileStore::read(path); }) != EACCES)
            return 1;
        return errorCode([&] { JsonFileStore::write(path, "[2]"); }) == EACCES ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(contents(path), QByteArray("[1]"));
}

TEST(JsonFileStore, StoredFilesAreNeverWrittenThroughALinkNorIntoAnotherKind)
{
    struct Row {
        const char* name;
        std::function<void(const TestFolder&, const QString& path, const QString& target)> plant;
        int code;
    };
    const Row rows[] = {
        {"a link to a file", [](const TestFolder&, const QString& path, const QString& target) { velmora::test::makeLink(target, path); }, ELOOP},
        {"a dangling link",
         [](const TestFolder& folder, const QString& path, const QString&) { velmora::test::makeLink(folder.file(QStringLiteral("nowhere")), path); },
         ELOOP},
        {"a FIFO",
         [](const TestFolder&, const QString& path, const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         EINVAL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestFolder folder;
        const QString target = folder.write(QStringLiteral("elsewhere.json"), "[\"theirs\"]");
        const QString path = folder.file(QStringLiteral("data/store.json"));
        QDir().mkpath(folder.file(QStringLiteral("data")));
        // An ASSERT inside plant leaves only the lambda, so the row goes on if mkfifo fails; the
        // write below would then not report EINVAL and the row still fails.
        row.plant(folder, path, target);
        EXPECT_EQ(errorCode([&] { JsonFileStore::write(path, "[\"ours\"]"); }), row.code);
        EXPECT_EQ(contents(target), QByteArray("[\"theirs\"]"));
        // Matters for the dangling link: following it would have created this file.
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("nowhere"))));
    }
}
