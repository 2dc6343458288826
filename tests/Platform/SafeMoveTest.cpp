/*
 * Runs the ways SafeMove has of moving a file or folder through the same expectations: what
 * arrives, what stays and what is left behind on failure. The table kMovers pairs each function
 * with the place of its destination, and most tests loop over it with fresh folders for each
 * entry. Failures are read as the errno of a PlatformError through errorOf(). lstatOf() and
 * exists() look at names without following links, so a dangling link counts as something present.
 * Further tests cover a source that changes during the copy and the limits on temporary names.
 */
#include "Platform/PlatformError.h"
#include "Platform/SafeMove.h"
#include "Support/SharedMemoryFolder.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::contents;

namespace {


struct stat lstatOf(const QString& path)
{
    struct stat info {};
    // Mode 0 stands for "not there": a file that exists has its type bits set, so its mode is
    // never 0. Any failure of lstat counts as absence.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

bool exists(const QString& path)
{
    return lstatOf(path).st_mode != 0;
}

void setTimes(const QString& path, time_t seconds)
{
    // Sets access and modification time alike, and on a link itself rather than on its target.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// The errno of the PlatformError that `move` throws, or 0.
int errorOf(const std::function<void()>& move)
{
    // A move that succeeds gives 0, so a test expecting EEXIST fails when something was moved
    // after all. Exceptions of other types pass through.
    try {
        move();
    } catch (const PlatformError& error) {
        return error.code();
    }
    return 0;
}

using MoveFunction = SafeMove::Outcome (*)(const QString&, const QString&);

// acrossFileSystems decides where the tests put the destination: in the SharedMemoryFolder, or in
// the TestFolder beside the source.
struct Mover {
    const char* name;
    MoveFunction move;
    bool acrossFileSystems;
};

// copyThenRemove takes a further optional argument, and a function pointer cannot carry a default,
// hence the lambdas; without captures they convert to MoveFunction. linkThenUnlink has no entry
// for another file system, as hard links cannot reach across one.
const Mover kMovers[] = {
    {"move, same file system", &SafeMove::move, false},
    {"move, other file system", &SafeMove::move, true},
    {"linkThenUnlink", &SafeMove::linkThenUnlink, false},
    {"copyThenRemove, same file system", [](const QString& a, const QString& b) { return SafeMove::copyThenRemove(a, b); }, false},
    {"copyThenRemove, other file system", [](const QString& a, const QString& b) { return SafeMove::copyThenRemove(a, b); }, true},
};

} // namespace

TEST(SafeMoveTest, EveryWayMovesAFileWithItsContentsModeAndTime)
{
    for (const Mover& mover : kMovers) {
        SCOPED_TRACE(mover.name);
        test::TestFolder folder;
        test::SharedMemoryFolder shm;
        const QString source = folder.write(QStringLiteral("a/report.txt"), "quarterly");
        ::chmod(QFile::encodeName(source).constData(), 0640);
        // Set after writing, which would otherwise renew the time. A moment this far back cannot
        // be mistaken for the time of the copy.
        setTimes(source, 1'600'000'000);
        const QString destination = mover.acrossFileSystems ? shm.file(QStringLiteral("moved.txt"))
                                                            : folder.mkdir(QStringLiteral("b")) + QStringLiteral("/moved.txt");

        mover.move(source, destination);

        EXPECT_FALSE(exists(source));
        EXPECT_EQ(contents(destination), QByteArray("quarterly"));
        const struct stat info = lstatOf(destination);
        // The mask leaves the permission bits and drops the file type.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(info.st_mtim.tv_sec, 1'600'000'000);
        // Hidden names are listed too, so a temporary file left beside the result would show.
        EXPECT_EQ(QDir(QFileInfo(destination).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("moved.txt")});
    }
}

TEST(SafeMoveTest, NothingAtTheDestinationIsEverReplaced)
{
    struct Occupant {
        const char* name;
        std::function<void(const QString& path)> make;
    };
    // Each kind trips a different shortcut: a plain rename() replaces an existing file, and
    // replaces an empty folder when a folder is moved onto it, while a check that follows links
    // would take the name of a dangling one to be free.
    const Occupant occupants[] = {
        {"a file", [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("theirs");
         }},
        {"an empty folder", [](const QString& path) { QDir().mkpath(path); }},
        {"a dangling link", [](const QString& path) {
             ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(path).constData()), 0);
         }},
    };
    for (const Mover& mover : kMovers) {
        for (const Occupant& occupant : occupants) {
            for (const bool moveFolder : {false, true}) {
                SCOPED_TRACE(std::string(mover.name) + ", onto " + occupant.name + (moveFolder ? ", folder" : ", file"));
                test::TestFolder folder;
                test::SharedMemoryFolder shm;
                const QString source = moveFolder ? folder.mkdir(QStringLiteral("src/Album"))
                                                  : folder.write(QStringLiteral("src/photo.jpg"), "mine");
                if (moveFolder)
                    folder.write(QStringLiteral("src/Album/one.jpg"), "mine");
                const QString destination = mover.acrossFileSystems ? shm.file(QStringLiteral("taken"))
                                                                    : folder.mkdir(QStringLiteral("dst")) + QStringLiteral("/taken");
                occupant.make(destination);
                // The inode is remembered because a replacement of the same kind and mode would
                // otherwise look unchanged.
                const struct stat before = lstatOf(destination);

                EXPECT_EQ(errorOf([&] { mover.move(source, destination); }), EEXIST);

                EXPECT_TRUE(exists(source));
                const struct stat after = lstatOf(destination);
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_mode, before.st_mode);
                // Just the file has contents to compare; the folder is empty and the link leads
                // nowhere.
                if (S_ISREG(after.st_mode)) {
                    EXPECT_EQ(contents(destination), QByteArray("theirs"));
                }
                // No temporary copy stays behind.
                EXPECT_EQ(QDir(QFileInfo(destination).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                         | QDir::NoDotAndDotDot),
                          QStringList{QStringLiteral("taken")});
            }
        }
    }
}

