/*
 * Reads stat and cmdline files of fake processes into names, processor shares and memory sizes,
 * and checks what ProcessMonitor reports. parseStat() takes one stat line apart, displayName()
 * completes a cut name, and sample() lists the processes under the root. The monitor remembers
 * earlier readings, so a share is the tick change over the time between two samples; a process
 * without a matching earlier reading gets its lifetime average. The tests therefore rewrite the
 * same folder between samples and pass the times in.
 */
#include "System/ProcessMonitor.h"

#include "Support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// utime, stime and start are in clock ticks, rss is in pages. comm goes in unescaped, so a test
// can put parentheses into it.
QByteArray statLine(int pid, const char* comm, int utime, int stime, int start, int rss)
{
    // pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    // cutime cstime priority nice threads itrealvalue starttime vsize rss …
    return QStringLiteral("%1 (%2) S 1 1 1 0 -1 0 0 0 0 0 %3 %4 0 0 20 0 1 0 %5 1000 %6 0 0\n")
        .arg(pid)
        .arg(QString::fromUtf8(comm))
        .arg(utime)
        .arg(stime)
        .arg(start)
        .arg(rss)
        .toUtf8();
}

} // namespace

TEST(ProcessMonitor, ParsesNamesWithParenthesesAndSpaces)
{
    // The name ends at the last closing parenthesis, not the first. The tick count is utime plus
    // stime, 7 + 3 = 10.
    const auto stat = ProcessMonitor::parseStat(statLine(42, "evil) (name", 7, 3, 900, 12));
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->pid, 42);
    EXPECT_EQ(stat->comm, QStringLiteral("evil) (name"));
    EXPECT_EQ(stat->ticks, 10u);
    EXPECT_EQ(stat->startTicks, 900u);
    EXPECT_EQ(stat->rssPages, 12);
    // Too few fields here, and a pid that is no number below: both give no result rather than a
    // partly filled one.
    EXPECT_FALSE(ProcessMonitor::parseStat("42 (short) S 1 2"));
    EXPECT_FALSE(ProcessMonitor::parseStat("x (a) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 1 1 1"));
}

TEST(ProcessMonitor, CompletesCutNamesFromTheCommandLine)
{
    // The kernel keeps at most 15 bytes of a name, so a name of that length may be cut. The
    // explicit array length keeps the NUL bytes between arguments, at which a plain C string would
    // end.
    EXPECT_EQ(ProcessMonitor::displayName("gnome-software-", QByteArray("/usr/bin/gnome-software-service\0--x\0", 36)),
              QStringLiteral("gnome-software-service"));
    // Also 15 characters, but with no command line to complete it from, it stays as it is.
    EXPECT_EQ(ProcessMonitor::displayName("kworker/u16:2-e", QByteArray()), QStringLiteral("kworker/u16:2-e"));
    // Shorter than 15, so it isn't cut and the command line has no say.
    EXPECT_EQ(ProcessMonitor::displayName("short", QByteArray("/bin/other\0", 11)), QStringLiteral("short"));
    // Long enough to be cut, but the program's name doesn't begin with it and so can't be its full
    // form.
    EXPECT_EQ(ProcessMonitor::displayName("abcdefghijklmno", QByteArray("/x/zzz\0", 7)), QStringLiteral("abcdefghijklmno"));
}

TEST(ProcessMonitor, SharesFromTickChangesAndPidReuse)
{
    const long hz = sysconf(_SC_CLK_TCK);
    const long page = sysconf(_SC_PAGESIZE);
    test::TestFolder f;
    f.write("proc/uptime", "100.00 1.00\n");
    // Started at 50 s with 10 s of processor time: a lifetime average of 20 %.
    f.write("proc/7/stat", statLine(7, "worker", int(8 * hz), int(2 * hz), int(50 * hz), 3));
    f.write("proc/8/stat", statLine(8, "idle", 0, 0, int(99 * hz), 1));
    f.write("proc/9/stat", "garbage\n");
    f.mkdir("proc/10"); // listed, but gone before its stat file is read
    // Folders without a numeric name are not processes. With the garbage line and the missing stat
    // file skipped too, two processes remain.
    f.write("proc/self/stat", statLine(1, "self", 0, 0, 0, 0));
    ProcessMonitor monitor(f.path());
    const auto t0 = ProcessMonitor::Clock::time_point{} + 1000s;
    auto first = monitor.sample(t0);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].pid, 7);
    EXPECT_DOUBLE_EQ(first[0].cpu, 20.0);
    EXPECT_EQ(first[0].memoryBytes, std::uint64_t(3 * page));
    EXPECT_EQ(first[0].startTicks, std::uint64_t(50 * hz));
    EXPECT_EQ(first[1].cpu, 0.0);

    // Two seconds later: process 7 used one more second; pid 8 is a new
    // process with the same number (another start time) and gets its
    // lifetime average instead of a difference against the old one.
    f.write("proc/uptime", "102.00 1.00\n");
    // 11 s of processor time after 10 s, over the 2 s between the samples, is 50 %.
    f.write("proc/7/stat", statLine(7, "worker", int(9 * hz), int(2 * hz), int(50 * hz), 3));
    f.write("proc/8/stat", statLine(8, "reused", int(1 * hz), 0, int(100 * hz), 1));
    auto second = monitor.sample(t0 + 2s);
    ASSERT_EQ(second.size(), 2);
    EXPECT_DOUBLE_EQ(second[0].cpu, 50.0);
    EXPECT_EQ(second[1].name, QStringLiteral("reused"));
    EXPECT_DOUBLE_EQ(second[1].cpu, 50.0); // 1 s over its 2 s of life

    // Counters that fell (a wrapped or reset reading) count 0; process 8
    // has gone.
    f.write("proc/7/stat", statLine(7, "worker", 0, 0, int(50 * hz), 3));
    QDir(f.file("proc/8")).removeRecursively();
    auto third = monitor.sample(t0 + 3s);
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third[0].cpu, 0.0);
}

