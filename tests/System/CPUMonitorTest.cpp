/*
 * Checks processor usage figures and machine facts, first on hand-made counters and fixture trees,
 * then on the running machine. Usage comes from the difference between two tables of tick
 * counters, so the calculation and the text parser are tested alone before the monitor, which
 * keeps its last reading between calls. The fact readers take a root folder that stands in for the
 * real one; without it they read the live system.
 */
#include "System/CPUMonitor.h"
#include "System/SystemInfo.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;

// The deltas are 100 user, 50 system, 100 idle and 0 nice, 250 in all. Busy time is 150 of 250, or
// 0.6, split into 0.4 user and 0.2 system.
TEST(CPUMonitor, UsageOfTwoTables)
{
    // Rows are user, system, idle, nice.
    const CPUMonitor::Usage u = CPUMonitor::usage({{100, 50, 800, 50}}, {{200, 100, 900, 50}});
    ASSERT_EQ(u.perCore.size(), 1);
    EXPECT_DOUBLE_EQ(u.perCore[0], 0.6);
    EXPECT_DOUBLE_EQ(u.total, 0.6);
    EXPECT_DOUBLE_EQ(u.user, 0.4);
    EXPECT_DOUBLE_EQ(u.system, 0.2);
}

TEST(CPUMonitor, WrappingAndFallingCounters)
{
    // Deltas are taken modulo 2^32. From 4294967290 to 5 is a step of 11 and counts as a wrap,
    // while a step of 2^31 or more counts as a fall and adds nothing.
    struct Case {
        const char* name;
        std::uint32_t before, after;
        double perCore; // user delta over (user delta + 10 idle)
    };
    const Case cases[] = {
        {"wrapped past the maximum", 4294967290u, 5u, 11.0 / 21.0},
        {"fell by a little (iowait)", 500u, 400u, 0.0},
        {"fell by half the range", 1u << 31, 0u, 0.0},
        {"unmoved", 7u, 7u, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto u = CPUMonitor::usage({{c.before, 0, 100, 0}}, {{c.after, 0, 110, 0}});
        EXPECT_DOUBLE_EQ(u.perCore[0], c.perCore);
    }
    // No ticks passed, so the divisor is zero and the result must be 0, not NaN.
    const auto still = CPUMonitor::usage({{1, 2, 3, 4}}, {{1, 2, 3, 4}});
    EXPECT_EQ(still.perCore, QList<double>{0.0});
    EXPECT_EQ(still.total, 0.0);
}

TEST(CPUMonitor, ParsesStatWithGuestInsideUser)
{
    // The columns are user, nice, system, idle, iowait, irq, softirq, steal, guest, guest_nice.
    // The summary line and cpufoo give no row. 4294967301 is 2^32 + 5, which leaves 5.
    const QByteArray stat = "cpu  10 1 2 30 4 5 6 7 100 0\n"
                            "cpu0 10 1 2 30 4 5 6 7 100 0\n"
                            "cpu1 4294967301 0 0 0 0 0 0 0\n"
                            "intr 1 2 3\n"
                            "cpufoo 1 2 3 4\n";
    const auto rows = CPUMonitor::parseStat(stat);
    ASSERT_EQ(rows.size(), 2);
    // user; system+irq+softirq+steal; idle+iowait; nice. Guest is left out.
    EXPECT_EQ(rows[0], (CPUMonitor::TickRow{10, 2 + 5 + 6 + 7, 30 + 4, 1}));
    EXPECT_EQ(rows[1][0], 5u); // low 32 bits
}

TEST(CPUMonitor, SamplesTwoReadingsOfAFixtureTree)
{
    test::TestFolder folder;
    folder.write("proc/loadavg", "0.50 0.25 0.10 1/100 42\n");
    folder.write("proc/stat", "cpu 0 0 0 0\ncpu0 100 0 50 800 0 0 0 0\ncpu1 0 0 0 100 0 0 0 0\n"); // user nice system idle …
    CPUMonitor monitor(folder.path());
    const auto first = monitor.sample();
    ASSERT_TRUE(first);
    // The first reading has no predecessor, so usage is zero, while the load is already valid.
    EXPECT_EQ(first->perCore, (QList<double>{0, 0}));
    EXPECT_EQ(first->total, 0);
    EXPECT_EQ(first->load, (LoadAverage{0.5, 0.25, 0.1}));

    // cpu0 gains 100 busy and 100 idle ticks, cpu1 gains 100 idle. The total is 100 of 300, summed
    // from the cores, as this text has no summary line.
    folder.write("proc/stat", "cpu0 150 0 100 900 0 0 0 0\ncpu1 0 0 0 200 0 0 0 0\n");
    const auto second = monitor.sample();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->perCore, (QList<double>{0.5, 0.0}));
    EXPECT_DOUBLE_EQ(second->total, 100.0 / 300.0);

    // A changed core count primes again.
    folder.write("proc/stat", "cpu0 150 0 100 900 0 0 0 0\n");
    EXPECT_EQ(monitor.sample()->perCore, QList<double>{0.0});

    // Without a core row there is no sample at all.
    folder.write("proc/stat", "intr 1\n");
    EXPECT_FALSE(monitor.sample());
}

