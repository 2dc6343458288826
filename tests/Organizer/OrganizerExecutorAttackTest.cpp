/*
 * Runs real sorts, undos and trashings on temporary folders while something interferes: names that
 * are not valid UTF-8, folders replaced by links between check and move, a process killed
 * mid-batch. The helpers at the top reach files through system calls with the name's own bytes, so
 * a similar neighbour cannot satisfy an assertion. Interference comes from the executor's
 * setBeforeChange hook, from a second thread or from a signal to a forked child. The crash tests
 * share one driver, in which a new executor over the same journal recovers what the child left.
 */
#include "ExecutorFixture.h"
#include "Support/SharedMemoryFolder.h"

#include "Files/PlannedMove.h"
#include "Files/ScannedFile.h"
#include "Organizer/OrganizerExecutor.h"
#include "Organizer/PendingBatchLog.h"
#include "Platform/NativeName.h"
#include "Platform/SystemTrash.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Writes `bytes` to the file whose name is taken byte for byte.
void writeExact(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(NativeName::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

QByteArray readExact(const QString& path)
{
    const int fd = ::open(NativeName::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    QByteArray out(1 << 20, Qt::Uninitialized);
    const ssize_t got = ::read(fd, out.data(), size_t(out.size()));
    ::close(fd);
    out.truncate(got < 0 ? 0 : got);
    return out;
}

bool existsExact(const QString& path)
{
    // lstat looks at the name itself, so a link counts as existing even when its target is gone.
    struct stat info {};
    return ::lstat(NativeName::encode(path).constData(), &info) == 0;
}

// Every entry below `folder` whose name is one of the mover's temporaries.
QStringList temporariesIn(const QString& folder)
{
    QStringList found;
    // Hidden is needed because the names looked for start with a dot. Links to folders are not
    // entered, since FollowSymlinks is not set.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QStringLiteral(".velmora-")))
            found.append(path);
    }
    return found;
}

ScannedFile scanned(const QString& path)
{
    return ScannedFile(path, 0, FileCategory::other, std::nullopt, std::nullopt, QString(), QString(), false);
}

void swapForLink(const QString& folder, const QString& aside, const QString& target)
{
    // The rename has to come first: symlink fails when the name is still taken. Between the two
    // calls the folder's name does not exist at all.
    ASSERT_EQ(::rename(QFile::encodeName(folder).constData(), QFile::encodeName(aside).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(folder).constData()), 0);
}

} // namespace

TEST(OrganizerExecutorAttackTest, OddNamesAreSortedUndoneAndTrashedByTheirExactBytes)
{
    SharedMemoryFolder shm;
    struct Row {
        const char* name;
        QString file;
        QString decoy; // a neighbour that a lossy or trimmed name would hit instead
        bool acrossFileSystems;
        QString folder = QStringLiteral("Sorted"); // made by the sort, taken away by its undo
    };
    // The byte 0xff cannot occur in UTF-8, so a lossy conversion would turn it into U+FFFD and
    // give exactly the decoy's name. The long names are 251 + 4 = 255 bytes, the limit for one
    // name on common Linux file systems, which leaves no room for a temporary name made by adding
    // to them.
    const Row rows[] = {
        {"not UTF-8", NativeName::decode(QByteArray("photo\xff.jpg")), QStringLiteral(u"photo\xfffd.jpg"), false},
        {"trailing space", QStringLiteral("notes "), QStringLiteral("notes"), false},
        {"trailing line break", QStringLiteral("notes\n"), QStringLiteral("notes"), false},
        {"255 bytes", QString(251, u'n') + QStringLiteral(".txt"), QStringLiteral("n.txt"), false},
        {"255 bytes across file systems", QString(251, u'n') + QStringLiteral(".txt"), QStringLiteral("n.txt"), true},
        {"not UTF-8 across file systems", NativeName::decode(QByteArray("caf\xe9.txt")), QStringLiteral(u"caf\xfffd.txt"), true},
        {"a made folder not UTF-8", QStringLiteral("a.txt"), QStringLiteral("b.txt"), false, NativeName::decode(QByteArray("Sorted\xff"))},
        {"a made folder not UTF-8 across file systems", QStringLiteral("a.txt"), QStringLiteral("b.txt"), true,
         NativeName::decode(QByteArray("Sorted\xfe"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExecutorFixture fixture({shm.path()}, QStringList{QStringLiteral("/never")});
        const QString file = fixture.path(row.file);
        const QString decoy = fixture.path(row.decoy);
        writeExact(file, "mine");
        writeExact(decoy, "decoy");
        const QString made = (row.acrossFileSystems ? shm.path() : fixture.root) + u'/' + row.folder;
        const QString sorted = made + u'/' + row.file;

        const auto applied = fixture.executor.applyMoves({plannedMove(file, sorted)});
        ASSERT_EQ(applied.outcomes, QList<OrganizerItemOutcome>{done(file)});
        EXPECT_EQ(readExact(sorted), QByteArray("mine"));
        // Read back from the file unchanged, as a process that has not seen it would.
        QFile(fixture.executor.journalPath()).setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
        // Equality with the batch returned in memory means the paths' odd bytes survived being
        // written to the journal and parsed again.
        EXPECT_EQ(fixture.executor.lastBatch(), applied.batch);

        EXPECT_EQ(fixture.executor.undo(*applied.batch), QList<OrganizerItemOutcome>{done(file)});
        EXPECT_EQ(readExact(file), QByteArray("mine"));
        EXPECT_FALSE(existsExact(made));

        EXPECT_EQ(fixture.executor.moveFilesToTrash({scanned(file)}), QList<OrganizerItemOutcome>{done(file)});
        EXPECT_FALSE(existsExact(file));
        EXPECT_EQ(readExact(decoy), QByteArray("decoy"));
        EXPECT_EQ(temporariesIn(fixture.root) + temporariesIn(shm.path()), QStringList());
    }
}

TEST(OrganizerExecutorAttackTest, AFolderSwappedForALinkAfterTheChecksLeadsNowhere)
{
    enum class Operation { sortFrom, sortInto, trash, undo };
    struct Row {
        const char* name;
        Operation operation;
        const char* swapped;   // the folder the hook swaps for a link to the outside folder
        const char* landsAt;   // where the user's file is afterwards ("" for the Trash)
    };
    // The expected place follows the folder, not its path. In the second row the hook renames
    // r/Out to r/Out.real and puts a link at r/Out, yet the file must arrive in Out.real, the
    // folder that was checked.
    const Row rows[] = {
        {"the source's folder, while sorting", Operation::sortFrom, "In", "Out/a.txt"},
        {"the destination's folder, while sorting", Operation::sortInto, "Out", "Out.real/a.txt"},
        {"the file's folder, while trashing", Operation::trash, "In", ""},
        {"the original folder, while undoing", Operation::undo, "In", "In.real/a.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExecutorFixture fixture;
        const QString outside = fixture.folder.mkdir(QStringLiteral("outside"));
        // Same name as the user's file, so a link that was followed would find a file to take or
        // overwrite instead of failing harmlessly.
        fixture.folder.write(QStringLiteral("outside/a.txt"), "outside");
        const QString file = fixture.write(QStringLiteral("In/a.txt"), "mine");
        const QString out = fixture.folder.mkdir(QStringLiteral("r/Out"));
        const QString swapped = fixture.path(QString::fromLatin1(row.swapped));
        const auto swap = [&](const QString&, const QString&) { swapForLink(swapped, swapped + QStringLiteral(".real"), outside); };

        if (row.operation == Operation::trash) {
            fixture.executor.setBeforeChange(swap);
            EXPECT_EQ(fixture.executor.moveFilesToTrash({scanned(file)}), QList<OrganizerItemOutcome>{done(file)});
        } else {
            const auto applied = [&] {
                if (row.operation != Operation::undo)
                    fixture.executor.setBeforeChange(swap);
                return fixture.executor.applyMoves({plannedMove(file, out + QStringLiteral("/a.txt"))});
            }();
            if (row.operation == Operation::undo) {
                fixture.executor.setBeforeChange(swap);
                fixture.executor.undo(*applied.batch);
            }
        }
        // The outside folder holds exactly what it held; the user's file went
        // where the folder it was checked in went.
        EXPECT_EQ(tree(outside), QStringList{QStringLiteral("a.txt")});
        EXPECT_EQ(contents(outside + QStringLiteral("/a.txt")), QByteArray("outside"));
        // An empty landsAt has the terminator as its first character, which is false and selects
        // the Trash branch; there the file only has to have left the folder that was set aside.
        if (*row.landsAt)
            EXPECT_EQ(contents(fixture.path(QString::fromLatin1(row.landsAt))), QByteArray("mine"));
        else
            EXPECT_FALSE(exists(fixture.path(QStringLiteral("In.real/a.txt"))));
    }
}

TEST(OrganizerExecutorAttackTest, AFolderFlippingToALinkDuringASortPullsNothingIn)
{
    constexpr int kFiles = 200;
    ExecutorFixture fixture;
    const QString outside = fixture.folder.mkdir(QStringLiteral("outside"));
    const QString in = fixture.folder.mkdir(QStringLiteral("r/In"));
    QList<PlannedMove> moves;
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        fixture.folder.write(QStringLiteral("outside/") + name, "outside");
        moves.append(plannedMove(fixture.write(QStringLiteral("In/") + name, "mine"), fixture.path(QStringLiteral("Out/") + name)));
    }
    // Flips In between the real folder and a link to the outside folder.
    const QByteArray inBytes = QFile::encodeName(in);
    const QByteArray linkBytes = QFile::encodeName(in + QStringLiteral(".link"));
    // RENAME_EXCHANGE needs both names to exist, so the link is made before the thread starts.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), linkBytes.constData()), 0);
    std::atomic<bool> running{true};
    // The exchange is atomic: In is at each moment either the real folder or the link, with no gap
    // in which the name is missing.
    std::jthread flipper([&] {
        while (running)
            ::renameat2(AT_FDCWD, inBytes.constData(), AT_FDCWD, linkBytes.constData(), RENAME_EXCHANGE);
    });

    // Which moves succeed depends on timing, so the outcomes are ignored and only the end state is
    // checked.
    fixture.executor.applyMoves(moves);
    // The thread's loop looks at this flag and not at a stop token, so it has to be cleared before
    // the join, which would otherwise wait forever.
    running = false;
    flipper.join();

    QStringList expected;
    for (int i = 0; i < kFiles; ++i)
        expected.append(QStringLiteral("f%1.txt").arg(i));
    // String order puts f10.txt before f2.txt, unlike the loop that built the list, and the
    // comparison depends on order.
    expected.sort();
    EXPECT_EQ(tree(outside), expected);
    // Every file of the user's is still in the root, moved or not.
    qsizetype mine = 0;
    // The flipping may stop with the real folder named In.link and the link named In, so files are
    // counted by content over the whole root instead of by path.
    for (const QString& entry : tree(fixture.root)) {
        if (entry.endsWith(QStringLiteral(".txt")) && contents(fixture.root + u'/' + entry) == "mine")
            ++mine;
    }
    EXPECT_EQ(mine, kFiles);
}

namespace {

struct CrashCase {
    const char* name;
    bool acrossFileSystems;
    bool killTheUndo = false; // sort here, then undo in the child that is killed
};

// Sorts `files` in a child killed at a random move (or sorts them here and
// undoes them in a child killed at a random move back), then recovers and
// undoes in this process: every file must be back, no temporary left and no
// batch left to undo.
void crashThenUndo(const CrashCase& crash, int files, int kills)
{
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(std::string(crash.name) + ", kill " + std::to_string(kill));
        TestFolder second;
        const QString other = canonical(second.mkdir(QStringLiteral("other")));
        bool mounted = false;
        if (crash.acrossFileSystems) {
            mounted = ::mount("tmpfs", QFile::encodeName(other).constData(), "tmpfs", 0, "size=64m") == 0;
            ASSERT_TRUE(mounted);
        }
        {
            ExecutorFixture fixture({other});
            QList<PlannedMove> moves;
            QByteArray payload(16 * 1024, 'x');
            for (int i = 0; i < files; ++i) {
                // 10000000 + i has eight digits for the counts used here, so the size stays 16384
                // bytes and the head names the file: file 7 starts with 10000007.
                payload.replace(0, 8, QByteArray::number(10000000 + i));
                const QString name = QStringLiteral("f%1.bin").arg(i);
                moves.append(plannedMove(fixture.write(name, payload), other + QStringLiteral("/Sorted/") + name));
            }
            if (crash.killTheUndo) {
                ASSERT_TRUE(fixture.executor.applyMoves(moves).batch);
            }
            const int killAt = int(QRandomGenerator::global()->bounded(files));
            int pipeFds[2];
            ASSERT_EQ(::pipe(pipeFds), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(pipeFds[0]);
                int count = 0;
                // The child reports the chosen move with one byte and carries on; the parent's
                // kill arrives a little later, at a point neither controls.
                fixture.executor.setBeforeChange([&](const QString&, const QString&) {
                    if (count++ == killAt) {
                        const char byte = 1;
                        [[maybe_unused]] const ssize_t sent = ::write(pipeFds[1], &byte, 1);
                    }
                });
                if (crash.killTheUndo)
                    fixture.executor.undo(*fixture.executor.lastBatch());
                else
                    fixture.executor.applyMoves(moves);
                ::_exit(0);
            }
            ::close(pipeFds[1]);
            // The parent has closed its copy of the write end, so the read below returns 0 instead
            // of blocking if the child ends without having written.
            char byte = 0;
            // The kill lands somewhere among the next moves, mid-copy included.
            if (::read(pipeFds[0], &byte, 1) == 1)
                ::kill(child, SIGKILL);
            ::close(pipeFds[0]);
            // The child must be gone before recovery starts, or two processes would change the
            // same files. Its status is not checked, since it may finish before the signal reaches
            // it.
            int status = 0;
            ::waitpid(child, &status, 0);

            OrganizerExecutor recovered(fixture.authorizer, FileScanner(fixture.home()), fixture.executor.journalPath(),
                                        std::make_shared<SystemTrash>(), fixture.log);
            // No batch is a valid result: the child may have died before its first move was made,
            // or have finished the undo. The file checks below apply either way.
            const std::optional<MoveBatch> batch = recovered.lastBatch();
            if (batch)
                recovered.undo(*batch);
            for (int i = 0; i < files; ++i) {
                const QByteArray got = contents(fixture.path(QStringLiteral("f%1.bin").arg(i)));
                // The head shows that the right file came back and the size that no partly copied
                // one took its place.
                ASSERT_EQ(got.left(8), QByteArray::number(10000000 + i)) << i;
                ASSERT_EQ(got.size(), payload.size());
            }
            EXPECT_EQ(temporariesIn(fixture.root) + temporariesIn(other), QStringList());
            EXPECT_FALSE(QFile::exists(PendingBatchLog::pathFor(fixture.executor.journalPath())));
            EXPECT_FALSE(recovered.lastBatch());
        }
        // MNT_DETACH takes the mount out of the tree at once even if something still holds it
        // open, so the folder below it can be removed.
        if (mounted)
            ::umount2(QFile::encodeName(other).constData(), MNT_DETACH);
    }
}

} // namespace

TEST(OrganizerExecutorAttackTest, ASortKilledAtARandomMoveIsRecoveredAndUndoneWhole)
{
    crashThenUndo({"one file system", false}, 100, 2);
    if (!isRoot())
        GTEST_SKIP() << "mounting a second file system needs root";
    crashThenUndo({"across file systems", true}, 60, 2);
}

TEST(OrganizerExecutorAttackTest, AnUndoKilledAtARandomMoveIsSettledAndFinishedByTheNextUndo)
{
    // The third value, killTheUndo, has the parent sort in full, so the child that is killed does
    // nothing but move files back.
    crashThenUndo({"one file system", false, true}, 100, 2);
    if (!isRoot())
        GTEST_SKIP() << "mounting a second file system needs root";
    crashThenUndo({"across file systems", true, true}, 60, 2);
}
