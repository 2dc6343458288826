/*
 * Sorts temperature sensors into groups by name and turns their raw readings into an ordered list.
 * combine() averages readings that share a name and drops those out of range, sort() then orders
 * by group and name, and read() does the whole for the hwmon chips and thermal zones under a root.
 * The last test reads the host itself.
 */
#include "System/SensorMonitor.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;
using G = SensorReading::Group;

TEST(SensorMonitor, GroupsByName)
{
    struct Case {
        const char* name;
        G group;
    };
    // Some names fit two groups: in "tdie battery" the processor die wins over the battery.
    const Case cases[] = {
        {"PMU tdie1", G::cpu},           {"NAND CH0 temp", G::ssd},     {"gas gauge battery", G::battery},
        {"PMU tcal", G::soc},            {"PMU TP3g", G::other},       {"tdie battery", G::cpu},
        {"coretemp Package id 0", G::cpu}, {"k10temp Tctl", G::cpu},     {"x86_pkg_temp", G::cpu},
        {"nvme Composite", G::ssd},      {"drivetemp temp1", G::ssd},  {"BAT0 temp1", G::battery},
        {"acpitz temp1", G::soc},        {"pch_cannonlake temp1", G::soc}, {"iwlwifi_1 temp1", G::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SensorMonitor::group(c.name), c.group);
    }
}

TEST(SensorMonitor, AveragesDropsOutOfRangeAndSorts)
{
    // The two tdie1 readings average to 41, while 130 and 0 degrees are dropped.
    auto readings = SensorMonitor::combine({{"PMU tdie1", 40.0}, {"PMU tdie1", 42.0}, {"hot", 130.0}, {"cold", 0.0},
                                            {"PMU tdie10", 50.0}, {"PMU tdie2", 45.0}, {"acpitz", 30.0},
                                            {"gas gauge battery", 31.0}, {"zzz", 20.0}});
    SensorMonitor::sort(readings);
    QStringList names;
    for (const auto& r : readings)
        names.append(r.name);
    // Battery comes first, then processor, other and SoC. Numbers inside names compare by value,
    // so tdie2 stands before tdie10.
    EXPECT_EQ(names, (QStringList{"gas gauge battery", "PMU tdie1", "PMU tdie2", "PMU tdie10", "zzz", "acpitz"}));
    EXPECT_DOUBLE_EQ(readings[1].celsius, 41.0);
    EXPECT_EQ(readings[1].group, G::cpu);
}

TEST(SensorMonitor, HwmonChipsAndThermalZonesOfALaptop)
{
    test::TestFolder f;
    f.write("sys/class/hwmon/hwmon0/name", "acpitz\n");
    // Values are thousandths of a degree. This one has no label file, so its name is the chip's
    // name followed by temp1.
    f.write("sys/class/hwmon/hwmon0/temp1_input", "27800\n");
    f.write("sys/class/hwmon/hwmon1/name", "coretemp\n");
    f.write("sys/class/hwmon/hwmon1/temp1_input", "55000\n");
    f.write("sys/class/hwmon/hwmon1/temp1_label", "Package id 0\n");
    f.write("sys/class/hwmon/hwmon1/temp2_input", "50000\n");
    f.write("sys/class/hwmon/hwmon1/temp2_label", "Core 0\n");
    f.write("sys/class/hwmon/hwmon2/name", "nvme\n");
    f.write("sys/class/hwmon/hwmon2/temp1_input", "38850\n");
    f.write("sys/class/hwmon/hwmon2/temp1_label", "Composite\n");
    // This is absolute zero, -273.15 degrees, so it gets no row.
    f.write("sys/class/hwmon/hwmon2/temp2_input", "-273150\n");
    f.write("sys/class/hwmon/hwmon3/name", "BAT0\n");
    f.write("sys/class/hwmon/hwmon3/temp1_input", "29000\n");
    f.write("sys/class/thermal/thermal_zone0/type", "acpitz\n"); // mirrored by hwmon0
    f.write("sys/class/thermal/thermal_zone0/temp", "27800\n");
    f.write("sys/class/thermal/thermal_zone1/type", "x86_pkg_temp\n");
    f.write("sys/class/thermal/thermal_zone1/temp", "56000\n");
    const auto readings = SensorMonitor::read(f.path());
    QStringList names;
    for (const auto& r : readings)
        names.append(r.name + QStringLiteral("=") + QString::number(r.celsius));
    EXPECT_EQ(names, (QStringList{"BAT0 temp1=29", "coretemp Core 0=50", "coretemp Package id 0=55",
                                  "x86_pkg_temp=56", "acpitz temp1=27.8", "nvme Composite=38.85"}));
}

TEST(SensorMonitor, ThisMachineHasNone)
{
    // Holds only on a host that exposes no usable temperature.
    EXPECT_TRUE(SensorMonitor::read().isEmpty());
}
