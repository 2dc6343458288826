/*
 * Checks what each statistics page shows for a given reading, through the texts, colours and rows
 * the page reports rather than its pixels. Every test builds the fixture's model first and the
 * page on top of it; a tick then carries a reading from the fake source through the model into the
 * page. Many pages are checked before any reading, after one, and again after the data has gone.
 * Expected texts are in English, so the test that loads another language must restore it. Devices
 * and readings are invented, so results don't depend on the machine, apart from its date and its
 * list of time zones.
 */
#include "Stats/BatteryStatsPage.h"
#include "Stats/BluetoothStatsPage.h"
#include "Stats/ClockStatsPage.h"
#include "Stats/DiskStatsPage.h"
#include "Stats/GPUStatsPage.h"
#include "Stats/HistoryChart.h"
#include "Stats/NetworkStatsPage.h"
#include "Stats/RAMStatsPage.h"
#include "Stats/SensorsStatsPage.h"
#include "Stats/StatsModule.h"
#include "Store/Localization.h"

#include "Stats/PageFixture.h"

#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using test::PageFixture;

namespace {
// Sizes given in this unit come out as whole numbers on the pages, because memory is formatted in
// steps of 1024.
constexpr std::uint64_t gib = 1ull << 30;
using Rows = QList<std::pair<QString, QString>>;
} // namespace

