/*
 * Builds small /proc and /sys trees in a temporary folder and checks which titles, chips and
 * panels the stats pages show for them. A Machine writes the files, and its run() joins a model to
 * the real reading source rooted at that tree. Tests add their own files before run(), build the
 * page on the model and call tick(), which waits until a reading has been applied. What a page
 * leaves out matters as much as what it shows, since a missing kernel file should hide a figure.
 */
#include "Platform/UserDefaults.h"
#include "Stats/BluetoothStatsPage.h"
#include "Stats/CPUStatsPage.h"
#include "Stats/GPUStatsPage.h"
#include "Stats/RAMStatsPage.h"
#include "Stats/StatsModel.h"
#include "Stats/SystemReadingSource.h"
#include "Store/Localization.h"

#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

// The memory, graphics and Bluetooth pages over the real reading source of a
// machine built as a /proc and /sys tree: what they show comes from the
// kernel files a user's machine has (or lacks).
struct Machine {
    test::TestFolder folder;
    // Initialised from folder, so it has to stay declared after it.
    QString root = folder.file("root");

    // The memory figures are the same for both kinds of machine: 16 GiB in total, 10 GiB available
    // and 4 GiB of anonymous pages. Only the zram files differ, and zram0 exists either way, so
    // its presence alone must not count as a compressor.
    explicit Machine(bool compressor)
    {
        folder.write("root/proc/meminfo", "MemTotal:       16777216 kB\n"
                                          "MemFree:         8388608 kB\n"
                                          "MemAvailable:   10485760 kB\n"
                                          "Cached:          2097152 kB\n"
                                          "AnonPages:       4194304 kB\n"
                                          "SwapTotal:             0 kB\n"
                                          "SwapFree:              0 kB\n"
                                          "Zswap:                 0 kB\n");
        // The zram module makes zram0 on loading; set up, it has a size.
        folder.write("root/sys/block/zram0/disksize", compressor ? "4294967296\n" : "0\n");
        // The third field is the memory zram takes up, 3145728 bytes or 3 MiB. The first two are
        // the data before and after compression, 8 MiB and 2 MiB, so reading the wrong one would
        // give another figure on the chip.
        folder.write("root/sys/block/zram0/mm_stat",
                     compressor ? "8388608 2097152 3145728 0 3145728 0 0 0 0\n" : "0 0 0 0 0 0 0 0 0\n");
        folder.write("root/sys/module/zswap/parameters/enabled", "N\n");
    }

    // Readings from the tree, applied to a model on the page `module`.
    struct Run {
        // Declared before the model, which is built on these settings, so that the model is
        // destroyed first.
        std::unique_ptr<QSettings> defaults;
        std::unique_ptr<StatsModel> model;
        ~Run()
        {
            if (model)
                model->stop();
        }
        // Takes one reading and returns once the model has applied it. The first call starts the
        // model, later ones ask it to refresh.
        void tick()
        {
            int applied = 0;
            // Connected before the reading is requested, so that the update cannot be missed. The
            // lambda refers to a local counter, hence the disconnect before returning.
            const auto connection = QObject::connect(model.get(), &StatsModel::updated, [&] { ++applied; });
            model->isRunning() ? model->refresh() : model->start();
            // A timeout is recorded as a failure without leaving the function, so the disconnect
            // below still runs.
            EXPECT_TRUE(test::waitFor([&] { return applied > 0; }));
            QObject::disconnect(connection);
        }
    };
    std::unique_ptr<Run> run(StatsModule module) const
    {
        auto result = std::make_unique<Run>();
        result->defaults = UserDefaults::open(folder.file("defaults.json"));
        // The longest interval keeps scheduled readings out of a short test; the readings it sees
        // are those tick() asks for.
        result->defaults->setValue("stats.interval", 60);
        result->model = std::make_unique<StatsModel>(*result->defaults, std::make_shared<SystemReadingSource>(root));
        result->model->setModule(module);
        return result;
    }
};

} // namespace

