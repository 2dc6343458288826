/*
 * Checks how graphics load and memory figures are derived from files of the kernel. The GPU tests
 * write a DRM tree into a temporary folder, let GPUMonitor list the cards, and then call sample(),
 * which either reads a load directly or computes it from two successive readings. The memory tests
 * hand file contents straight to the parsing functions of MemoryMonitor. Two places read the real
 * system: the PCI name lookup at the end of the virtual device test, and the comparison with the
 * free command.
 */
#include "System/GPUMonitor.h"
#include "System/MemoryMonitor.h"

#include "Support/TestEnv.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace velmora;

TEST(GPUMonitor, AmdgpuCardWithItsPciName)
{
    test::TestFolder desktop;
    // A processor name is at hand here so that the test would notice it being used for a card
    // without a name of its own.
    desktop.write("proc/cpuinfo", "model name\t: AMD Ryzen 9 7950X\n");
    // In pci.ids a vendor starts at the margin, its devices follow after one tab, and subsystems
    // after two. The same device number 73bf appears again under 8086, so a lookup that ignored
    // the vendor could return the wrong name, and one that ignored the depth could return the
    // subsystem's.
    desktop.write("usr/share/misc/pci.ids", "# comment\n"
                                            "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                                            "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
                                            "\t\t1002 0e3a  Radeon RX 6900 XT\n"
                                            "8086  Intel Corporation\n"
                                            "\t73bf  Not this one\n");
    desktop.write("sys/class/drm/card0/device/gpu_busy_percent", "37\n");
    desktop.write("sys/class/drm/card0/device/mem_info_vram_used", "1073741824\n");
    desktop.write("sys/class/drm/card0/device/vendor", "0x1002\n");
    desktop.write("sys/class/drm/card0/device/device", "0x73bf\n");
    desktop.write("sys/class/drm/card0-DP-1/status", "connected\n"); // a connector, not a card
    desktop.write("sys/class/drm/card1/device/vendor", "0x10de\n"); // NVIDIA: no load published
    desktop.write("sys/class/drm/card2/device/gpu_busy_percent", "5\n");
    desktop.write("sys/class/drm/card2/device/vendor", "0x1002\n");
    // This number is not in the list above, so card2 has a load but no name and falls back to its
    // card name.
    desktop.write("sys/class/drm/card2/device/device", "0xffff\n");
    GPUMonitor monitor(desktop.path());
    // card0, card1 and card2 are listed; the connector folder is not, although its name also
    // begins with card0.
    ASSERT_EQ(monitor.devices().size(), 3);
    EXPECT_EQ(monitor.devices()[0], (GPUDevice{"card0", "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]", true}));
    EXPECT_EQ(monitor.devices()[1], (GPUDevice{"card1", "card1", false})); // no name, no driver: the card
    EXPECT_TRUE(monitor.devices()[2].reportsLoad);
    // gpu_busy_percent is a finished figure, so the first call already gives samples. card1 has no
    // such file and is left out, which makes card2 the second entry.
    const QList<GPUSample> samples = monitor.sample();
    ASSERT_EQ(samples.size(), 2);
    EXPECT_EQ(samples[0].name, QStringLiteral("Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]"));
    // The file holds a whole percentage and the sample a fraction: 37 becomes 0.37.
    EXPECT_DOUBLE_EQ(samples[0].utilization, 0.37);
    EXPECT_EQ(samples[0].memoryInUse, 1073741824u);
    EXPECT_FALSE(samples[0].renderer);
    EXPECT_FALSE(samples[0].tiler);
    EXPECT_EQ(samples[1].name, QStringLiteral("card2")); // never the processor's name
    // card2 has no mem_info_vram_used file, so its sample carries no memory figure.
    EXPECT_FALSE(samples[1].memoryInUse);
}

// i915 and xe publish the milliseconds the engine slept: the load is the
// rest of the time between two samples.
TEST(GPUMonitor, IntelLoadFromTheIdleResidency)
{
    using namespace std::chrono_literals;
    // Each row is one place where the idle counter can be found. The temporary folder is new for
    // each, so just that one path exists and the others cannot answer for it.
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"i915", "sys/class/drm/card0/gt/gt0/rc6_residency_ms"},
        {"i915 before 5.14", "sys/class/drm/card0/power/rc6_residency_ms"},
        {"xe", "sys/class/drm/card0/device/tile0/gt0/gtidle/idle_residency_ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestFolder laptop;
        laptop.write("sys/class/drm/card0/device/vendor", "0x8086\n");
        laptop.write(c.file, "1000\n");
        GPUMonitor monitor(laptop.path());
        ASSERT_EQ(monitor.devices().size(), 1);
        EXPECT_TRUE(monitor.devices()[0].reportsLoad);
        // The time is passed in, so the interval is exactly one second and the test need not
        // sleep.
        const auto start = GPUMonitor::Clock::time_point(100s);
        EXPECT_TRUE(monitor.sample(start).isEmpty()); // one reading is no rate yet
        laptop.write(c.file, "1250\n");
        const QList<GPUSample> busy = monitor.sample(start + 1s);
        ASSERT_EQ(busy.size(), 1);
        // The engine slept 1250 - 1000 = 250 ms of 1000 ms, so it was busy for 1 - 0.25 = 0.75 of
        // the time.
        EXPECT_DOUBLE_EQ(busy[0].utilization, 0.75);
        laptop.write(c.file, "2400\n"); // asleep the whole time (and a little more, rounding)
        // 2400 - 1250 = 1150 ms of sleep in 1000 ms would give a load of -0.15; it is held at 0.
        EXPECT_DOUBLE_EQ(monitor.sample(start + 2s).value(0).utilization, 0.0);
        laptop.write(c.file, "10\n"); // the driver was reloaded
        // A counter that runs backwards gives no sample. Taken at face value, 10 - 2400 over one
        // second would be a load of 3.39.
        EXPECT_TRUE(monitor.sample(start + 3s).isEmpty());
    }
}

