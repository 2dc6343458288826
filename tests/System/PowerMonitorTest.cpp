/*
 * Turns fake /proc and /sys trees into clocks in MHz and power in watts, and checks the numbers
 * PowerMonitor makes of them. The fixture tests pass a test folder as the root, so their results
 * don't depend on the host; the last test reads the real machine. Energy counters give power only
 * as a difference between two readings, so the first sample() call returns nothing and the values
 * come from the next one. Passing the time to sample() makes the divisor exact.
 */
#include "System/PowerMonitor.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Both counters are in microjoules. A second call rewrites the whole tree, which also puts the
// uncore counter back to 1000000.
void writeHybridLaptop(const test::TestFolder& f, qint64 packageEnergy, qint64 dramEnergy)
{
    f.write("sys/devices/cpu_core/cpus", "0-1\n");
    f.write("sys/devices/cpu_atom/cpus", "2-3\n");
    // cpufreq files hold kHz: CPUs 0 and 1 average 2500 MHz, CPUs 2 and 3 average 1100 MHz, and
    // all four 1800 MHz.
    const int khz[] = {3000000, 2000000, 1000000, 1200000};
    for (int cpu = 0; cpu < 4; ++cpu)
        f.write(QStringLiteral("sys/devices/system/cpu/cpu%1/cpufreq/scaling_cur_freq").arg(cpu), QByteArray::number(khz[cpu]) + "\n");
    f.write("sys/class/drm/card0/gt_act_freq_mhz", "450\n");
    f.write("sys/class/drm/card0-eDP-1/status", "connected\n");
    f.write("sys/class/powercap/intel-rapl:0/name", "package-0\n");
    f.write("sys/class/powercap/intel-rapl:0/max_energy_range_uj", "262143328850\n");
    f.write("sys/class/powercap/intel-rapl:0/energy_uj", QByteArray::number(packageEnergy) + "\n");
    f.write("sys/class/powercap/intel-rapl:0:0/name", "core\n");
    f.write("sys/class/powercap/intel-rapl:0:0/energy_uj", "5\n");
    f.write("sys/class/powercap/intel-rapl:0:1/name", "uncore\n");
    f.write("sys/class/powercap/intel-rapl:0:1/max_energy_range_uj", "262143328850\n");
    f.write("sys/class/powercap/intel-rapl:0:1/energy_uj", "1000000\n");
    f.write("sys/class/powercap/intel-rapl:0:2/name", "dram\n");
    f.write("sys/class/powercap/intel-rapl:0:2/max_energy_range_uj", "65712999613\n");
    f.write("sys/class/powercap/intel-rapl:0:2/energy_uj", QByteArray::number(dramEnergy) + "\n");
}

} // namespace

TEST(PowerMonitor, HybridLaptopAcrossARaplWrap)
{
    test::TestFolder laptop;
    writeHybridLaptop(laptop, 262143328850 - 4000000, 1000000);
    PowerMonitor monitor(laptop.path());
    EXPECT_TRUE(monitor.isAvailable());
    const auto start = PowerMonitor::Clock::time_point{} + 100s;
    EXPECT_FALSE(monitor.sample(start)); // primes

    writeHybridLaptop(laptop, 6000000, 3000000); // the package counter wrapped: 10 J in all
    // This must follow the helper, which has just reset the counter. 2000000 µJ over 2 s gives the
    // 1 W expected of the GPU.
    laptop.write("sys/class/powercap/intel-rapl:0:1/energy_uj", "3000000\n");
    const auto second = monitor.sample(start + 2s);
    ASSERT_TRUE(second);
    EXPECT_DOUBLE_EQ(*second->performanceMHz, 2500.0);
    EXPECT_DOUBLE_EQ(*second->efficiencyMHz, 1100.0);
    EXPECT_DOUBLE_EQ(*second->allCoresMHz, 1800.0);
    EXPECT_DOUBLE_EQ(*second->gpuMHz, 450.0);
    EXPECT_DOUBLE_EQ(*second->cpuWatts, 5.0);
    EXPECT_DOUBLE_EQ(*second->gpuWatts, 1.0);
    EXPECT_DOUBLE_EQ(*second->dramWatts, 1.0);
    EXPECT_FALSE(second->aneWatts);

    // Two calls at one instant divide by the smallest step, never by zero.
    laptop.write("sys/class/powercap/intel-rapl:0/energy_uj", "6000001\n");
    const auto same = monitor.sample(start + 2s);
    ASSERT_TRUE(same);
    // One microjoule over a smallest step of 1 ms is 0.001 W.
    EXPECT_DOUBLE_EQ(*same->cpuWatts, 1e-6 / 0.001);
}

