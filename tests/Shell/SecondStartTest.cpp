#include "Platform/SingleInstance.h"
#include "Shell/SettingsWindowModel.h"
#include "Support/PrivateBus.h"
#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

using namespace velmora;

namespace {

// Generous: the sanitised build starts slowly on a busy machine.
constexpr int kStartMs = 120'000;

// The first line of the lock file: the id of the process that holds it.
qint64 lockHolder(const QString& runtime)
{
    QFile lock(runtime + u'/' + QLatin1String(SingleInstance::lockFileName));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine().trimmed().toLongLong();
}

} // namespace

// Two real processes of the built application: the second start finds the
// first, asks it to bring its window forward (it only ends with 0 once the
// first answered), and ends without opening a window of its own. Once the
// first is gone, even killed, the next start runs itself.
TEST(SecondStart, HandsOverToTheRunningCopyAndEnds)
{
    test::TestFolder folder;
    test::PrivateBus bus(folder.path(), "DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(bus.address().isEmpty());
    // Short, as a socket's path is limited to 107 bytes; private, as $XDG_RUNTIME_DIR is.
    QTemporaryDir runtimeDir(QStringLiteral("/tmp/qf-run-XXXXXX"));
    ASSERT_TRUE(runtimeDir.isValid());
    const QString runtime = runtimeDir.path();
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto start = [&](QProcess& process) {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(QUENFOLD_BINARY), QStringList());
        return process.waitForStarted();
    };

    QProcess first;
    ASSERT_TRUE(start(first));
    ASSERT_TRUE(test::waitFor([&] { return lockHolder(runtime) == first.processId(); }, kStartMs));
    ASSERT_TRUE(test::waitFor([&] { return QFileInfo::exists(runtime + QStringLiteral("/quenfold.socket")); }, kStartMs));

    QProcess second;
    ASSERT_TRUE(start(second));
    ASSERT_TRUE(second.waitForFinished(kStartMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(lockHolder(runtime), first.processId());

    first.kill();
    ASSERT_TRUE(first.waitForFinished(kStartMs));
    QProcess third;
    ASSERT_TRUE(start(third));
    ASSERT_TRUE(test::waitFor([&] { return lockHolder(runtime) == third.processId(); }, kStartMs));
    EXPECT_EQ(third.state(), QProcess::Running);
    third.terminate();
    ASSERT_TRUE(third.waitForFinished(kStartMs));
}

// Restart Now starts the new copy while the old one, its event loop stopped,
// still holds the lock and the socket through a teardown that outlasts a
// start's patience for an answer: the new copy waits for the lock instead of
// handing over, and runs once the old one has ended.
TEST(SecondStart, ACopyStartedByRestartNowWaitsForTheOneItReplaces)
{
    test::TestFolder folder;
    test::PrivateBus bus(folder.path(), "DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(bus.address().isEmpty());
    QTemporaryDir runtimeDir(QStringLiteral("/tmp/qf-run-XXXXXX"));
    ASSERT_TRUE(runtimeDir.isValid());
    const QString runtime = runtimeDir.path();
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A start that handed over would give up on the old copy at once.
    environment.insert(QStringLiteral("QUENFOLD_TEST_HANDOVER_MS"), QStringLiteral("100"));

    // The old copy: it holds the lock and listens, but this thread, like its
    // ended event loop, answers nothing.
    auto old = std::make_unique<SingleInstance>(runtime);
    ASSERT_TRUE(old->claim());
    ASSERT_TRUE(old->holdsLock());

    QProcess next;
    next.setProcessEnvironment(environment);
    next.setProcessChannelMode(QProcess::ForwardedChannels);
    next.start(QStringLiteral(QUENFOLD_BINARY), app::restartArguments({}));
    ASSERT_TRUE(next.waitForStarted());
    // The old copy's slow teardown.
    EXPECT_FALSE(next.waitForFinished(1500)) << "the new copy gave up: exit code " << next.exitCode();
    EXPECT_EQ(lockHolder(runtime), QCoreApplication::applicationPid());
    old.reset();

    ASSERT_TRUE(test::waitFor([&] { return lockHolder(runtime) == next.processId(); }, kStartMs));
    EXPECT_EQ(next.state(), QProcess::Running);
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(kStartMs));
}