// Intel graphics beside an AMD card: the AMD card answers on the first call,
// Intel from the second on. The page follows one device throughout: the
// first that reports its load, with no sample until it has one.
TEST(GPUMonitor, OneShownDeviceFromTheFirstReadingOn)
{
    using namespace std::chrono_literals;
    test::TestFolder laptop;
    laptop.write("sys/class/drm/card0/device/vendor", "0x8086\n");
    laptop.write("sys/class/drm/card0/gt/gt0/rc6_residency_ms", "1000\n");
    laptop.write("sys/class/drm/card1/device/vendor", "0x1002\n");
    laptop.write("sys/class/drm/card1/device/gpu_busy_percent", "60\n");
    GPUMonitor monitor(laptop.path());
    ASSERT_EQ(monitor.devices().size(), 2);
    // The choice rests on the device list and its reportsLoad flag, not on which card has a
    // sample, so it is the same before and after the first reading.
    EXPECT_EQ(GPUMonitor::shownDevice(monitor.devices())->card, QStringLiteral("card0"));

    const auto start = GPUMonitor::Clock::time_point(100s);
    const QList<GPUSample> first = monitor.sample(start);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].card, QStringLiteral("card1"));
    EXPECT_FALSE(monitor.shownSample(first)); // never the other device's
    laptop.write("sys/class/drm/card0/gt/gt0/rc6_residency_ms", "1500\n");
    // 500 ms of sleep in one second is a load of 0.5. card1 stays at 60 percent, so its figure
    // could not be mistaken for this one.
    const std::optional<GPUSample> second = monitor.shownSample(monitor.sample(start + 1s));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->card, QStringLiteral("card0"));
    EXPECT_DOUBLE_EQ(second->utilization, 0.5);

    // Without a device that reports its load, the first one is shown.
    const QList<GPUDevice> silent{{"card0", "NVIDIA", false}, {"card1", "virtio", false}};
    EXPECT_EQ(GPUMonitor::shownDevice(silent)->card, QStringLiteral("card0"));
    // With no devices there is nothing to show, so a caller has to test the result before using
    // it.
    EXPECT_FALSE(GPUMonitor::shownDevice({}));
}

// A virtual machine's display device: listed by its pci.ids name, without
// a load, so the graphics page has nothing to read.
TEST(GPUMonitor, AVirtualDeviceHasNoLoadSource)
{
    test::TestFolder guest;
    guest.write("usr/share/misc/pci.ids", "1af4  Red Hat, Inc.\n"
                                          "\t1050  Virtio 1.0 GPU\n");
    guest.write("sys/class/drm/card0/device/vendor", "0x1af4\n");
    guest.write("sys/class/drm/card0/device/device", "0x1050\n");
    guest.write("sys/class/drm/card0-Virtual-1/status", "connected\n");
    // A render node has a device folder as well, but it is no card and must not add a second
    // entry.
    guest.write("sys/class/drm/renderD128/device/vendor", "0x1af4\n");
    GPUMonitor monitor(guest.path());
    ASSERT_EQ(monitor.devices().size(), 1);
    EXPECT_EQ(monitor.devices()[0], (GPUDevice{"card0", "Virtio 1.0 GPU", false}));
    EXPECT_TRUE(monitor.sample().isEmpty());
    // The second call matters: a card with an idle counter is also silent on the first, but would
    // answer now.
    EXPECT_TRUE(monitor.sample().isEmpty());
    // The names come from the system's own list where it has one.
    const auto ids = test::contents(QString::fromLatin1(GPUMonitor::pciIdsPath));
    // The lookup takes the bare hex digits, without the 0x that the sysfs files put in front. This
    // check needs a pci.ids list on the system.
    EXPECT_EQ(GPUMonitor::pciDeviceName(ids, "1af4", "1000"), QStringLiteral("Virtio network device"));
}

