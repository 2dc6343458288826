/*
 * Checks the battery readings against fake power supply trees. Each test writes small sysfs-like
 * files below a temporary folder and passes that folder to BatteryMonitor as the root, so the
 * figures don't depend on the hardware; a single call without a root reads the real machine. The
 * files hold millionths of a unit (µWh, µW, µAh, µA, µV), and the expected values follow from them
 * by simple arithmetic.
 */
#include "System/BatteryMonitor.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A laptop: BAT0 with energy figures, the mains adapter AC and a mouse's
// battery of scope Device listed first.
void writeLaptop(const test::TestFolder& f, const char* status, bool acOnline)
{
    f.write("sys/class/power_supply/hidpp_battery_0/type", "Battery\n");
    f.write("sys/class/power_supply/hidpp_battery_0/scope", "Device\n");
    f.write("sys/class/power_supply/hidpp_battery_0/capacity", "90\n");
    f.write("sys/class/power_supply/AC/type", "Mains\n");
    f.write("sys/class/power_supply/AC/online", acOnline ? "1\n" : "0\n");
    f.write("sys/class/power_supply/BAT0/type", "Battery\n");
    f.write("sys/class/power_supply/BAT0/status", QByteArray(status) + "\n");
    f.write("sys/class/power_supply/BAT0/capacity", "45\n");
    f.write("sys/class/power_supply/BAT0/energy_now", "20000000\n");
    f.write("sys/class/power_supply/BAT0/energy_full", "45000000\n");
    f.write("sys/class/power_supply/BAT0/energy_full_design", "50000000\n");
    f.write("sys/class/power_supply/BAT0/power_now", "10000000\n");
    f.write("sys/class/power_supply/BAT0/cycle_count", "321\n");
    f.write("sys/class/power_supply/BAT0/temp", "305\n");
}

} // namespace

TEST(BatteryMonitor, DischargingLaptop)
{
    test::TestFolder f;
    writeLaptop(f, "Discharging", false);
    // The assertion after this must stop the test on an empty result, since the later lines
    // dereference it.
    const auto status = BatteryMonitor::read(f.path());
    ASSERT_TRUE(status);
    // Comes from the capacity file: energy_now over energy_full would be 20/45, about 44. A 90
    // here would mean that the mouse's battery was taken.
    EXPECT_EQ(status->percent, 45);
    EXPECT_FALSE(status->isCharging);
    EXPECT_FALSE(status->onAC);
    EXPECT_EQ(status->minutesToEmpty, 120); // 20 Wh at 10 W
    EXPECT_FALSE(status->minutesToFull);
    // Power leaving the battery is negative, although power_now itself holds a positive 10000000.
    EXPECT_EQ(status->watts, -10.0);
    // The temp file counts tenths of a degree: 305 is 30.5.
    EXPECT_EQ(status->temperature, 30.5);
    // Full energy over design energy: 45000000 / 50000000.
    EXPECT_EQ(status->healthPercent, 90);
    EXPECT_EQ(status->cycles, 321);
    EXPECT_FALSE(status->adapterWatts);
}

// This battery has no capacity, energy or power files, so everything has to be derived from
// charge, current and voltage. The adapter is of type USB and still counts as AC.
TEST(BatteryMonitor, ChargingFromChargeAndCurrent)
{
    test::TestFolder f;
    f.write("sys/class/power_supply/ucsi-source-psy-USBC000:001/type", "USB\n");
    f.write("sys/class/power_supply/ucsi-source-psy-USBC000:001/online", "1\n");
    f.write("sys/class/power_supply/BAT1/type", "Battery\n");
    f.write("sys/class/power_supply/BAT1/status", "Charging\n");
    f.write("sys/class/power_supply/BAT1/charge_now", "3000000\n");
    f.write("sys/class/power_supply/BAT1/charge_full", "4000000\n");
    f.write("sys/class/power_supply/BAT1/charge_full_design", "3500000\n");
    f.write("sys/class/power_supply/BAT1/current_now", "-2000000\n");
    f.write("sys/class/power_supply/BAT1/voltage_now", "12000000\n");
    const auto status = BatteryMonitor::read(f.path());
    ASSERT_TRUE(status);
    // 3000000 / 4000000 of the full charge.
    EXPECT_EQ(status->percent, 75);
    EXPECT_TRUE(status->isCharging);
    EXPECT_TRUE(status->onAC);
    EXPECT_EQ(status->minutesToFull, 30); // 1 Ah at 2 A
    EXPECT_FALSE(status->minutesToEmpty);
    // 2 A at 12 V. The current is negative in the file, yet the result is positive because the
    // status says charging.
    EXPECT_EQ(status->watts, 24.0);
    // 4000000 / 3500000 would be about 114 percent.
    EXPECT_EQ(status->healthPercent, 100); // capped
    EXPECT_FALSE(status->cycles);
    EXPECT_FALSE(status->temperature);
}

TEST(BatteryMonitor, KernelTimesAndNotCharging)
{
    test::TestFolder f;
    writeLaptop(f, "Not charging", true);
    f.write("sys/class/power_supply/BAT0/time_to_empty_now", "0\n");
    f.write("sys/class/power_supply/BAT0/time_to_full_now", "5400\n");
    const auto status = BatteryMonitor::read(f.path());
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->onAC);
    EXPECT_FALSE(status->isCharging);
    // A time of 0 in the kernel's file counts as no estimate, not as an empty battery.
    EXPECT_FALSE(status->minutesToEmpty);
    // 5400 seconds from the kernel's file. The energy figures would give 150 minutes instead: 25
    // Wh missing at 10 W.
    EXPECT_EQ(status->minutesToFull, 90);
    EXPECT_EQ(status->watts, 10.0);
}

// A battery of scope Device powers a peripheral, so alone it must give neither a status nor a
// health value.
TEST(BatteryMonitor, OnlyADeviceBatteryOrNothing)
{
    test::TestFolder f;
    f.write("sys/class/power_supply/hidpp_battery_0/type", "Battery\n");
    f.write("sys/class/power_supply/hidpp_battery_0/scope", "Device\n");
    EXPECT_FALSE(BatteryMonitor::read(f.path()));
    EXPECT_FALSE(BatteryMonitor::health(f.path()));
    EXPECT_FALSE(BatteryMonitor::read()); // this machine has none
}
