#include "Platform/SingleInstance.h"

#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <utility>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// A runtime folder of the test's own: short, as a socket's path is limited to
// 107 bytes, and private, as $XDG_RUNTIME_DIR is.
struct RuntimeFolder {
    QTemporaryDir dir{QStringLiteral("/tmp/qf-run-XXXXXX")};
    RuntimeFolder() { ::chmod(QFile::encodeName(dir.path()).constData(), 0700); }
    QString path() const { return dir.path(); }
};

// What the running copy answers to `line` (empty when it answers nothing).
QByteArray answerTo(const QString& socketPath, const QByteArray& line)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(5000))
        return "<no connection>";
    socket.write(line);
    socket.flush();
    QByteArray answer;
    test::waitFor([&] {
        answer += socket.readAll();
        return socket.state() == QLocalSocket::UnconnectedState;
    });
    return answer;
}

// Writes the lock file with `text`, made `ageSeconds` ago.
void writeLock(const QString& runtime, const QByteArray& text, int ageSeconds)
{
    const QString path = runtime + u'/' + QLatin1String(SingleInstance::lockFileName);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    struct timespec times[2] {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= ageSeconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QByteArray lockText(const QString& runtime)
{
    return test::contents(runtime + u'/' + QLatin1String(SingleInstance::lockFileName));
}

// Whether some process holds the flock of the file at `path`.
bool isFlocked(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

TEST(SingleInstance, ALaterStartHandsOverToTheRunningOne)
{
    const RuntimeFolder folder;
    const QString runtime = folder.path();
    SingleInstance running(runtime);
    ASSERT_TRUE(running.claim());
    EXPECT_TRUE(running.holdsLock());
    EXPECT_TRUE(running.claim());
    int requests = 0;
    QObject::connect(&running, &SingleInstance::activationRequested, [&requests] { ++requests; });

    SingleInstance later(runtime);
    EXPECT_FALSE(later.claim());
    EXPECT_FALSE(later.holdsLock());
    // The running one answers through the event loop of this thread.
    QFuture<bool> handed = QtConcurrent::run([&later] { return later.handOver(30s); });
    ASSERT_TRUE(test::waitFor([&] { return handed.isFinished(); }, 30'000));
    EXPECT_TRUE(handed.result());
    EXPECT_EQ(requests, 1);

    // Anything but the one request is neither obeyed nor answered.
    EXPECT_EQ(answerTo(running.socketPath(), "activate now\n"), QByteArray());
    EXPECT_EQ(answerTo(running.socketPath(), QByteArray(SingleInstance::maxLineBytes + 10, 'a')), QByteArray());
    EXPECT_EQ(answerTo(running.socketPath(), "activate\n"), QByteArray("ok\n"));
    EXPECT_EQ(requests, 2);
}

TEST(SingleInstance, AHolderThatDiedLeavesALockTheNextStartTakes)
{
    const RuntimeFolder folder;
    const QString runtime = folder.path();
    // A process that has ended, and its socket file left behind.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    for (const auto& [name, contents] : {std::pair{"quenfold.lock", QByteArray::number(deadPid) + "\nquenfold\n\n"},
                                         std::pair{"quenfold.socket", QByteArray()}}) {
        QFile file(runtime + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    SingleInstance next(runtime);
    ASSERT_TRUE(next.claim());
    EXPECT_TRUE(next.holdsLock());
    int requests = 0;
    QObject::connect(&next, &SingleInstance::activationRequested, [&requests] { ++requests; });
    EXPECT_EQ(answerTo(next.socketPath(), "activate\n"), QByteArray("ok\n"));
    EXPECT_EQ(requests, 1);
}

TEST(SingleInstance, NoRuntimeFolderRunsWithoutALockAndNoOneToHandOverTo)
{
    test::TestFolder folder;
    SingleInstance alone(folder.file(QStringLiteral("missing")));
    EXPECT_TRUE(alone.claim());
    EXPECT_FALSE(alone.holdsLock());
    EXPECT_FALSE(alone.handOver(0ms));
}

// A lock file that no live process holds is stale whatever it says: a copy
// killed between making and writing it, a garbled one, one written under
// another host name. Only one made a moment ago is left to its maker.
TEST(SingleInstance, ALockThatNoLiveProcessHoldsIsTakenWhateverItSays)
{
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    struct Case {
        const char* name;
        QByteArray text;
        int ageSeconds;
        bool taken;
    };
    const Case cases[] = {
        {"empty", "", 60, true},
        {"garbled", "\x01\xff not a lock\n\n", 60, true},
        {"another host's, naming a live process", self + "\nquenfold\nelsewhere.example\n", 60, true},
        {"empty, made a moment ago", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuntimeFolder folder;
        const QString runtime = folder.path();
        writeLock(runtime, c.text, c.ageSeconds);
        SingleInstance next(runtime);
        EXPECT_EQ(next.claim(), c.taken);
        EXPECT_EQ(next.holdsLock(), c.taken);
        if (c.taken)
            EXPECT_TRUE(lockText(runtime).startsWith(self + '\n'));
        else
            EXPECT_EQ(lockText(runtime), c.text);
        EXPECT_FALSE(QFile::exists(runtime + QStringLiteral("/quenfold.lock.rmlock")));
    }
}

// A live process that holds the lock keeps it, whatever the file says; once
// it ends, a start that waits for the lock takes it.
TEST(SingleInstance, ALockThatALiveProcessHoldsIsRespected)
{
    const RuntimeFolder folder;
    const QString runtime = folder.path();
    const QString lock = runtime + u'/' + QLatin1String(SingleInstance::lockFileName);
    writeLock(runtime, "", 60);
    QProcess holder;
    // The shell locks the file through flock(1) and becomes the holder itself.
    holder.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9<\"$0\" && flock --nonblock 9 && exec sleep 60"), lock});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(test::waitFor([&] { return isFlocked(lock); }));

    SingleInstance later(runtime);
    EXPECT_FALSE(later.claim());
    EXPECT_FALSE(later.claimWhenFree(300ms));
    EXPECT_FALSE(later.holdsLock());
    EXPECT_EQ(lockText(runtime), QByteArray());

    // The holder dies while the start waits (the claim stays on this thread,
    // which owns the instance and its socket).
    const pid_t pid = pid_t(holder.processId());
    std::thread killer([pid] {
        std::this_thread::sleep_for(200ms);
        ::kill(pid, SIGKILL);
    });
    EXPECT_TRUE(later.claimWhenFree(30s));
    killer.join();
    EXPECT_TRUE(holder.waitForFinished());
    EXPECT_TRUE(later.holdsLock());
    EXPECT_TRUE(lockText(runtime).startsWith(QByteArray::number(qint64(::getpid())) + '\n'));
}