TEST(RAMStatsPage, PressureBadgeAndSwapNote)
{
    PageFixture f;
    f.make();
    // The page holds on to the model, so it is declared after the fixture and destroyed before it.
    RAMStatsPage page(*f.model);
    EXPECT_EQ(page.ringText(), QStringLiteral("\u2014"));
    EXPECT_EQ(page.headline(), QStringLiteral("\u2014 of \u2014 in use"));
    // With no sample the badge says normal, since an unknown state shouldn't look like an alarm.
    EXPECT_EQ(page.badgeText(), QStringLiteral("Memory pressure: normal"));
    EXPECT_EQ(page.swapLabel(), QStringLiteral("\u2014 of \u2014"));
    EXPECT_EQ(page.swapNote(), QString());
    EXPECT_EQ(page.chipValue("Free"), QStringLiteral("\u2014"));

    // The badge and the swap warning are independent: level 2 meets the warning here, while levels
    // 3, 4 and 7 come without it. Level 7 stands for values above the known ones, which still
    // count as critical. The warning needs more than a quarter of memory in swap, and a quarter of
    // 16 GiB is 4 GiB, so one byte decides.
    struct Case {
        int level;
        std::uint64_t swapUsed;
        const char* badge;
        QColor color;
        bool warning;
    } cases[] = {
        {1, 4 * gib, "Memory pressure: normal", StatsPalette::mint(), false},    // exactly a quarter
        {2, 4 * gib + 1, "Memory pressure: high", StatsPalette::amber(), true},  // just over
        {3, 0, "Memory pressure: high", StatsPalette::amber(), false},
        {4, 0, "Memory pressure: critical", StatsPalette::coral(), false},
        {7, 0, "Memory pressure: critical", StatsPalette::coral(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        StatsReading reading;
        // Memory in use is 6 + 2 + 1 = 9 GiB of 16. The 3 GiB that follow aren't part of it.
        reading.memory = MemorySample{16 * gib, 6 * gib, 2 * gib, gib, 3 * gib, c.swapUsed, 8 * gib, c.level};
        f.tick(reading);
        EXPECT_EQ(page.badgeText(), QString::fromUtf8(c.badge));
        EXPECT_EQ(page.chipValue("Kernel and system"), QStringLiteral("2 GB"));
        EXPECT_FALSE(page.showsChip("Compressed")); // no zram or zswap in this sample
        EXPECT_EQ(page.badgeColor(), c.color);
        // The opening words tell the warning from the ordinary note; the next check makes sure
        // that some note is there in each case.
        EXPECT_EQ(page.swapNote().startsWith(QStringLiteral("The system is moving")), c.warning);
        EXPECT_EQ(page.swapNote().isEmpty(), false);
    }
    // 9 / 16 is 0.5625, rounded to 56%.
    EXPECT_EQ(page.ringText(), QStringLiteral("56%")); // 9 of 16 GiB
    EXPECT_EQ(page.headline(), QStringLiteral("9 GB of 16 GB in use"));
    EXPECT_EQ(page.chipValue("Free"), QStringLiteral("7 GB"));

    // Used above total (counters read at different moments): free is zero.
    StatsReading over;
    // Here 3 + 2 = 5 GiB are in use out of 4. The unsigned difference would wrap to an enormous
    // amount, so the page has to stop at zero.
    over.memory = MemorySample{4 * gib, 3 * gib, 2 * gib, 0, 0, 0, 0, 1};
    f.tick(over);
    EXPECT_EQ(page.chipValue("Free"), QStringLiteral("Zero KB"));
    EXPECT_EQ(page.swapLabel(), QStringLiteral("Zero KB of Zero KB"));
}

TEST(DiskStatsPage, VolumeColoursAtTheirThresholds)
{
    PageFixture f;
    f.make();
    // The model is still stopped, so this just selects the module; the first tick then asks for
    // that page's data.
    f.model->setModule(StatsModule::disk);
    bool opened = false;
    // The callback stands in for opening the health view, so the test needs no other window.
    DiskStatsPage page(*f.model, [&] { opened = true; });
    // Before the first reading the page waits instead of claiming that there are no volumes.
    EXPECT_TRUE(page.showsWaitingText());
    EXPECT_TRUE(page.volumeRows().isEmpty());
    EXPECT_EQ(page.readRate(), QStringLiteral("\u2014"));

    StatsReading reading;
    // The two numbers are the capacity and the free space, so the used share is what remains: 1000
    // and 150 give 85%.
    reading.volumes = QList<VolumeInfo>{
        {QStringLiteral("<b>Full</b>"), QStringLiteral("/a"), 1000, 150, true},  // 85 %
        {QStringLiteral("Busy"), QStringLiteral("/b"), 1000, 151, false},       // 84.9 %
        {QStringLiteral("Half"), QStringLiteral("/c"), 1000, 401, false},       // 59.9 %
        {QStringLiteral("Empty"), QStringLiteral("/d"), 0, 0, false},
    };
    f.tick(reading);
    EXPECT_FALSE(page.showsWaitingText());
    const QList<DiskStatsPage::VolumeRow> rows = page.volumeRows();
    ASSERT_EQ(rows.size(), 4);
    // The name appears with its tags, so a volume label can't format the page. Sizes here count in
    // steps of 1000, which makes 1000 bytes 1 KB.
    EXPECT_EQ(rows[0], (DiskStatsPage::VolumeRow{"<b>Full</b>", "85%", "150 bytes free of 1 KB", StatsPalette::coral()}));
    EXPECT_EQ(rows[1].color, StatsPalette::amber());
    // 84.9% is written as 85% and yet stays amber: the colour follows the exact share, not the
    // rounded text. Two rows can therefore show the same number in different colours.
    EXPECT_EQ(rows[1].percent, QStringLiteral("85%"));
    EXPECT_EQ(rows[2].color, StatsPalette::mint());
    // A volume without capacity reads 0% and must not cause a division by zero.
    EXPECT_EQ(rows[3].percent, QStringLiteral("0%"));
    EXPECT_EQ(page.chipValue("Written"), QStringLiteral("Zero KB"));
    page.openHealth();
    EXPECT_TRUE(opened);

    // An empty list again: only the waiting text.
    StatsReading none;
    // An empty list that was really read, unlike the missing one before the first tick. Both lead
    // to the waiting text.
    none.volumes = QList<VolumeInfo>{};
    f.tick(none);
    EXPECT_TRUE(page.showsWaitingText());
    EXPECT_TRUE(page.volumeRows().isEmpty());
}

TEST(NetworkStatsPage, ConnectionRows)
{
    PageFixture f;
    f.make();
    f.model->setModule(StatsModule::network);
    NetworkStatsPage page(*f.model, [] {});
    const QString dash = QStringLiteral("\u2014");
    // The four basic rows are there from the start, so the panel keeps its shape while the values
    // are unknown.
    EXPECT_EQ(page.connectionRows(),
              (Rows{{"Interface:", dash}, {"IP address:", dash}, {"Router:", dash}, {"DNS:", dash}}));

    NetworkInterfaceInfo eth;
    eth.bsdName = QStringLiteral("eth0");
    eth.displayName = QStringLiteral("Ethernet");
    eth.kind = NetworkInterfaceInfo::Kind::ethernet;
    eth.isUp = true;
    // Of the two addresses the first one is shown.
    eth.ipv4 = {QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.2")};
    NetworkSnapshot snapshot;
    snapshot.interfaces = {eth};
    snapshot.gateway = QStringLiteral("192.168.1.1");
    // The interface that leads to the gateway is the one the page describes.
    snapshot.gatewayInterface = QStringLiteral("eth0");

    struct Case {
        const char* name;
        QStringList dns;
        QString shown;
    } cases[] = {
        {"no servers", {}, QString()},
        {"one", {"9.9.9.9"}, "9.9.9.9"},
        {"three", {"a", "b", "c"}, "a, b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Just the servers change between the cases; the rest of the snapshot is reused.
        snapshot.dnsServers = c.dns;
        StatsReading reading;
        reading.network = snapshot;
        f.tick(reading);
        EXPECT_EQ(page.connectionRows(), (Rows{{"Interface:", "Ethernet"},
                                               {"IP address:", "192.168.1.5"},
                                               {"Router:", "192.168.1.1"},
                                               {"DNS:", c.shown}}));
    }

    // A hidden Wi-Fi name, on a primary interface with only IPv6.
    NetworkInterfaceInfo wifi;
    wifi.bsdName = QStringLiteral("wlp2s0");
    wifi.displayName = QStringLiteral("Wi-Fi");
    wifi.kind = NetworkInterfaceInfo::Kind::wifi;
    wifi.isUp = true;
    // The address row takes IPv4 alone, so this interface shows a dash although it is connected.
    wifi.ipv6 = {QStringLiteral("2001:db8::5")};
    NetworkSnapshot wireless;
    wireless.interfaces = {wifi};
    wireless.gatewayInterface = QStringLiteral("wlp2s0");
    // The name is left unset while the signal is known, which the page reports as a hidden network
    // and not as no Wi-Fi.
    WiFiInfo link;
    link.rssi = -58;
    wireless.wifi = link;
    StatsReading reading;
    reading.network = wireless;
    f.tick(reading);
    // The two Wi-Fi rows come after the basic four, so wired connections don't have them.
    EXPECT_EQ(page.connectionRows(), (Rows{{"Interface:", "Wi-Fi"},
                                           {"IP address:", dash},
                                           {"Router:", dash},
                                           {"DNS:", QString()},
                                           {"Wi-Fi:", "Hidden network"},
                                           {"Signal:", "-58 dBm"}}));
    // An SSID with markup is shown as typed.
    wireless.wifi->ssid = QStringLiteral("<b>cafe</b>");
    reading.network = wireless;
    f.tick(reading);
    // Row 4 is the Wi-Fi name, after the four basic rows. A network name is chosen by strangers,
    // so its tags must not be interpreted.
    EXPECT_EQ(page.connectionRows().value(4), (std::pair<QString, QString>{"Wi-Fi:", "<b>cafe</b>"}));
    EXPECT_EQ(page.chipValue("Downloaded"), QStringLiteral("Zero KB"));
}

TEST(BatteryStatsPage, StatesLevelsAndDurations)
{
    PageFixture f;
    f.make();
    BatteryStatsPage page(*f.model);
    EXPECT_TRUE(page.showsNoBattery());
    // An empty reading is a real answer, and it leaves the page in the same state as no answer.
    f.tick({});
    EXPECT_TRUE(page.showsNoBattery());

    // Fills the three fields that decide caption and power source. The times and watts start
    // unset, so each case adds what it needs.
    const auto battery = [](int percent, bool charging, bool onAC) {
        BatteryStatus b;
        b.percent = percent;
        b.isCharging = charging;
        b.onAC = onAC;
        return b;
    };
    struct Case {
        const char* name;
        BatteryStatus status;
        QString caption;
        QColor color;
        Rows rows;
    };
    // Charging while not on the adapter is unusual but possible to report. The caption follows the
    // charging flag and the power source row follows the other, so the page shows both.
    BatteryStatus chargingOnBattery = battery(10, true, false);
    chargingOnBattery.minutesToFull = 125;
    chargingOnBattery.watts = 7.456;
    // The percentages sit on the edges of the colour bands: 10 is still coral, 11 and 20 are
    // amber, and 21 is lime.
    BatteryStatus full = battery(11, false, true);
    full.adapterWatts = 96;
    BatteryStatus discharging = battery(21, false, false);
    discharging.minutesToEmpty = 59;
    // Discharging is reported as a negative number. The page drops the sign, because the label
    // "Power use" already gives the direction.
    discharging.watts = -7.456;
    BatteryStatus longRun = battery(20, false, false);
    longRun.minutesToEmpty = 600;
    // Which rows appear depends on the state: the time row changes its label when charging, the
    // power row is called "Power use" on battery, and the adapter row comes with a known adapter
    // power. A missing time reads "Not charging" on the adapter but "Calculating…" on battery,
    // while a missing power is a dash.
    const Case cases[] = {
        {"charging on battery", chargingOnBattery, "charging", StatsPalette::coral(),
         {{"Power source:", "Battery"}, {"Time until full:", "2:05"}, {"Charging power:", "7.46 W"}}},
        {"on the adapter, not charging", full, "plugged in", StatsPalette::amber(),
         {{"Power source:", "Power adapter"}, {"Time left:", "Not charging"}, {"Charging power:", "\u2014"}, {"Adapter:", "96 W"}}},
        {"on battery", discharging, "on battery", StatsPalette::lime(),
         {{"Power source:", "Battery"}, {"Time left:", "0:59"}, {"Power use:", "7.46 W"}}},
        {"ten hours left", longRun, "on battery", StatsPalette::amber(),
         {{"Power source:", "Battery"}, {"Time left:", "10:00"}, {"Power use:", "\u2014"}}},
        {"still calculating", battery(50, false, false), "on battery", StatsPalette::lime(),
         {{"Power source:", "Battery"}, {"Time left:", "Calculating…"}, {"Power use:", "\u2014"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new reading, so nothing is carried over from the one before.
        StatsReading reading;
        reading.battery = c.status;
        f.tick(reading);
        EXPECT_FALSE(page.showsNoBattery());
        EXPECT_EQ(page.ringText(), QString::number(c.status.percent) + u'%');
        EXPECT_EQ(page.ringCaption(), c.caption);
        EXPECT_EQ(page.ringColor(), c.color);
        EXPECT_EQ(page.rows(), c.rows);
    }
    // The power axis is written in watts (largest 7.456 W: the axis runs to 9.32).
    EXPECT_EQ(page.powerChart()->axisLabels(), (QStringList{"0 W", "5 W"}));
    // None of the cases sets a health value, and the rows stay in place with dashes.
    EXPECT_EQ(page.healthRows(), (Rows{{"Maximum capacity:", "\u2014"}, {"Charge cycles:", "\u2014"}, {"Temperature:", "\u2014"}}));
    // A battery that disappears must bring the empty page back, not leave the last values
    // standing.
    f.tick({});
    EXPECT_TRUE(page.showsNoBattery());
}

TEST(BluetoothStatsPage, DevicesBeforeAndAfterTheFirstReading)
{
    PageFixture f;
    f.make();
    // Chosen before the first tick, so that this tick's request already includes Bluetooth.
    f.model->setModule(StatsModule::bluetooth);
    BluetoothStatsPage page(*f.model);
    // Until a first reading arrives, the status says that one is under way; the adapter's state
    // isn't guessed.
    EXPECT_EQ(page.statusText(), QStringLiteral("Reading Bluetooth devices…"));
    EXPECT_TRUE(page.showsNoneConnected());
    EXPECT_FALSE(page.showsPaired());

    StatsReading reading;
    BluetoothState state;
    state.hasAdapter = true;
    state.powerOn = true;
    // The list covers how a row is built. The stand is reported as a speaker but gets the
    // headphones icon, so its name counts before its kind. Two devices without a kind get their
    // icon from the name alone, and the box, which matches nothing, gets the general one. A
    // battery named "Main" or not named at all shows just its level, and underscores around a
    // part's name are removed.
    state.devices = {
        {QStringLiteral("AirPods Pro"), QStringLiteral("AA:BB"), QStringLiteral("Headphones"), true,
         {{QStringLiteral("Right"), 80}, {QStringLiteral("Left"), 95}, {QStringLiteral("Case"), 40}}},
        {QStringLiteral("Headphone Stand"), QString(), QStringLiteral("Speaker"), true, {{QStringLiteral("Main"), 15}}},
        {QStringLiteral("Magic Trackpad"), QStringLiteral("CC:DD"), QStringLiteral("Mouse"), false, {{QString(), 21}}},
        {QStringLiteral("iPhone"), QString(), QString(), false, {}},
        {QStringLiteral("Magic Keyboard"), QString(), QString(), false, {}},
        {QStringLiteral("Box"), QString(), QString(), false, {{QStringLiteral("__Case_"), 30}}},
    };
    reading.bluetooth = state;
    f.tick(reading); // the first tick on the page reads Bluetooth
    EXPECT_EQ(page.statusText(), QStringLiteral("Bluetooth is on"));
    using Row = BluetoothStatsPage::DeviceRow;
    // Rows keep the order of the devices, split by their connected flag, while the battery parts
    // inside a row are sorted by name.
    EXPECT_EQ(page.connectedRows(),
              (QList<Row>{{"AirPods Pro", "AA:BB", "headphones", {"Case 40%", "Left 95%", "Right 80%"}},
                          {"Headphone Stand", "", "headphones", {"15%"}}}));
    EXPECT_EQ(page.pairedRows(), (QList<Row>{{"Magic Trackpad", "CC:DD", "computermouse", {"21%"}},
                                             {"iPhone", "", "iphone", {}},
                                             {"Magic Keyboard", "", "keyboard", {}},
                                             {"Box", "", "dot.radiowaves.left.and.right", {"Case 30%"}}}));
    EXPECT_FALSE(page.showsNoneConnected());
    EXPECT_TRUE(page.showsPaired());

    // Refresh reads the devices again at once; off with nothing connected.
    StatsReading off;
    off.bluetooth = BluetoothState{true, false, {}};
    // Queued before the click, since the click asks for a reading at once.
    f.source->queue(off);
    // The number of requests so far is also the index of the next one, which will be the one made
    // by the click.
    const qsizetype before = f.source->requests().size();
    page.refreshButton()->click();
    // The click returns before the reading is applied, so the test has to wait for the text to
    // change.
    EXPECT_TRUE(test::waitFor([&] { return page.statusText() == QStringLiteral("Bluetooth is off"); }));
    // Bluetooth was read a moment ago and isn't due by time; the button has to ask for it
    // explicitly.
    EXPECT_TRUE(f.source->requests().value(before).bluetoothDue);
    EXPECT_TRUE(page.showsNoneConnected());
    EXPECT_FALSE(page.showsPaired());
}

// A machine without sensors or a battery: the note says so, and no chart
// sits beside it collecting readings that never come.
TEST(SensorsStatsPage, NoSensorsNoWaitingChart)
{
    PageFixture f;
    f.make();
    SensorsStatsPage page(*f.model);
    // Several ticks, because a chart that merely waits for its second point would still be missing
    // after one.
    for (int i = 0; i < 3; ++i)
        f.tick(StatsReading{});
    EXPECT_TRUE(page.showsEmptyState());
    EXPECT_FALSE(page.showsHistory());
    const QString dash = QStringLiteral("\u2014");
    EXPECT_EQ(page.tileValues(), (QStringList{dash, dash, dash}));

    // A sensor appears: the chart comes with it.
    StatsReading one;
    // One sensor with one point is enough to bring the chart back.
    one.sensors = {{QStringLiteral("coretemp Package"), SensorReading::Group::cpu, 50}};
    f.tick(one);
    EXPECT_FALSE(page.showsEmptyState());
    EXPECT_TRUE(page.showsHistory());
}

TEST(SensorsStatsPage, TilesBarsAndEmptyState)
{
    PageFixture f;
    f.make();
    SensorsStatsPage page(*f.model);
    const QString dash = QStringLiteral("\u2014");
    // The tiles stand for CPU, SSD and battery, in this order.
    EXPECT_EQ(page.tileValues(), (QStringList{dash, dash, dash}));
    EXPECT_TRUE(page.showsEmptyState());

    StatsReading reading;
    // Values are rounded to whole degrees, so 45.6 reads 46. The sensor's name keeps its tags as
    // plain text.
    reading.sensors = {{QStringLiteral("coretemp <i>Package</i>"), SensorReading::Group::cpu, 45.6},
                       {QStringLiteral("nvme Composite"), SensorReading::Group::ssd, 115}};
    f.tick(reading);
    EXPECT_EQ(page.tileValues(), (QStringList{"46 °C", "115 °C", dash}));
    EXPECT_FALSE(page.showsEmptyState());
    EXPECT_EQ(page.sensorRows(), (Rows{{"coretemp <i>Package</i>", "46 °C"}, {"nvme Composite", "115 °C"}}));

    // No sensors, a battery with its own temperature.
    StatsReading none;
    none.battery = BatteryStatus{};
    none.battery->temperature = 31.5;
    f.tick(none);
    // The note is about the sensors in the latest reading, the chart about the histories, so both
    // can show together.
    EXPECT_TRUE(page.showsEmptyState());
    EXPECT_TRUE(page.showsHistory());
    // Tiles take the newest point of their history, not the latest reading, so the CPU and SSD
    // values outlast their sensors. The battery's 31.5 is rounded up to 32.
    EXPECT_EQ(page.tileValues(), (QStringList{"46 °C", "115 °C", "32 °C"})); // the newest points stay

    // The fill is the temperature as a share of 100 °C in a tube 56 high, held between 8% and
    // full. So 5 °C and an unknown value both show the minimum, and 120 °C doesn't overflow.
    EXPECT_DOUBLE_EQ(ThermoTile::fillHeight(45.6), 0.456 * 56);
    EXPECT_DOUBLE_EQ(ThermoTile::fillHeight(5.0), 0.08 * 56);
    EXPECT_DOUBLE_EQ(ThermoTile::fillHeight(120.0), 56.0);
    EXPECT_DOUBLE_EQ(ThermoTile::fillHeight(std::nullopt), 0.08 * 56);
}

// The title names the device, never the processor; render and tiler appear
// only when a sample fills them.
TEST(GPUStatsPage, TitleNamesTheDeviceAndChipsFollowTheSample)
{
    PageFixture f;
    // Given to the source before the model exists, so the title has a device name before the first
    // sample.
    f.source->graphics = {{QStringLiteral("card0"), QStringLiteral("Listed GPU"), true}};
    f.make();
    GPUStatsPage page(*f.model);
    EXPECT_EQ(page.title(), QStringLiteral("Listed GPU"));
    EXPECT_EQ(page.ringText(), QStringLiteral("\u2014"));
    // The ring is there with a dash even before a sample, while the optional chips wait for one.
    EXPECT_TRUE(page.showsRing());
    EXPECT_FALSE(page.showsChip("Tiler"));
    StatsReading reading;
    // The render share is set and the tiler share is left out, which lets one sample check both a
    // present and an absent part.
    reading.gpu = GPUSample{QStringLiteral("Example GPU"), 0.5, 0.25, std::nullopt, 3ull << 30, 10};
    f.tick(reading);
    // The name in the sample replaces the listed one, and a known core count is added in brackets.
    EXPECT_EQ(page.title(), QStringLiteral("Example GPU (10 cores)"));
    EXPECT_EQ(page.ringText(), QStringLiteral("50%"));
    EXPECT_EQ(page.chipValue("Render"), QStringLiteral("25%"));
    EXPECT_TRUE(page.showsChip("Render"));
    EXPECT_FALSE(page.showsChip("Tiler"));
    EXPECT_EQ(page.chipValue("Memory in use"), QStringLiteral("3 GB"));
    // The history panels follow the same rule as the chips, so a part the device doesn't report
    // leaves no empty chart.
    EXPECT_TRUE(page.shownPanels().contains(QStringLiteral("RENDER UTILISATION HISTORY")));
    EXPECT_FALSE(page.shownPanels().contains(QStringLiteral("TILER UTILISATION HISTORY")));
    // Without a count the brackets go too, instead of staying empty.
    reading.gpu->cores.reset();
    f.tick(reading);
    EXPECT_EQ(page.title(), QStringLiteral("Example GPU"));
}

TEST(ClockStatsPage, WorldClocksAddRemoveAndSearch)
{
    PageFixture f;
    // Stored before make() so that the model loads them. The list holds an unknown zone and a
    // duplicate on purpose, as a hand-edited settings file might.
    f.defaults->setValue("stats.clocks", QVariantList{"America/Argentina/Buenos_Aires", "Nowhere/Atlantis",
                                                      "Asia/Tokyo", "Asia/Tokyo"});
    f.make();
    ClockStatsPage page(*f.model);
    QStringList cities;
    for (const auto& [city, offset] : page.clockRows())
        cities.append(city);
    EXPECT_EQ(cities, (QStringList{"Buenos Aires", "Tokyo", "Tokyo"})); // the unknown zone draws no row

    page.show();
    // The clock runs just while the page is visible, so a hidden page costs no timer.
    EXPECT_TRUE(page.isTicking());
    page.hide();
    EXPECT_FALSE(page.isTicking());

    page.openPicker();
    EXPECT_TRUE(page.isPickerOpen());
    page.addZone(QStringLiteral("Asia/Tokyo")); // already there: nothing changes, the picker closes
    EXPECT_FALSE(page.isPickerOpen());
    // All four stored entries are still there; the unknown zone is missing from the rows, not from
    // the settings.
    EXPECT_EQ(f.model->worldClocks().size(), 4);
    page.removeZone(QStringLiteral("Asia/Tokyo")); // both entries
    // Removal goes by zone id and leaves the unknown entry alone, although the user has no row for
    // it.
    EXPECT_EQ(f.model->worldClocks(), (QStringList{"America/Argentina/Buenos_Aires", "Nowhere/Atlantis"}));
    page.addZone(QStringLiteral("America/New_York"));
    // New zones go to the end, and the next check shows that the change is saved at once.
    EXPECT_EQ(f.model->worldClocks().constLast(), QStringLiteral("America/New_York"));
    EXPECT_EQ(f.defaults->value("stats.clocks").toStringList().constLast(), QStringLiteral("America/New_York"));
    QCoreApplication::processEvents(); // the old rows go
    // Three zones are stored, and two of them can be drawn.
    EXPECT_EQ(page.clockRows().size(), 2);

    // A picker row gives the city and the full id, so that cities with the same name can be told
    // apart.
    EXPECT_TRUE(page.pickerRows(QStringLiteral("new york")).contains(QStringLiteral("New York \u2014 America/New_York")));
    EXPECT_TRUE(page.pickerRows(QStringLiteral("TOKYO")).contains(QStringLiteral("Tokyo \u2014 Asia/Tokyo")));
    // The expected size is asked of Qt, since the number of known zones differs between systems.
    EXPECT_EQ(page.pickerRows(QString()).size(), QTimeZone::availableTimeZoneIds().size());
    EXPECT_EQ(page.machineRows().value(1).first, QStringLiteral("Uptime:"));
    EXPECT_EQ(page.machineRows().value(1).second, QStringLiteral("1d 2h 3m"));
}

// The date and the zone name are written in the interface's language, not
// in the default locale's.
TEST(ClockStatsPage, DateFollowsTheInterfaceLanguage)
{
    PageFixture f;
    f.make();
    // Loaded before the page is built, so that all its texts are made in this language.
    Localization::loadLanguage(QStringLiteral("bg"));
    ClockStatsPage page(*f.model);
    page.show(); // the first tick
    // The text is copied while Bulgarian is loaded. English is restored before the checks, so a
    // failure here can't disturb the tests that follow.
    const QString date = page.dateText();
    Localization::loadLanguage(QStringLiteral("en"));
    const QDate today = QDate::currentDate();
    // Asks Qt for the month name directly, so the expected text depends neither on the translation
    // files nor on the machine's locale.
    const QLocale bulgarian(QLocale::Bulgarian, QLocale::Bulgaria);
    // Around midnight the page may have read the day before.
    EXPECT_TRUE(date.contains(bulgarian.monthName(today.month())) ||
                date.contains(bulgarian.monthName(today.addDays(-1).month())))
        << date.toStdString();
    // Bulgarian month names are in Cyrillic, so an English name in the text can only mean that the
    // wrong language was used.
    EXPECT_FALSE(date.contains(QLocale(QLocale::English).monthName(today.month()))) << date.toStdString();
}