TEST(MachinePages, MemoryShowsCompressedOnlyWithZramOrZswap)
{
    for (const bool compressor : {false, true}) {
        SCOPED_TRACE(compressor);
        Machine machine(compressor);
        const auto run = machine.run(StatsModule::ram);
        // Declared after run, so the page goes away before the model it was built on.
        RAMStatsPage page(*run->model);
        run->tick();
        EXPECT_FALSE(page.showsChip(L("Wired")));
        EXPECT_TRUE(page.showsChip(L("Kernel and system")));
        EXPECT_EQ(page.showsChip(L("Compressed")), compressor);
        // In use: 16 − 10 GiB, of which apps 4 GiB and zram 3 MiB; the
        // kernel and the system the rest.
        EXPECT_EQ(page.chipValue(L("Apps")), QStringLiteral("4 GB"));
        // With zram the rest is 6 GiB less 4 GiB less 3 MiB, just under 2 GiB, and still rounds to
        // 2 GB. Sizes count in powers of 1024 under the labels GB and MB.
        EXPECT_EQ(page.chipValue(L("Kernel and system")), QStringLiteral("2 GB"));
        if (compressor) {
            EXPECT_EQ(page.chipValue(L("Compressed")), QStringLiteral("3 MB"));
        }
        EXPECT_EQ(page.headline(), QStringLiteral("6 GB of 16 GB in use"));
    }
    // zswap switched on counts as a compressor too.
    Machine zswap(false);
    // zram stays unset and meminfo still reports 0 kB for Zswap, so the switch alone has to bring
    // up the chip.
    zswap.folder.write("root/sys/module/zswap/parameters/enabled", "Y\n");
    const auto run = zswap.run(StatsModule::ram);
    RAMStatsPage page(*run->model);
    run->tick();
    EXPECT_TRUE(page.showsChip(L("Compressed")));
}

TEST(MachinePages, GraphicsWithoutADeviceSaysSoAndChartsNothing)
{
    Machine machine(false);
    // The tree names a processor but has no drm entry; the processor's name must not end up as the
    // title.
    machine.folder.write("root/proc/cpuinfo", "model name\t: Example Processor 9000\n");
    const auto run = machine.run(StatsModule::gpu);
    GPUStatsPage page(*run->model);
    run->tick();
    // A second reading shows that the charts are absent for want of a device, not for want of
    // points.
    run->tick();
    EXPECT_EQ(page.title(), L("No graphics device"));
    EXPECT_EQ(page.note(), L("Linux lists no graphics device on this computer, so there is nothing to show here."));
    EXPECT_FALSE(page.showsRing());
    EXPECT_TRUE(page.shownPanels().isEmpty());
}

TEST(MachinePages, GraphicsOfAVirtualDeviceWithoutLoad)
{
    Machine machine(false);
    machine.folder.mkdir("root/sys/bus/virtio/drivers/virtio_gpu");
    machine.folder.mkdir("root/sys/devices/virtio0");
    // Both links are relative, so they resolve inside the test tree and not in the real /sys. The
    // driver link's last part, virtio_gpu, is the title expected below, as this device has no PCI
    // ids to look up.
    test::makeLink(QStringLiteral("../../bus/virtio/drivers/virtio_gpu"), machine.folder.file("root/sys/devices/virtio0/driver"));
    machine.folder.mkdir("root/sys/class/drm/card0");
    test::makeLink(QStringLiteral("../../../devices/virtio0"), machine.folder.file("root/sys/class/drm/card0/device"));
    const auto run = machine.run(StatsModule::gpu);
    GPUStatsPage page(*run->model);
    run->tick();
    run->tick();
    EXPECT_EQ(page.title(), QStringLiteral("virtio_gpu"));
    EXPECT_EQ(page.note(), L("The driver of this graphics device does not report how busy it is."));
    EXPECT_FALSE(page.showsRing());
    EXPECT_TRUE(page.shownPanels().isEmpty());
}