TEST(ProcessMonitor, NamesFollowTheKernelNameOfEachProcess)
{
    const long hz = sysconf(_SC_CLK_TCK);
    test::TestFolder f;
    f.write("proc/uptime", "100.00 1.00\n");
    f.write("proc/5/stat", statLine(5, "gnome-software-", 0, 0, int(10 * hz), 1));
    f.write("proc/5/cmdline", QByteArray("/usr/bin/gnome-software-service\0--gapplication-service\0", 55));
    ProcessMonitor monitor(f.path());
    const auto t0 = ProcessMonitor::Clock::time_point{} + 1000s;
    // Each step builds on the files the one before it left; an empty stat or cmdline leaves that
    // file alone, so the order matters.
    struct Step {
        const char* name;
        QByteArray stat;
        QByteArray cmdline;
        const char* expected;
    };
    // In the third step the start time is unchanged and cmdline still names the old program, so a
    // name remembered by pid and start time alone would be stale. The last step changes the start
    // time as well, and the name is worked out afresh.
    const Step steps[] = {
        {"a cut name completed from the command line", {}, {}, "gnome-software-service"},
        {"the same process next tick", statLine(5, "gnome-software-", int(hz), 0, int(10 * hz), 1), {},
         "gnome-software-service"},
        {"the process ran another program", statLine(5, "other", int(hz), 0, int(10 * hz), 1), {}, "other"},
        {"a new process under the same pid", statLine(5, "gnome-calculato", 0, 0, int(20 * hz), 1),
         QByteArray("/usr/bin/gnome-calculator\0", 26), "gnome-calculator"},
    };
    int tick = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (!step.stat.isEmpty())
            f.write("proc/5/stat", step.stat);
        if (!step.cmdline.isEmpty())
            f.write("proc/5/cmdline", step.cmdline);
        const auto processes = monitor.sample(t0 + std::chrono::seconds(tick++));
        ASSERT_EQ(processes.size(), 1);
        EXPECT_EQ(processes[0].name, QString::fromUtf8(step.expected));
    }
}

TEST(ProcessMonitor, ParsesCapturedStatLines)
{
    // Lines as this kernel writes them: a kernel thread, a name with a space
    // and a parenthesis, and one cut short.
    struct Row {
        const char* name;
        QByteArray line;
        std::optional<ProcessMonitor::Stat> expected;
    };
    // Ticks are again a sum: 1234 + 567 = 1801. The row with tabs also shows that a resident size
    // of -1 is passed on, not refused.
    const Row rows[] = {
        {"kernel thread",
         "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 3 0 0 20 0 1 0 6 0 0 18446744073709551615 0 0 0 0 0 0 0 "
         "2147483647 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
         ProcessMonitor::Stat{2, QStringLiteral("kthreadd"), 3, 6, 0}},
        {"name with space and parenthesis",
         "4242 (Web Content (x)) R 1 4242 4242 0 -1 4194560 91826 0 12 0 1234 567 0 0 20 0 31 0 98765 "
         "3154120704 81234 18446744073709551615 1 1 0 0 0 0 0 16781312 1208 0 0 0 17 3 0 0 0 0 0\n",
         ProcessMonitor::Stat{4242, QStringLiteral("Web Content (x)"), 1801, 98765, 81234}},
        {"tabs between fields", "7 (a)\tS\t1 1 1 0 -1 0 0 0 0 0 4 5 0 0 20 0 1 0 11 0 -1",
         ProcessMonitor::Stat{7, QStringLiteral("a"), 9, 11, -1}},
        {"cut before the resident size", "7 (a) S 1 1 1 0 -1 0 0 0 0 0 4 5 0 0 20 0 1 0 11 0", std::nullopt},
        {"no closing parenthesis", "7 (a S 1 1 1 0 -1 0 0 0 0 0 4 5 0 0 20 0 1 0 11 0 2", std::nullopt},
        {"no pid", " (a) S 1 1 1 0 -1 0 0 0 0 0 4 5 0 0 20 0 1 0 11 0 2", std::nullopt},
        {"letters in a counter", "7 (a) S 1 1 1 0 -1 0 0 0 0 0 4x 5 0 0 20 0 1 0 11 0 2", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProcessMonitor::parseStat(row.line), row.expected);
    }
}

TEST(ProcessMonitor, ThisProcessIsListed)
{
    ProcessMonitor monitor;
    // One sample is enough, since processes are listed without an earlier reading.
    const auto processes = monitor.sample();
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const ProcessUsage& p) { return p.pid == getpid(); });
    ASSERT_NE(self, processes.end());
    // An executable name longer than 15 bytes can match only when it was completed from the
    // command line.
    EXPECT_EQ(self->name, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_GT(self->memoryBytes, 0u);
}