TEST(PowerMonitor, EnergyDeltas)
{
    EXPECT_EQ(PowerMonitor::energyDelta(10, 25, 100), 15u);
    // A falling counter is read as one wrap: 100 - 90 + 5 = 15.
    EXPECT_EQ(PowerMonitor::energyDelta(90, 5, 100), 15u);
    EXPECT_EQ(PowerMonitor::energyDelta(90, 5, 0), 0u); // no range known
}

TEST(PowerMonitor, AmdgpuDesktop)
{
    test::TestFolder desktop;
    desktop.write("proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 3400.000\n\nprocessor\t: 1\ncpu MHz\t\t: 3600.000\n");
    desktop.write("sys/class/drm/card1/device/pp_dpm_sclk", "0: 500Mhz \n1: 1850Mhz *\n2: 2500Mhz \n");
    desktop.write("sys/class/hwmon/hwmon3/name", "amdgpu\n");
    // This is in microwatts, so it gives 35 W without a difference between two readings.
    desktop.write("sys/class/hwmon/hwmon3/power1_average", "35000000\n");
    PowerMonitor monitor(desktop.path());
    EXPECT_TRUE(monitor.isAvailable());
    // The first call only primes, though none of these sources needs an earlier reading.
    EXPECT_FALSE(monitor.sample());
    const auto sample = monitor.sample();
    ASSERT_TRUE(sample);
    EXPECT_DOUBLE_EQ(*sample->performanceMHz, 3500.0);
    EXPECT_FALSE(sample->efficiencyMHz);
    EXPECT_DOUBLE_EQ(*sample->allCoresMHz, 3500.0);
    EXPECT_DOUBLE_EQ(*sample->gpuMHz, 1850.0);
    EXPECT_DOUBLE_EQ(*sample->gpuWatts, 35.0);
    EXPECT_FALSE(sample->cpuWatts); // no readable RAPL
}

TEST(PowerMonitor, NothingToRead)
{
    test::TestFolder empty;
    PowerMonitor monitor(empty.path());
    EXPECT_FALSE(monitor.isAvailable());
    EXPECT_FALSE(monitor.sample());
    EXPECT_FALSE(monitor.sample());
}

TEST(PowerMonitor, StarredClockAndCpuinfo)
{
    EXPECT_EQ(PowerMonitor::starredClock("0: 500Mhz\n1: 800Mhz *\n"), 800.0);
    EXPECT_FALSE(PowerMonitor::starredClock("0: 500Mhz\n"));
    const auto mhz = PowerMonitor::cpuinfoMHz("processor : 0\ncpu MHz : 2095.989\nprocessor : 1\ncpu MHz : 0\n");
    // The 0 MHz entry is dropped, so it can't pull an average down.
    EXPECT_EQ(mhz.size(), 1);
    EXPECT_DOUBLE_EQ(mhz.value(0), 2095.989);
}

// Needs a host whose processor clocks can be read.
TEST(PowerMonitor, ThisMachineGivesProcessorClocks)
{
    PowerMonitor monitor;
    EXPECT_TRUE(monitor.isAvailable());
    monitor.sample();
    const auto sample = monitor.sample();
    ASSERT_TRUE(sample);
    EXPECT_GT(sample->allCoresMHz.value_or(0), 0.0);
}