TEST(MemoryMonitor, FiguresFromMeminfoAndZram)
{
    const QByteArray meminfo = "MemTotal:       1000 kB\n"
                               "MemFree:         100 kB\n"
                               "MemAvailable:    500 kB\n"
                               "Buffers:          20 kB\n"
                               "Cached:          300 kB\n"
                               "SwapTotal:       400 kB\n"
                               "SwapFree:        150 kB\n"
                               "Zswap:            10 kB\n"
                               "AnonPages:       200 kB\n"
                               "Shmem:            30 kB\n"
                               "SReclaimable:     40 kB\n";
    // The second argument is the memory held by zram, in bytes, while meminfo counts in units of
    // 1024 bytes.
    const auto sample = MemoryMonitor::fromMeminfo(meminfo, 20 * 1024);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->total, 1000u * 1024);
    EXPECT_EQ(sample->app, 200u * 1024);
    // Zswap's 10 kB and the 20 kB of zram together.
    EXPECT_EQ(sample->compressed, 30u * 1024);
    // Kernel memory is what is left of the unavailable part: 1000 - 500 available - 200 app - 30
    // compressed = 270 kB.
    EXPECT_EQ(sample->kernel, (1000u - 500 - 200 - 30) * 1024);
    // Cached includes Shmem, which cannot simply be dropped like file pages, so it is taken off:
    // 300 + 20 + 40 - 30 = 330 kB.
    EXPECT_EQ(sample->cached, (300u + 20 + 40 - 30) * 1024);
    EXPECT_EQ(sample->swapTotal, 400u * 1024);
    EXPECT_EQ(sample->swapUsed, 250u * 1024);
    // App, compressed and kernel add up to 200 + 30 + 270 = 500 kB, which is also total minus
    // available.
    EXPECT_EQ(sample->used(), 500u * 1024);
    EXPECT_EQ(sample->free(), 500u * 1024);
    EXPECT_DOUBLE_EQ(sample->usedFraction(), 0.5);

    // More app memory than is missing: kernel is 0, not negative.
    const auto tight = MemoryMonitor::fromMeminfo("MemTotal: 100 kB\nMemAvailable: 90 kB\nAnonPages: 50 kB\n", 0);
    EXPECT_EQ(tight->kernel, 0u);
    // No total, no sample: the caller gets an empty result instead of figures made of zeros.
    EXPECT_FALSE(MemoryMonitor::fromMeminfo("MemFree: 1 kB\n", 0));
    // With 10 bytes used and no total set, free() must not wrap below zero and usedFraction() must
    // not divide by zero.
    MemorySample over;
    over.app = 10;
    EXPECT_EQ(over.free(), 0u);
    EXPECT_EQ(over.usedFraction(), 0.0);
}

TEST(MemoryMonitor, PressureLevels)
{
    struct Case {
        const char* name;
        QByteArray psi;
        int level;
    };
    // The rows hold the limits in place: "some" avg10 gives level 2 from 10.00 on, 9.99 is still
    // level 1, and "full" avg10 from 10.00 on gives level 4 even though "some" is over its limit
    // too. A kernel without PSI counts as calm.
    const Case cases[] = {
        {"no PSI", "", 1},
        {"calm", "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n", 1},
        {"some just below", "some avg10=9.99 avg60=0 avg300=0 total=1\nfull avg10=0 avg60=0 avg300=0 total=0\n", 1},
        {"some at the line", "some avg10=10.00 avg60=0 avg300=0 total=1\nfull avg10=9.00 avg60=0 avg300=0 total=0\n", 2},
        {"full at the line", "some avg10=30.00 avg60=0 avg300=0 total=1\nfull avg10=10.00 avg60=0 avg300=0 total=0\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoryMonitor::pressureLevel(c.psi), c.level);
    }
    // The third column of mm_stat is the memory zram really takes up, overhead included. The first
    // two are the data before and after compression.
    EXPECT_EQ(MemoryMonitor::zramUsed("4096 1024 2048 0 2048 0 0 0 0\n"), 2048u);
}

TEST(MemoryMonitor, ThisMachineAgreesWithFree)
{
    const auto sample = MemoryMonitor::sample();
    ASSERT_TRUE(sample);
    QProcess free;
    free.start(QStringLiteral("free"), {QStringLiteral("-b")});
    ASSERT_TRUE(free.waitForFinished(10000));
    const QList<QByteArray> lines = free.readAllStandardOutput().split('\n');
    // free pads its columns with spaces; simplified() reduces each run to one, so that index 0 is
    // the row label and index 1 the total.
    const QList<QByteArray> mem = lines.value(1).simplified().split(' ');
    const QList<QByteArray> swap = lines.value(2).simplified().split(' ');
    // Totals are compared for equality because they hold still between the two readings. Used
    // memory does not, so it only has to stay within the total.
    EXPECT_EQ(sample->total, mem.value(1).toULongLong());
    EXPECT_EQ(sample->swapTotal, swap.value(1).toULongLong());
    // Expects a machine that is not short of memory while the tests run.
    EXPECT_EQ(sample->pressureLevel, 1);
    EXPECT_GT(sample->app, 0u);
    EXPECT_LE(sample->used(), sample->total);
}