TEST(CPUMonitor, EqualityIgnoresLoadAndSplit)
{
    CPUSample a{0.5, 0.3, 0.2, {0.5}, {1, 2, 3}};
    CPUSample b{0.5, 0.1, 0.4, {0.5}, {9, 9, 9}};
    EXPECT_EQ(a, b);
    b.perCore = {0.4};
    EXPECT_NE(a, b);
}

TEST(CPUMonitor, RealMachineGivesOneRowPerProcessor)
{
    // The first call primes the monitor; the second has a real interval to measure.
    CPUMonitor monitor;
    ASSERT_TRUE(monitor.sample());
    const auto second = monitor.sample();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->perCore.size(), sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_GE(second->total, 0.0);
    EXPECT_LE(second->total, 1.0);
}

TEST(SystemInfo, FactsOfAHybridLaptopAndAPlainMachine)
{
    test::TestFolder laptop;
    laptop.write("proc/cpuinfo", "processor\t: 0\nmodel name\t: 13th Gen Intel(R) Core(TM) i7-1360P\n");
    laptop.write("sys/class/dmi/id/product_name", "XPS 13 9340\n");
    laptop.write("sys/devices/cpu_core/cpus", "0-7\n");
    laptop.write("sys/devices/cpu_atom/cpus", "8-15\n");
    laptop.write("proc/meminfo", "MemTotal:       16000000 kB\n");
    laptop.write("proc/uptime", "3600.25 100.00\n");
    EXPECT_EQ(SystemInfo::chip(laptop.path()), QStringLiteral("13th Gen Intel(R) Core(TM) i7-1360P"));
    EXPECT_EQ(SystemInfo::model(laptop.path()), QStringLiteral("XPS 13 9340"));
    const auto layout = SystemInfo::coreLayout(laptop.path());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->performance, 8);
    EXPECT_EQ(layout->efficiency, 8);
    // CPUs 7 and 8 sit on either side of the boundary between the two lists.
    EXPECT_EQ(layout->kinds.value(7), CoreKind::performance);
    EXPECT_EQ(layout->kinds.value(8), CoreKind::efficiency);
    EXPECT_EQ(SystemInfo::memoryBytes(laptop.path()), 16000000ull * 1024);
    EXPECT_DOUBLE_EQ(SystemInfo::uptime(laptop.path()), 3600.25);

    test::TestFolder empty;
    EXPECT_EQ(SystemInfo::chip(empty.path()), QStringLiteral("Unknown"));
    EXPECT_EQ(SystemInfo::model(empty.path()), QString());
    EXPECT_FALSE(SystemInfo::coreLayout(empty.path()));
    EXPECT_EQ(SystemInfo::memoryBytes(empty.path()), 0u);
    EXPECT_EQ(SystemInfo::uptime(empty.path()), 0.0);
}

TEST(SystemInfo, CpuLists)
{
    // Ranges include both ends; reversed or non-numeric input gives an empty list.
    EXPECT_EQ(SystemInfo::parseCpuList("0-3,8,10-11"), (QList<int>{0, 1, 2, 3, 8, 10, 11}));
    EXPECT_EQ(SystemInfo::parseCpuList(""), QList<int>{});
    EXPECT_EQ(SystemInfo::parseCpuList("3-1"), QList<int>{});
    EXPECT_EQ(SystemInfo::parseCpuList("a"), QList<int>{});
}

TEST(SystemInfo, ThisMachine)
{
    EXPECT_FALSE(SystemInfo::chip().isEmpty());
    EXPECT_GT(SystemInfo::memoryBytes(), 0u);
    EXPECT_GT(SystemInfo::uptime(), 0.0);
}
