/*
 * Checks where the data folder lies, how it is created, and which temporary files are cleared from
 * it. The clearing test needs writes in different states, so it forks children that stop in the
 * middle of an AtomicFile write: one is killed before the clearing, one is still alive during it,
 * and a further write is open in the test process. Comparing the temporary names before and after
 * shows whose files were removed.
 */
#include "Store/DataFolder.h"
#include "Platform/AtomicFile.h"
#include "Platform/UserDefaults.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;

namespace {

// Gives the permission bits with setuid, setgid and sticky but without the file type, or 0 when
// the path cannot be examined.
unsigned modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

QStringList temporariesIn(const QString& folder)
{
    QStringList names;
    // Temporary names start with a dot, so QDir lists them only with the Hidden flag. Sorting by
    // name lets the test address results by index.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (AtomicFile::isTemporaryName(QFile::encodeName(name)))
            names.append(name);
    }
    return names;
}

// A child process that starts writing `path` and stops half-way, as a write
// killed in its middle leaves it; answers its id once its temporary file
// holds a first part, or -1.
pid_t startWriter(const QString& path)
{
    // The child sends one byte through this pipe when its first part is written, so the parent
    // need not guess with a sleep.
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        AtomicFile::Writer writer(path);
        writer.write(QByteArray(64 * 1024, 'x'));
        const char done = 1;
        if (::write(ready[1], &done, 1) != 1)
            ::_exit(1);
        // The child must never leave this loop: it would run on as a second copy of the test, and
        // its writer would be destroyed in the normal way instead of being cut off.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    // The parent has closed its own writing end, so if the child dies early the read returns 0
    // instead of waiting forever.
    const bool started = child > 0 && ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    if (!started && child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return started ? child : -1;
}

// SIGKILL gives the child no chance to tidy up, and waiting for it makes sure it is gone before
// the test looks at its files.
void stop(pid_t child)
{
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace

TEST(DataFolder, AtStartWhatKilledWritesLeftGoesAndWritesStillRunningKeepTheirFiles)
{
    test::TestFolder folder;
    const QString data = DataFolder::path();
    const QString settings = DataFolder::folderOf(UserDefaults::defaultPath());
    ASSERT_TRUE(DataFolder::ensure(data));
    ASSERT_TRUE(DataFolder::ensure(settings));
    const QString journal = data + QStringLiteral("/organizer-journal.json");
    folder.write(QStringLiteral("home/.local/share/Velmora/organizer-journal.json"), "[\n]\n");

    // A rewrite of the journal killed in its middle, and a settings write
    // left as a kill leaves it.
    const pid_t killed = startWriter(journal);
    ASSERT_GT(killed, 0);
    stop(killed);
    folder.write(QStringLiteral("home/.config/Velmora/.Quenfold.json.Ab12Cd"), "{\"half");
    // Writes running now: one in this process, one in another.
    AtomicFile::Writer live(data + QStringLiteral("/savings.json"));
    live.write("[]");
    const pid_t other = startWriter(data + QStringLiteral("/health-history.json"));
    ASSERT_GT(other, 0);
    // Names that only look alike.
    const QStringList alike = {QStringLiteral(".hidden"), QStringLiteral(".x.abc12"), QStringLiteral(".notes.abcdefg"),
                               QStringLiteral("organizer-journal.damaged-20250101T000000Z.json")};
    // Against the six characters that end .Quenfold.json.Ab12Cd, two of these names end in five
    // and seven.
    for (const QString& name : alike)
        folder.write(QStringLiteral("home/.local/share/Velmora/") + name, "mine");

    const QStringList before = temporariesIn(data);
    // The killed journal write, the live savings write and the other process's history write.
    ASSERT_EQ(before.size(), 3) << before.join(u' ').toStdString();
    // One from the data folder and one from the settings folder: a single call covers both.
    EXPECT_EQ(DataFolder::removeAbandonedTemporaries(), 2);

    const QStringList after = temporariesIn(data);
    ASSERT_EQ(after.size(), 2) << after.join(u' ').toStdString();
    EXPECT_TRUE(after[0].startsWith(QStringLiteral(".health-history.json.")));
    EXPECT_TRUE(after[1].startsWith(QStringLiteral(".savings.json.")));
    EXPECT_EQ(temporariesIn(settings), QStringList());
    for (const QString& name : alike)
        EXPECT_EQ(test::contents(data + u'/' + name), QByteArray("mine")) << name.toStdString();
    EXPECT_EQ(test::contents(journal), QByteArray("[\n]\n"));
    // The commit can succeed only if its temporary file was still there after the clearing.
    live.commit();
    EXPECT_EQ(test::contents(data + QStringLiteral("/savings.json")), QByteArray("[]"));
    stop(other);
    // Once the other writer is gone, its file goes too.
    EXPECT_EQ(DataFolder::removeAbandonedTemporaries(), 1);
    EXPECT_EQ(temporariesIn(data), QStringList());
}

TEST(DataFolder, LocationCreatesNothing)
{
    test::TestFolder folder;
    const QString first = DataFolder::defaultDatabasePath();
    EXPECT_EQ(first, DataFolder::defaultDatabasePath());
    EXPECT_EQ(first, folder.home() + QStringLiteral("/.local/share/Velmora/assistant.sqlite"));
    EXPECT_EQ(DataFolder::path(), folder.home() + QStringLiteral("/.local/share/Velmora"));
    EXPECT_EQ(DataFolder::folderOf(first), DataFolder::path());
    // Not even the topmost missing folder may appear from asking for paths.
    EXPECT_FALSE(QFileInfo::exists(folder.home() + QStringLiteral("/.local")));
}

TEST(DataFolder, EnsureCreatesAPrivateFolder)
{
    test::TestFolder folder;
    const QString path = DataFolder::path();
    ASSERT_TRUE(DataFolder::ensure(path));
    EXPECT_EQ(modeOf(path), 0700u);
    // Parent folders made on the way get the same private mode as the folder itself.
    EXPECT_EQ(modeOf(folder.home() + QStringLiteral("/.local/share")), 0700u);

    // An existing folder is used as it is.
    const QString shared = folder.mkdir(QStringLiteral("shared"));
    ::chmod(QFile::encodeName(shared).constData(), 0755);
    EXPECT_TRUE(DataFolder::ensure(shared));
    // The wider mode of a folder that was already there is not tightened to 0700.
    EXPECT_EQ(modeOf(shared), 0755u);

    const QString file = folder.write(QStringLiteral("file"), "x");
    // No folder can be made below a regular file, and ensure reports that by returning false.
    EXPECT_FALSE(DataFolder::ensure(file + QStringLiteral("/Velmora")));
}
