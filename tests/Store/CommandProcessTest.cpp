#include "Store/CommandProcess.h"

#include "Support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <csignal>
#include <sys/types.h>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

// Long enough for a script on a busy machine to reach its sleep (its trap
// set, its lines printed, its children started) before the signal.
constexpr double kTimeout = 1.0;
// Far above time-out plus grace, far below the 30 s the scripts would sleep:
// a call that waited for them to finish would cross it.
constexpr auto kHangLimit = std::chrono::seconds(10);

// Runs `program` with both streams captured and checks that the call came
// back long before the program would have ended by itself.
CommandProcess::Outcome runBounded(const QString& program, double timeout)
{
    const auto started = std::chrono::steady_clock::now();
    CommandProcess::Outcome outcome = CommandProcess::run(program, {}, timeout, CommandProcess::ErrorOutput::capture);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kHangLimit);
    EXPECT_TRUE(outcome.started);
    return outcome;
}

pid_t readPid(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return pid_t(file.readAll().trimmed().toInt());
}

// Running means present in /proc and not a zombie waiting for its parent.
bool isRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

// A process that was sent a signal may take a moment to be gone.
bool endsSoon(pid_t pid)
{
    for (int attempt = 0; attempt < 200 && isRunning(pid); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !isRunning(pid);
}

} // namespace

TEST(CommandProcess, StopsAProgramAtTheTimeOutWithWhatItPrinted)
{
    TestFolder folder;
    struct Case {
        const char* name;
        QByteArray script;
        CommandResult expected;
    };
    const Case cases[] = {
        {"ends on SIGTERM", "echo out; echo err >&2; sleep 30; echo late\n", {SIGTERM, "out\n", "err\n"}},
        {"cleans up in its TERM trap", "trap 'echo cleaned; exit 7' TERM\necho started\nsleep 30 & wait\n",
         {7, "started\ncleaned\n", ""}},
        {"ignores TERM and is killed", "trap '' TERM\necho started\nsleep 30\necho late\n",
         {SIGKILL, "started\n", ""}},
        {"closes its pipes and lives on", "echo before\nexec >&- 2>&-\nsleep 30\n", {SIGTERM, "before\n", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = folder.writeScript(QStringLiteral("script.sh"), c.script);
        const CommandProcess::Outcome outcome = runBounded(script, kTimeout);
        EXPECT_EQ(outcome.result, c.expected);
    }
}

TEST(CommandProcess, DoesNotWaitForAGrandchildThatKeepsThePipeOpen)
{
    TestFolder folder;
    const QString pidFile = folder.file(QStringLiteral("grandchild.pid"));
    const QString script = folder.writeScript(
        QStringLiteral("spawner.sh"), "sleep 30 &\necho $! > '" + QFile::encodeName(pidFile) + "'\necho done\n");

    const CommandProcess::Outcome outcome = runBounded(script, kTimeout);

    // The script itself ended normally; the grandchild went with its group.
    EXPECT_EQ(outcome.result, (CommandResult {0, "done\n", ""}));
    const pid_t grandchild = readPid(pidFile);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(endsSoon(grandchild));
}

TEST(CommandProcess, GivesUpOnAPipeHeldOutsideTheGroup)
{
    TestFolder folder;
    const QString pidFile = folder.file(QStringLiteral("escaped.pid"));
    const QString script = folder.writeScript(
        QStringLiteral("escaper.sh"),
        "setsid sh -c 'echo $$ > \"$1\"; exec sleep 30' sh '" + QFile::encodeName(pidFile) + "' &\necho done\n");

    const CommandProcess::Outcome outcome = runBounded(script, kTimeout);
    EXPECT_EQ(outcome.result, (CommandResult {0, "done\n", ""}));

    // No signal of ours reaches a process that left the group: end it here.
    const pid_t escaped = readPid(pidFile);
    ASSERT_GT(escaped, 0);
    EXPECT_TRUE(isRunning(escaped));
    ::kill(escaped, SIGKILL);
}

TEST(CommandProcess, DiscardedErrorOutputNeverReachesTheCaller)
{
    TestFolder folder;
    const QString script = folder.writeScript(
        QStringLiteral("noisy.sh"), "head -c 1048576 /dev/zero | tr '\\0' e >&2\necho visible\n");
    const CommandProcess::Outcome outcome =
        CommandProcess::run(script, {}, kTimeout * 5, CommandProcess::ErrorOutput::discard);
    EXPECT_EQ(outcome.result, (CommandResult {0, "visible\n", ""}));
}
