#include "Platform/SingleInstance.h"

#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <sys/stat.h>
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