TEST(SafeMoveTest, FoldersMoveWholeWithTheirEntriesLinksAndTimes)
{
    for (const Mover& mover : kMovers) {
        SCOPED_TRACE(mover.name);
        test::TestFolder folder;
        test::SharedMemoryFolder shm;
        const QString source = folder.mkdir(QStringLiteral("Trip.photoslibrary"));
        folder.write(QStringLiteral("Trip.photoslibrary/day1/beach.jpg"), "sand");
        folder.write(QStringLiteral("Trip.photoslibrary/.hidden"), "h");
        // The target is relative, so after the move it must lead to the copy inside the
        // destination, not back to the source.
        ASSERT_EQ(::symlink("day1/beach.jpg", QFile::encodeName(source + QStringLiteral("/latest")).constData()), 0);
        ::chmod(QFile::encodeName(source + QStringLiteral("/day1")).constData(), 0750);
        // Times come last, the inner folder's before the outer one's: adding an entry to a folder
        // renews its modification time. A mover that copies has to keep to the same order, filling
        // a folder before it sets its time.
        setTimes(source + QStringLiteral("/day1"), 1'500'000'000);
        setTimes(source, 1'400'000'000);
        const QString destination = mover.acrossFileSystems ? shm.file(QStringLiteral("Trip.photoslibrary"))
                                                            : folder.mkdir(QStringLiteral("Moved")) + QStringLiteral("/Trip");

        mover.move(source, destination);

        EXPECT_FALSE(exists(source));
        EXPECT_EQ(contents(destination + QStringLiteral("/day1/beach.jpg")), QByteArray("sand"));
        EXPECT_EQ(contents(destination + QStringLiteral("/.hidden")), QByteArray("h"));
        // symLinkTarget() gives an absolute path, resolved from the folder the link is in. The
        // check after it makes sure that the link was not replaced by a copy of the file it names.
        EXPECT_EQ(QFile::symLinkTarget(destination + QStringLiteral("/latest")),
                  destination + QStringLiteral("/day1/beach.jpg"));
        EXPECT_TRUE(S_ISLNK(lstatOf(destination + QStringLiteral("/latest")).st_mode));
        EXPECT_EQ(lstatOf(destination + QStringLiteral("/day1")).st_mode & 07777, 0750u);
        EXPECT_EQ(lstatOf(destination + QStringLiteral("/day1")).st_mtim.tv_sec, 1'500'000'000);
        EXPECT_EQ(lstatOf(destination).st_mtim.tv_sec, 1'400'000'000);
    }
}

TEST(SafeMoveTest, AFolderThatCannotBeCopiedWholeStaysWhereItWas)
{
    test::TestFolder folder;
    test::SharedMemoryFolder shm;
    const QString source = folder.mkdir(QStringLiteral("Project"));
    folder.write(QStringLiteral("Project/notes.txt"), "keep");
    // A pipe has no contents that could be copied like a file's, so one such entry makes the whole
    // folder impossible to copy.
    ASSERT_EQ(::mkfifo(QFile::encodeName(source + QStringLiteral("/pipe")).constData(), 0600), 0);

    // The destination lies in the shared memory folder to force a copy; within one file system a
    // rename would carry the pipe along.
    EXPECT_EQ(errorOf([&] { SafeMove::move(source, shm.file(QStringLiteral("Project"))); }), EOPNOTSUPP);

    // The ordinary file could have been copied, yet it must still be here: nothing is removed from
    // the source until the whole folder has arrived.
    EXPECT_EQ(contents(source + QStringLiteral("/notes.txt")), QByteArray("keep"));
    EXPECT_TRUE(S_ISFIFO(lstatOf(source + QStringLiteral("/pipe")).st_mode));
    EXPECT_EQ(shm.entries(), QStringList());
}

TEST(SafeMoveTest, AMissingSourceIsReportedAndNothingIsMade)
{
    for (const Mover& mover : kMovers) {
        SCOPED_TRACE(mover.name);
        test::TestFolder folder;
        test::SharedMemoryFolder shm;
        const QString destination = mover.acrossFileSystems ? shm.file(QStringLiteral("x")) : folder.file(QStringLiteral("x"));

        EXPECT_EQ(errorOf([&] { mover.move(folder.file(QStringLiteral("gone")), destination); }), ENOENT);

        EXPECT_FALSE(exists(destination));
        // Looks at the whole folder rather than one name, so a leftover under a temporary name
        // would be found too.
        EXPECT_EQ(shm.entries(), QStringList());
    }
}

TEST(SafeMoveTest, ASourceChangedDuringTheCopyIsKeptBesideItsCopy)
{
    // folder tells whether the source is a folder holding the changed file or that file itself.
    // change runs in the middle of the move.
    struct Attack {
        const char* name;
        bool folder;
        std::function<void(const QString& file)> change;
    };
    // Renaming a new file over the old one gives the name another inode. Writing in place keeps
    // the inode, and since "old" and "new" are both 3 bytes long the size stays the same as well,
    // so comparing those two would miss it.
    const Attack attacks[] = {
        {"saved anew under its name", false, [](const QString& file) {
             const QString fresh = file + QStringLiteral(".new");
             QFile out(fresh);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write("new");
             out.close();
             ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(file).constData()), 0);
         }},
        {"written in place", false, [](const QString& file) {
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
             out.write("new");
         }},
        {"a folder's entry saved anew", true, [](const QString& file) {
             const QString fresh = file + QStringLiteral(".new");
             QFile out(fresh);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write("new");
             out.close();
             ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(file).constData()), 0);
         }},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        test::TestFolder folder;
        test::SharedMemoryFolder shm;
        const QString source = attack.folder ? folder.mkdir(QStringLiteral("Album")) : folder.write(QStringLiteral("doc.txt"), "old");
        // file is the path that gets changed, and copied below is where its earlier contents must
        // arrive; for a single file they are the source and the destination themselves.
        const QString file = attack.folder ? folder.write(QStringLiteral("Album/doc.txt"), "old") : source;
        const QString destination = shm.file(QStringLiteral("moved"));
        const QString copied = attack.folder ? destination + QStringLiteral("/doc.txt") : destination;

        // The callback runs once the contents have been copied but before the source is removed,
        // which is why the copy still reads "old". The move then reports sourceChanged instead of
        // throwing, and both versions are kept.
        EXPECT_EQ(SafeMove::copyThenRemove(source, destination, [&] { attack.change(file); }),
                  SafeMove::Outcome::sourceChanged);

        EXPECT_EQ(contents(file), QByteArray("new"));
        EXPECT_EQ(contents(copied), QByteArray("old"));
        // Nothing of the move is left under a temporary name.
        EXPECT_EQ(shm.entries(), QStringList{QStringLiteral("moved")});
        // The source's side is searched as well, since a move may leave a temporary name there
        // too.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(
                      QStringLiteral(".velmora-")),
                  QStringList());
    }
}

