#include "System/ProcessMonitor.h"

#include "Support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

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
    const auto stat = ProcessMonitor::parseStat(statLine(42, "evil) (name", 7, 3, 900, 12));
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->pid, 42);
    EXPECT_EQ(stat->comm, QStringLiteral("evil) (name"));
    EXPECT_EQ(stat->ticks, 10u);
    EXPECT_EQ(stat->startTicks, 900u);
    EXPECT_EQ(stat->rssPages, 12);
    EXPECT_FALSE(ProcessMonitor::parseStat("42 (short) S 1 2"));
    EXPECT_FALSE(ProcessMonitor::parseStat("x (a) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 1 1 1"));
}

TEST(ProcessMonitor, CompletesCutNamesFromTheCommandLine)
{
    EXPECT_EQ(ProcessMonitor::displayName("gnome-software-", QByteArray("/usr/bin/gnome-software-service\0--x\0", 36)),
              QStringLiteral("gnome-software-service"));
    EXPECT_EQ(ProcessMonitor::displayName("kworker/u16:2-e", QByteArray()), QStringLiteral("kworker/u16:2-e"));
    EXPECT_EQ(ProcessMonitor::displayName("short", QByteArray("/bin/other\0", 11)), QStringLiteral("short"));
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
    f.write("proc/7/stat", statLine(7, "worker", int(9 * hz), int(2 * hz), int(50 * hz), 3));
    f.write("proc/8/stat", statLine(8, "reused", int(1 * hz), 0, int(100 * hz), 1));
    auto second = monitor.sample(t0 + 2s);
    ASSERT_EQ(second.size(), 2);
    EXPECT_DOUBLE_EQ(second[0].cpu, 50.0);
    EXPECT_EQ(second[1].name, QStringLiteral("reused"));
    EXPECT_DOUBLE_EQ(second[1].cpu, 50.0); // 1 s over its 2 s of life

    // Counters that fell (a wrapped or reset reading) count 0.
    f.write("proc/7/stat", statLine(7, "worker", 0, 0, int(50 * hz), 3));
    QFile::remove(f.file("proc/8/stat"));
    auto third = monitor.sample(t0 + 3s);
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third[0].cpu, 0.0);
}

TEST(ProcessMonitor, ThisProcessIsListed)
{
    ProcessMonitor monitor;
    const auto processes = monitor.sample();
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const ProcessUsage& p) { return p.pid == getpid(); });
    ASSERT_NE(self, processes.end());
    EXPECT_EQ(self->name, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_GT(self->memoryBytes, 0u);
}