TEST(MachinePages, GraphicsOfAnAmdCardShowsWhatItFills)
{
    Machine machine(false);
    // The list has the vendor at the start of a line and its devices below, indented by a tab. The
    // ids 0x1002 and 0x73bf from the card's files lead to the second line, whose text becomes the
    // title.
    machine.folder.write("root/usr/share/misc/pci.ids", "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                                                         "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n");
    machine.folder.write("root/sys/class/drm/card0/device/gpu_busy_percent", "37\n");
    // 1073741824 bytes are 1 GiB, shown as 1 GB.
    machine.folder.write("root/sys/class/drm/card0/device/mem_info_vram_used", "1073741824\n");
    machine.folder.write("root/sys/class/drm/card0/device/vendor", "0x1002\n");
    machine.folder.write("root/sys/class/drm/card0/device/device", "0x73bf\n");
    const auto run = machine.run(StatsModule::gpu);
    GPUStatsPage page(*run->model);
    run->tick();
    EXPECT_EQ(page.title(), QStringLiteral("Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]"));
    EXPECT_EQ(page.note(), QString());
    EXPECT_TRUE(page.showsRing());
    EXPECT_EQ(page.ringText(), QStringLiteral("37%"));
    // No render, tiler or neural-engine figures on Linux: no chips, no charts.
    EXPECT_EQ(page.shownPanels(), (QStringList{L("GPU utilisation history").toUpper(), L("Details").toUpper()}));
    EXPECT_FALSE(page.showsChip(L("Render")));
    EXPECT_FALSE(page.showsChip(L("Tiler")));
    EXPECT_FALSE(page.showsChip(L("Neural Engine")));
    EXPECT_TRUE(page.showsChip(L("Memory in use")));
    EXPECT_EQ(page.chipValue(L("Memory in use")), QStringLiteral("1 GB"));
}

// A processor of one kind of core whose energy counters are closed to the
// user (root only on most machines): its frequency shows, no efficiency or
// performance split and no power chip that could never fill.
TEST(MachinePages, ProcessorShowsOnlyWhatTheMachineFills)
{
    Machine machine(false);
    machine.folder.write("root/proc/cpuinfo", "processor\t: 0\nmodel name\t: Example Processor 9000\ncpu MHz\t\t: 2096.000\n\n"
                                              "processor\t: 1\nmodel name\t: Example Processor 9000\ncpu MHz\t\t: 2096.000\n");
    const auto run = machine.run(StatsModule::cpu);
    CPUStatsPage page(*run->model);
    run->tick();
    run->tick();
    EXPECT_EQ(page.layoutText(), QString());
    // The frequency alone is enough to show this section; the tree holds no energy counters, so
    // the Processor chip stays away.
    EXPECT_TRUE(page.showsPower());
    EXPECT_TRUE(page.showsChip(L("All")));
    // Both cores report 2096.000, shown without decimals under one chip because the cores are not
    // split by kind.
    EXPECT_EQ(page.chipValue(L("All")), QStringLiteral("2096 MHz"));
    EXPECT_FALSE(page.showsChip(L("Efficiency")));
    EXPECT_FALSE(page.showsChip(L("Performance")));
    EXPECT_FALSE(page.showsChip(L("Processor")));
    EXPECT_TRUE(page.showsChip(L("Uptime")));
}

TEST(MachinePages, BluetoothWithAndWithoutAnAdapter)
{
    Machine bare(false);
    const auto none = bare.run(StatsModule::bluetooth);
    BluetoothStatsPage without(*none->model);
    none->tick();
    EXPECT_EQ(without.statusText(), L("This computer has no Bluetooth adapter"));
    // Without an adapter both lists are hidden, whereas an adapter that is off keeps the connected
    // list and says that it is empty.
    EXPECT_FALSE(without.showsConnected());
    EXPECT_FALSE(without.showsPaired());

    // The kernel lists a controller; BlueZ (absent here) gives no more.
    Machine laptop(false);
    // An empty hci0 directory is enough for the adapter to count as present.
    laptop.folder.mkdir("root/sys/class/bluetooth/hci0");
    const auto one = laptop.run(StatsModule::bluetooth);
    BluetoothStatsPage with(*one->model);
    one->tick();
    EXPECT_EQ(with.statusText(), L("Bluetooth is off"));
    EXPECT_TRUE(with.showsConnected());
    EXPECT_TRUE(with.showsNoneConnected());
}