TEST(SafeMoveTest, TemporaryNamesFitTheNameLimitAndKeepTheirTag)
{
    // 255 bytes is the usual Linux limit for one name, so nothing can be put in front of this one
    // without shortening it.
    const QByteArray longest(255, 'n');
    // 125 two-byte letters: 250 bytes, cut inside a letter unless the cut is careful.
    const QByteArray cyrillic = QByteArray::fromPercentEncoding(QByteArray(125, 'x').replace("x", "%D0%B6"));
    for (const QByteArray& name : {QByteArray("short.txt"), longest, cyrillic}) {
        for (const int attempt : {0, 7}) {
            // The bytes to be cut must come from the name's own part, as prefix and tag have to
            // stay whole at the front. A letter cut in half would decode to the replacement
            // character looked for below.
            const QByteArray temporary = SafeMove::temporaryName(SafeMove::copyPrefix, name, attempt);
            EXPECT_LE(temporary.size(), 255);
            EXPECT_TRUE(temporary.startsWith(QByteArray(SafeMove::copyPrefix) + SafeMove::nameTag(name)));
            // Never cut inside a character.
            EXPECT_FALSE(QString::fromUtf8(temporary).contains(QChar::ReplacementCharacter));
        }
    }
}

TEST(SafeMoveTest, NamesOfTheFullLengthMoveAcrossFileSystems)
{
    test::TestFolder folder;
    test::SharedMemoryFolder shm;
    // 251 letters and ".txt" make exactly 255 bytes. The copy needs a shortened temporary name on
    // the way, but the file must arrive under its full one.
    const QString name = QString(251, u'n') + QStringLiteral(".txt");
    const QString source = folder.write(name, "long");

    EXPECT_EQ(SafeMove::move(source, shm.file(name)), SafeMove::Outcome::moved);

    EXPECT_EQ(contents(shm.file(name)), QByteArray("long"));
    EXPECT_FALSE(exists(source));
}
