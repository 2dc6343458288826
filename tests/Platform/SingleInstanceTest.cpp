#include "Platform/SingleInstance.h"

#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// The user's runtime folder of the test.
QString runtimeFolder(const test::TestFolder& folder)
{
    const QString path = folder.mkdir(QStringLiteral("runtime"));
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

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

} // namespace

TEST(SingleInstance, ALaterStartHandsOverToTheRunningOne)
{
    test::TestFolder folder;
    const QString runtime = runtimeFolder(folder);
    SingleInstance running(runtime);
    ASSERT_TRUE(running.claim());
    EXPECT_TRUE(running.holdsLock());
    EXPECT_TRUE(running.claim());
    QSignalSpy requests(&running, &SingleInstance::activationRequested);

    SingleInstance later(runtime);
    EXPECT_FALSE(later.claim());
    EXPECT_FALSE(later.holdsLock());
    // The running one answers through the event loop of this thread.
    QFuture<bool> handed = QtConcurrent::run([&later] { return later.handOver(30s); });
    ASSERT_TRUE(test::waitFor([&] { return handed.isFinished(); }, 30'000));
    EXPECT_TRUE(handed.result());
    EXPECT_EQ(requests.count(), 1);

    // Anything but the one request is neither obeyed nor answered.
    EXPECT_EQ(answerTo(running.socketPath(), "activate now\n"), QByteArray());
    EXPECT_EQ(answerTo(running.socketPath(), QByteArray(SingleInstance::maxLineBytes + 10, 'a')), QByteArray());
    EXPECT_EQ(answerTo(running.socketPath(), "activate\n"), QByteArray("ok\n"));
    EXPECT_EQ(requests.count(), 2);
}

TEST(SingleInstance, AHolderThatDiedLeavesALockTheNextStartTakes)
{
    test::TestFolder folder;
    const QString runtime = runtimeFolder(folder);
    // A process that has ended, and its socket file left behind.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    folder.write(QStringLiteral("runtime/quenfold.lock"), QByteArray::number(deadPid) + "\nquenfold\n\n");
    folder.write(QStringLiteral("runtime/quenfold.socket"), "");

    SingleInstance next(runtime);
    ASSERT_TRUE(next.claim());
    EXPECT_TRUE(next.holdsLock());
    QSignalSpy requests(&next, &SingleInstance::activationRequested);
    EXPECT_EQ(answerTo(next.socketPath(), "activate\n"), QByteArray("ok\n"));
    EXPECT_EQ(requests.count(), 1);
}

TEST(SingleInstance, NoRuntimeFolderRunsWithoutALockAndNoOneToHandOverTo)
{
    test::TestFolder folder;
    SingleInstance alone(folder.file(QStringLiteral("missing")));
    EXPECT_TRUE(alone.claim());
    EXPECT_FALSE(alone.holdsLock());
    EXPECT_FALSE(alone.handOver(0ms));
}
