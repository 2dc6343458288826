/*
 * Checks what the network screen shows: the header rates, the tabs for diagnosis, speed test,
 * connections and app usage, and the text and layout helpers behind them. Tests of a tab or of the
 * whole view fill a Fixture, build a model from its engines() and put the widget on top, so the
 * model has to outlive the widget. Gates hold background work at a known point: the test looks at
 * the running state, opens the gate and waits until the model reports the end. The other tests
 * call the text, bar and grid functions directly.
 */
#include "Network/AppTrafficListModel.h"
#include "Network/AppTrafficRowDelegate.h"
#include "Network/ConnectionsTab.h"
#include "Network/DoctorRow.h"
#include "Network/DoctorTab.h"
#include "Network/InterfaceListModel.h"
#include "Network/NetworkModel.h"
#include "Network/NetworkTexts.h"
#include "Network/NetworkView.h"
#include "Network/RowList.h"
#include "Network/SpeedGauge.h"
#include "Network/SpeedTestTab.h"
#include "Network/UsageTab.h"

#include "Design/AdaptiveGrid.h"
#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/FittedLabel.h"
#include "Design/NoticeBanner.h"
#include "Design/StatTile.h"
#include "Design/SymbolIcon.h"
#include "Support/WaitFor.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTabBar>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace velmora;
using namespace velmora::app;
using velmora::test::waitFor;
using Status = DoctorCheck::Status;

namespace {

// Engines over fixed answers. The doctor, the speed test and the sampler
// each wait for their gate before they answer, so a test sees the running
// state for as long as it likes.
struct Fixture {
    // A gate starts without permits, and each release() lets one call through. Permits are
    // counted, so a release made before the worker arrives at the gate is not lost.
    std::shared_ptr<QSemaphore> doctorGate = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> speedGate = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> sampleGate = std::make_shared<QSemaphore>();
    // Held through a shared pointer so that the copy inside the sampler and the test see the same
    // number.
    std::shared_ptr<std::atomic<int>> samples = std::make_shared<std::atomic<int>>(0);
    DoctorReport report;
    SpeedTestResult speed;
    QList<AppTraffic> apps;
    NetworkSnapshot snapshot;

    // The answers are captured by value and the gates by shared pointer. Changing the report,
    // speed, apps or snapshot after this call does not reach the engines, so tests fill them in
    // before they build the model.
    NetworkEngines engines() const
    {
        NetworkEngines e;
        e.speedTestServer = QStringLiteral("speed.example.net");
        e.snapshot = [snapshot = snapshot] { return snapshot; };
        e.counters = [] { return QMap<QString, TrafficCounter>(); };
        e.nowMs = [] { return qint64(0); };
        e.doctor = [gate = doctorGate, report = report](const std::function<void(const DoctorCheck&)>& onCheck) {
            for (const DoctorCheck& check : report.checks)
                onCheck(check);
            // All rows have been announced by now, so while the gate is closed the run has its
            // rows but no report.
            gate->acquire();
            return report;
        };
        e.speedTest = [gate = speedGate, speed = speed](const std::function<void(const SpeedTestPhase&)>& progress,
                                                         std::stop_token stop) {
            progress(SpeedTestPhase::latency());
            // Waits in steps of 10 ms instead of blocking for good, so that a stop request is
            // noticed even if the gate is never opened.
            while (!gate->tryAcquire(1, 10)) {
                if (stop.stop_requested())
                    throw SpeedTestError::cancelled();
            }
            return speed;
        };
        e.sampler = [gate = sampleGate, samples = samples, apps = apps](double) {
            ++*samples;
            gate->acquire();
            return apps;
        };
        return e;
    }
};

DoctorCheck check(const char* id, Status status, std::optional<QString> fix = std::nullopt)
{
    return {QString::fromLatin1(id), QStringLiteral("Title %1").arg(id), status, QStringLiteral("Detail"), fix};
}

} // namespace

TEST(NetworkView, VerdictLookFollowsTheWorstStatus)
{
    // The colour and the symbol come from the worst status alone. Skipped ranks highest as a
    // number but is no problem in itself, so it gets the same green check mark as a pass.
    const struct {
        const char* name;
        Status worst;
        const char* symbol;
        QColor color;
    } cases[] = {
        {"all passed", Status::pass, "checkmark.circle.fill", SystemColor::green()},
        {"a warning, no failure", Status::warning, "exclamationmark.triangle.fill", SystemColor::orange()},
        {"one failure", Status::fail, "xmark.octagon.fill", SystemColor::red()},
        {"worst skipped", Status::skipped, "checkmark.circle.fill", SystemColor::green()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The last row has a fix in every case, even when it passed. The fix line thus depends on
        // there being a text, not on the status.
        f.report.checks = {check("link", Status::pass), check("wifi", Status::skipped),
                           check("router", c.worst, QStringLiteral("Restart it."))};
        f.report.verdict = QStringLiteral("Verdict");
        f.report.worst = c.worst;
        NetworkModel model(f.engines());
        DoctorTab tab(model);
        // The tab is not shown in this test, so isVisible() would be false for all its children.
        // isHidden() tells whether a widget itself was hidden.
        EXPECT_TRUE(tab.verdict()->isHidden());
        EXPECT_TRUE(tab.checksCard()->isHidden());
        model.diagnose();
        f.doctorGate->release();
        ASSERT_TRUE(waitFor([&] { return model.doctorReport().has_value(); }));
        EXPECT_FALSE(tab.verdict()->isHidden());
        EXPECT_EQ(tab.verdictText()->text(), "Verdict");
        EXPECT_EQ(tab.verdictSymbol()->symbol(), QString::fromLatin1(c.symbol));
        EXPECT_EQ(tab.verdictSymbol()->tint(), c.color);
        // Must stop here if the count is wrong, as the rows below are reached by position.
        ASSERT_EQ(tab.rows().size(), 3);
        // A skipped row keeps its own look whatever the verdict.
        EXPECT_EQ(tab.rows()[1]->statusSymbol()->symbol(), "minus.circle");
        EXPECT_EQ(tab.rows()[1]->fixLabel(), nullptr);
        ASSERT_NE(tab.rows()[2]->fixLabel(), nullptr);
        EXPECT_EQ(tab.rows()[2]->fixLabel()->text(), "Restart it.");
        EXPECT_TRUE(tab.progressRow()->isHidden());
    }
}

TEST(NetworkView, DoctorButtonAndRowsFollowTheRun)
{
    Fixture f;
    f.report.checks = {check("link", Status::pass), check("router", Status::fail)};
    f.report.worst = Status::fail;
    NetworkModel model(f.engines());
    DoctorTab tab(model);
    // Shown on purpose: isVisible() can be true only when the parents are visible too.
    tab.show();
    EXPECT_EQ(tab.runButton()->text(), "Diagnose My Internet");
    EXPECT_TRUE(tab.runButton()->isEnabled());
    model.diagnose();
    EXPECT_EQ(tab.runButton()->text(), "Checking…");
    EXPECT_FALSE(tab.runButton()->isEnabled());
    // Rows arrive one by one with "Checking…" after them until the report.
    ASSERT_TRUE(waitFor([&] { return tab.rows().size() == 2; }));
    EXPECT_TRUE(tab.checksCard()->isVisible());
    // This state is stable because the gate is still closed. Both rows have arrived but the report
    // has not, so the progress line stays after them and the verdict remains hidden.
    EXPECT_TRUE(tab.progressRow()->isVisible());
    EXPECT_TRUE(tab.verdict()->isHidden());
    f.doctorGate->release();
    ASSERT_TRUE(waitFor([&] { return !model.diagnosing(); }));
    EXPECT_EQ(tab.runButton()->text(), "Diagnose My Internet");
    EXPECT_TRUE(tab.runButton()->isEnabled());
    EXPECT_FALSE(tab.progressRow()->isVisible());
    EXPECT_EQ(tab.rows().size(), 2);
}

// The wording of the start button depends on whether there are figures, not on whether a test was
// run. A cancelled run without a measurement leaves "Start Test", while a finished one changes it
// to "Test Again".
TEST(NetworkView, SpeedButtonsBannerAndDataUsedLine)
{
    Fixture f;
    f.speed.latencyMs = 14;
    f.speed.jitterMs = 2;
    f.speed.downloadMbps = 90;
    f.speed.uploadMbps = 40;
    f.speed.bytesUsed = 0;
    NetworkModel model(f.engines());
    SpeedTestTab tab(model);
    tab.show();
    EXPECT_EQ(tab.runButton()->text(), "Start Test");
    EXPECT_TRUE(tab.runButton()->isVisible());
    EXPECT_FALSE(tab.cancelButton()->isVisible());
    EXPECT_TRUE(tab.dataUsedLabel()->isHidden());
    EXPECT_EQ(tab.banner(), nullptr);
    EXPECT_EQ(tab.grid()->items().size(), 4);

    // Cancelled before any measure: every tile "—", "Start Test", the banner.
    model.runSpeedTest();
    EXPECT_TRUE(tab.cancelButton()->isVisible());
    EXPECT_FALSE(tab.runButton()->isVisible());
    // The running state is set at once, but the phase arrives from the worker later, so the
    // spinners can be checked only after this wait.
    ASSERT_TRUE(waitFor([&] { return model.speedPhase().has_value(); }));
    EXPECT_TRUE(tab.gauges()[2]->spinner()->isVisible()); // latency: ping and jitter spin
    EXPECT_TRUE(tab.gauges()[3]->spinner()->isVisible());
    EXPECT_FALSE(tab.gauges()[0]->spinner()->isVisible());
    tab.cancelButton()->click();
    ASSERT_TRUE(waitFor([&] { return !model.speedRunning(); }));
    EXPECT_EQ(tab.runButton()->text(), "Start Test");
    ASSERT_NE(tab.banner(), nullptr);
    EXPECT_EQ(tab.banner()->kind(), NoticeBanner::Kind::warning);
    EXPECT_EQ(tab.banner()->text(), "Cancelled.");
    // The notice offers no way to dismiss it; starting the next test is what removes it.
    EXPECT_EQ(tab.banner()->dismissButton(), nullptr);
    for (SpeedGauge* gauge : tab.gauges())
        EXPECT_EQ(gauge->valueLabel()->text(), "—");

    // A finished test that moved no data: "Test Again", no data-used line,
    // and the banner gone.
    model.runSpeedTest();
    // Checked while the gate is still closed, which shows that the banner goes at the start of a
    // run and not at its end.
    EXPECT_EQ(tab.banner(), nullptr);
    // The cancelled run left without taking a permit, so this one release belongs to the second
    // run.
    f.speedGate->release();
    ASSERT_TRUE(waitFor([&] { return !model.speedRunning(); }));
    EXPECT_EQ(tab.runButton()->text(), "Test Again");
    EXPECT_TRUE(tab.dataUsedLabel()->isHidden());
    EXPECT_EQ(tab.gauges()[0]->valueLabel()->text(), "90");
    EXPECT_EQ(tab.gauges()[0]->unitLabel()->text(), "Mbit/s");
    for (SpeedGauge* gauge : tab.gauges())
        EXPECT_FALSE(gauge->spinner()->isVisible());
}

TEST(NetworkView, DataUsedLineAtZeroAndOneByte)
{
    // An empty optional means that there is no line to show, which is why the label is hidden for
    // zero. A negative count is treated the same way.
    EXPECT_EQ(NetworkTexts::dataUsed(0), std::nullopt);
    EXPECT_EQ(NetworkTexts::dataUsed(-5), std::nullopt);
    EXPECT_EQ(NetworkTexts::dataUsed(1), "This test used 1 byte of data.");
    // Units go up in steps of 1000, so 187,400,000 bytes read as 187.4 MB; steps of 1024 would
    // give about 178.7.
    EXPECT_EQ(NetworkTexts::dataUsed(187'400'000), "This test used 187.4 MB of data.");

    Fixture f;
    f.speed.downloadMbps = 1;
    // The smallest count that brings up the line. It also needs the singular "byte".
    f.speed.bytesUsed = 1;
    NetworkModel model(f.engines());
    SpeedTestTab tab(model);
    tab.show();
    model.runSpeedTest();
    f.speedGate->release();
    ASSERT_TRUE(waitFor([&] { return !model.speedRunning(); }));
    EXPECT_TRUE(tab.dataUsedLabel()->isVisible());
    EXPECT_EQ(tab.dataUsedLabel()->text(), "This test used 1 byte of data.");
}

TEST(NetworkView, GaugeFormatsAndSpinners)
{
    SpeedTestResult speed;
    speed.latencyMs = 0.4;
    speed.jitterMs = 3.26;
    speed.downloadMbps = 93.6;
    // The phase only chooses the tile that spins. The number comes from the result, so the
    // download tile shows the measured 93.6 as 94 although the phase carries 0.
    const QList<NetworkTexts::Gauge> gauges = NetworkTexts::gauges(speed, SpeedTestPhase::download(0));
    ASSERT_EQ(gauges.size(), 4);
    // Speeds and ping are rounded to whole numbers, 93.6 to 94 and 0.4 to 0, and jitter to one
    // decimal, 3.26 to 3.3. A missing value is a dash, so it cannot be mistaken for a measured 0.
    const struct {
        const char* title;
        const char* value;
        const char* unit;
        const char* symbol;
        QColor color;
        bool active;
    } expected[] = {
        {"Download", "94", "Mbit/s", "arrow.down.circle.fill", SystemColor::blue(), true},
        {"Upload", "—", "Mbit/s", "arrow.up.circle.fill", SystemColor::purple(), false},
        {"Ping (latency)", "0", "ms", "timer", SystemColor::teal(), false},
        {"Jitter", "3.3", "ms", "waveform", SystemColor::orange(), false},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(gauges[i], (NetworkTexts::Gauge{QString::fromUtf8(expected[i].title),
                                                  QString::fromUtf8(expected[i].value),
                                                  QString::fromUtf8(expected[i].unit),
                                                  QString::fromUtf8(expected[i].symbol), expected[i].color,
                                                  expected[i].active}));
        // Symbols are chosen by plain text, so a misspelt name would compile; asking for the
        // symbol here finds it.
        EXPECT_TRUE(SymbolIcon::isAvailable(gauges[i].symbol));
    }
    // Which tile spins in each phase; none once the latency is measured.
    const struct {
        const char* name;
        std::optional<SpeedTestPhase> phase;
        // In the order of the tiles: download, upload, ping, jitter. Ping and jitter are measured
        // in the same phase and therefore spin together.
        bool active[4];
    } phases[] = {
        {"none", std::nullopt, {false, false, false, false}},
        {"latency", SpeedTestPhase::latency(), {false, false, true, true}},
        {"latency measured", SpeedTestPhase::latencyMeasured(1, 1), {false, false, false, false}},
        {"download", SpeedTestPhase::download(12), {true, false, false, false}},
        {"upload at 0", SpeedTestPhase::upload(0), {false, true, false, false}},
    };
    for (const auto& p : phases) {
        SCOPED_TRACE(p.name);
        // The result passed in is empty, so the tiles keep their dash even in phases that bring
        // figures of their own, such as latencyMeasured(1, 1).
        const QList<NetworkTexts::Gauge> list = NetworkTexts::gauges({}, p.phase);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(list[i].active, p.active[i]) << i;
            EXPECT_EQ(list[i].value, "—");
        }
    }
}

TEST(NetworkView, HeaderRatesTabsAndLiveRates)
{
    EXPECT_EQ(NetworkTexts::rate(0), "Zero KB/s");
    EXPECT_EQ(NetworkTexts::rate(1'234'567.9), "1.2 MB/s"); // whole bytes, file style
    // The fraction is cut before the unit is chosen. Rounding 999.9 up to 1000 would already move
    // it to the next unit.
    EXPECT_EQ(NetworkTexts::rate(999.9), "999 bytes/s");

    Fixture f;
    NetworkModel model(f.engines());
    {
        // The view gets a scope of its own so that it is destroyed before the model. The snapshot
        // requested when the view was shown may arrive after that, and the model still takes it.
        NetworkView view(model);
        EXPECT_EQ(view.downRateLabel()->text(), "Zero KB/s");
        EXPECT_EQ(view.upRateLabel()->text(), "Zero KB/s");
        EXPECT_EQ(view.downRateLabel()->parentWidget()->toolTip(), "Live traffic on all network connections");
        ASSERT_EQ(view.tabBar()->count(), 4);
        // In a Qt tab text a single & marks a keyboard shortcut, so a visible one has to be
        // written twice.
        const char* tabs[] = {"Diagnose", "Speed Test", "Connections", "Apps && Usage"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(view.tabBar()->tabText(i), QString::fromUtf8(tabs[i]));
        EXPECT_EQ(view.tab(), NetworkView::Tab::doctor);
        // Building the view does not start the live rates. Showing it does, and hiding it stops
        // them, so nothing is polled for a screen that is out of sight.
        EXPECT_FALSE(model.isLive());
        view.show();
        EXPECT_TRUE(model.isLive());
        view.tabBar()->setCurrentIndex(int(NetworkView::Tab::connections));
        EXPECT_EQ(view.tab(), NetworkView::Tab::connections);
        EXPECT_TRUE(model.isLive()); // tabs neither start nor stop the rates
        view.hide();
        EXPECT_FALSE(model.isLive());
    }
    ASSERT_TRUE(waitFor([&] { return model.snapshot().has_value(); }));
}

// Excellent reaches down to -60, good to -67, fair to -75, and anything lower is weak. The limits
// at -67 and -75 are also where the doctor's Wi-Fi check changes its status, so the two should be
// changed together. Excellent and good share the colour green, and only the word tells them apart.
TEST(NetworkView, WifiQualityBoundsAndValues)
{
    const struct {
        int rssi;
        const char* signal;
        QColor color;
    } cases[] = {
        {-58, "-58 dBm · Excellent", SystemColor::green()}, {-60, "-60 dBm · Excellent", SystemColor::green()},
        {-61, "-61 dBm · Good", SystemColor::green()},      {-67, "-67 dBm · Good", SystemColor::green()},
        {-68, "-68 dBm · Fair", SystemColor::orange()},     {-75, "-75 dBm · Fair", SystemColor::orange()},
        {-76, "-76 dBm · Weak", SystemColor::red()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rssi);
        WiFiInfo wifi;
        wifi.rssi = c.rssi;
        EXPECT_EQ(NetworkTexts::signal(wifi), QString::fromUtf8(c.signal));
        EXPECT_EQ(NetworkTexts::qualityColor(wifi.quality()), c.color);
    }
    WiFiInfo wifi;
    // The link speed is cut, not rounded, so 866.7 reads as 866, the same as in the doctor's text.
    wifi.transmitRate = 866.7;
    EXPECT_EQ(NetworkTexts::linkSpeed(wifi), "866 Mbit/s");
    EXPECT_EQ(NetworkTexts::band(wifi), std::nullopt);
    wifi.channel = 36;
    EXPECT_EQ(NetworkTexts::band(wifi), std::nullopt); // a channel alone shows no band
    wifi.band = QStringLiteral("5 GHz");
    EXPECT_EQ(NetworkTexts::band(wifi), "5 GHz · channel 36");
    wifi.channel.reset();
    EXPECT_EQ(NetworkTexts::band(wifi), "5 GHz");
    // Three servers at most, in the order given, and a dash when there are none.
    EXPECT_EQ(NetworkTexts::dnsServers({"a", "b", "c", "d"}), "a, b, c");
    EXPECT_EQ(NetworkTexts::dnsServers({}), "—");
}

TEST(NetworkView, ConnectionsTabCardsFromTheSnapshot)
{
    Fixture f;
    NetworkInterfaceInfo eth;
    eth.bsdName = QStringLiteral("enp3s0");
    eth.displayName = QStringLiteral("Ethernet");
    eth.kind = NetworkInterfaceInfo::Kind::ethernet;
    eth.isUp = true;
    eth.ipv4 = {QStringLiteral("192.0.2.7")};
    eth.bytesIn = 1;
    eth.bytesOut = 2'500'000;
    f.snapshot.interfaces = {eth};
    f.snapshot.dnsServers = {QStringLiteral("192.0.2.53")};
    NetworkModel model(f.engines());
    ConnectionsTab tab(model);
    // Until the first snapshot arrives the tab has nothing to build its cards from and says that
    // it is waiting.
    EXPECT_TRUE(tab.isWaiting());
    model.refresh();
    ASSERT_TRUE(waitFor([&] { return model.snapshot().has_value(); }));
    EXPECT_FALSE(tab.isWaiting());
    // A wired machine: no Wi-Fi card; the router card and the list stay.
    EXPECT_EQ(tab.wifiCard(), nullptr);
    ASSERT_NE(tab.routerCard(), nullptr);
    QStringList values;
    // The labels are found by their object name, so renaming it in the card would leave this list
    // empty.
    for (QLabel* label : tab.routerCard()->findChildren<QLabel*>(QStringLiteral("value")))
        values.append(label->text());
    // The snapshot has no gateway, which gives the dash. The card is still shown, because the DNS
    // servers are known without a router address.
    EXPECT_EQ(values, (QStringList{"—", "192.0.2.53"}));
    const InterfaceListModel* list = tab.interfaces();
    ASSERT_EQ(list->rowCount(), 1);
    const QModelIndex row = list->index(0, 0);
    EXPECT_EQ(row.data().toString(), "Ethernet (enp3s0)");
    EXPECT_EQ(row.data(InterfaceListModel::TotalsRole).toString(), "↓ 1 byte  ↑ 2.5 MB");
    EXPECT_EQ(row.data(InterfaceListModel::StateRole).toString(), "Connected");
    EXPECT_EQ(row.data(InterfaceListModel::SymbolRole).toString(), "cable.connector");
    // The height must follow the rows; at zero the list would be filled but invisible.
    EXPECT_GT(tab.interfaceList()->height(), 0);
}

// IPv4 addresses come first, and with two of them IPv6 is left out. With one, the first IPv6
// address that is not link-local is added, so fe80::1 is passed over for 2001:db8::1. Being
// connected takes both an interface that is up and an address that counts: a link-local one alone
// is not enough, and an address on an interface that is down is shown but does not make it
// connected.
TEST(NetworkView, AddressLineAndState)
{
    const struct {
        const char* name;
        bool up;
        QStringList ipv4;
        QStringList ipv6;
        const char* line;
        bool connected;
    } cases[] = {
        {"two IPv4 hide IPv6", true, {"192.0.2.1", "192.0.2.2"}, {"2001:db8::1"}, "192.0.2.1 · 192.0.2.2", true},
        {"IPv4 then the first global IPv6", true, {"192.0.2.1"}, {"fe80::1", "2001:db8::1", "2001:db8::2"},
         "192.0.2.1 · 2001:db8::1", true},
        {"link-local only", true, {}, {"fe80::1"}, "No address", false},
        {"up without address", true, {}, {}, "No address", false},
        {"down with an address", false, {"192.0.2.1"}, {}, "192.0.2.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkInterfaceInfo interface;
        interface.bsdName = QStringLiteral("eth0");
        interface.displayName = QStringLiteral("Ethernet");
        interface.isUp = c.up;
        interface.ipv4 = c.ipv4;
        interface.ipv6 = c.ipv6;
        InterfaceListModel list;
        list.setInterfaces({interface});
        const QModelIndex row = list.index(0, 0);
        EXPECT_EQ(row.data(InterfaceListModel::AddressRole).toString(), QString::fromUtf8(c.line));
        EXPECT_EQ(row.data(InterfaceListModel::ConnectedRole).toBool(), c.connected);
        EXPECT_EQ(row.data(InterfaceListModel::StateRole).toString(), c.connected ? "Connected" : "Not connected");
    }
    // Covers the kinds one by one, so that a changed symbol is noticed for the exact kind it
    // belongs to.
    const struct {
        NetworkInterfaceInfo::Kind kind;
        const char* symbol;
    } symbols[] = {{NetworkInterfaceInfo::Kind::wifi, "wifi"},
                   {NetworkInterfaceInfo::Kind::ethernet, "cable.connector"},
                   {NetworkInterfaceInfo::Kind::cellular, "antenna.radiowaves.left.and.right"},
                   {NetworkInterfaceInfo::Kind::vpn, "lock.shield"},
                   {NetworkInterfaceInfo::Kind::other, "network"}};
    for (const auto& s : symbols) {
        EXPECT_EQ(NetworkTexts::interfaceSymbol(s.kind), QString::fromLatin1(s.symbol));
        EXPECT_TRUE(SymbolIcon::isAvailable(QString::fromLatin1(s.symbol))) << s.symbol;
    }
}

// A sample in which no app used the network says so; it does not ask for
// the measurement again as if none had run.
TEST(NetworkView, AQuietSampleSaysNoAppUsedTheNetwork)
{
    // No apps are set, so the sample finishes properly but has nothing to list.
    Fixture f;
    NetworkModel model(f.engines());
    UsageTab tab(model);
    tab.show();
    EXPECT_FALSE(model.appsMeasured());
    EXPECT_EQ(tab.emptyText()->text(), "Press Measure to see which apps send or receive data right now.");
    tab.measureButton()->click();
    EXPECT_EQ(tab.emptyText()->text(), "Measuring…");
    f.sampleGate->release();
    ASSERT_TRUE(waitFor([&] { return !model.loadingApps(); }));
    EXPECT_TRUE(model.appsMeasured());
    // The list is as empty as it was before the measurement. What separates the two texts is
    // appsMeasured(), which has become true in the meantime.
    EXPECT_TRUE(model.apps().isEmpty());
    EXPECT_TRUE(tab.emptyText()->isVisible());
    EXPECT_FALSE(tab.listCard()->isVisible());
    EXPECT_EQ(tab.emptyText()->text(),
              "No app sent or received data in the last 2 seconds. Press Measure to look again.");
    EXPECT_EQ(tab.measureButton()->text(), "Measure");
}

TEST(NetworkView, TwentyAppsShowFifteenRowsAndTheBusiestFillsItsBar)
{
    Fixture f;
    // The two numbers add up to the app's total. Each step takes 100 from the first and adds 1 to
    // the second, so the totals fall from 2000 for app0 to 119 for app19.
    for (int i = 0; i < 20; ++i)
        f.apps.append({QStringLiteral("app%1").arg(i), std::uint64_t(2000 - 100 * i), std::uint64_t(i)});
    // The busiest total lies past the rows shown.
    f.apps.append({QStringLiteral("late"), 5000, 0});
    NetworkModel model(f.engines());
    UsageTab tab(model);
    tab.resize(860, 1200);
    tab.show();
    EXPECT_EQ(tab.emptyText()->text(), "Press Measure to see which apps send or receive data right now.");
    // Appearing with no list yet starts a measurement without a click, and the button is disabled
    // until it ends.
    tab.appear();
    EXPECT_EQ(tab.measureButton()->text(), "Measuring…");
    EXPECT_FALSE(tab.measureButton()->isEnabled());
    EXPECT_EQ(tab.emptyText()->text(), "Measuring…");
    f.sampleGate->release();
    ASSERT_TRUE(waitFor([&] { return !model.loadingApps(); }));
    EXPECT_EQ(tab.measureButton()->text(), "Measure");
    EXPECT_EQ(model.apps().size(), 21);
    ASSERT_EQ(tab.apps()->rowCount(), 15);
    EXPECT_TRUE(tab.listCard()->isVisible());
    EXPECT_FALSE(tab.emptyText()->isVisible());
    // The list is exactly as tall as its fifteen rows, so none of them is cut off.
    EXPECT_EQ(tab.appList()->height(), 15 * tab.appList()->sizeHintForRow(0));
    // The scale is taken from all 21 apps, not from the fifteen shown. The app with 5000 is out of
    // sight, yet it sets the full width, so the top row with its 2000 fills two fifths.
    EXPECT_DOUBLE_EQ(tab.apps()->busiest(), 5000);

    const QRect row(0, 0, 800, 40);
    const QRectF full = AppTrafficRowDelegate::barRect(row, AppTraffic{"x", 5000, 0}, 5000);
    // Both directions count together: 2000 and 500 make 2500, half of the busiest 5000, so the bar
    // is half as long.
    const QRectF half = AppTrafficRowDelegate::barRect(row, AppTraffic{"x", 2000, 500}, 5000);
    EXPECT_DOUBLE_EQ(half.width(), full.width() / 2);
    // QRect::right() is one less than the real edge, 799 for a width of 800, hence the + 1. A full
    // bar ends one gap before the totals column, so the two never overlap.
    EXPECT_DOUBLE_EQ(full.left() + full.width(),
                     row.right() + 1 - AppTrafficRowDelegate::horizontalMargin - AppTrafficRowDelegate::totalsColumn
                         - AppTrafficRowDelegate::spacing);

    // Showing the tab again with a list does not sample again.
    tab.appear();
    EXPECT_FALSE(model.loadingApps());
    // Still the one sample from the first appear(); a list that is already there is kept until the
    // user asks again.
    EXPECT_EQ(*f.samples, 1);
}

TEST(NetworkView, AllZeroBarsAreFourPixelsWide)
{
    QList<AppTraffic> apps;
    for (int i = 0; i < 3; ++i)
        apps.append({QStringLiteral("idle%1").arg(i), 0, 0});
    AppTrafficListModel list;
    list.setApps(apps);
    // With a busiest total of 0 no share can be worked out by division, so this case needs its own
    // answer: each bar falls back to the minimum width.
    EXPECT_DOUBLE_EQ(list.busiest(), 0);
    for (int i = 0; i < list.rowCount(); ++i)
        EXPECT_DOUBLE_EQ(AppTrafficRowDelegate::barRect(QRect(0, 0, 800, 40), list.app(i), list.busiest()).width(), 4);
    // A quiet application beside a busy one keeps the minimum too.
    EXPECT_DOUBLE_EQ(NetworkTexts::barWidth(400, AppTraffic{"q", 0, 0}, 1e9), 4);
    EXPECT_EQ(list.index(0, 0).data(AppTrafficListModel::TotalsRole).toString(), "↓ Zero KB  ↑ Zero KB");
}

TEST(NetworkView, UsageTilesFollowTheRates)
{
    Fixture f;
    NetworkModel model(f.engines());
    UsageTab tab(model);
    // The live rates are not started here, so the tiles show the rates of a model that has not
    // measured anything yet.
    EXPECT_EQ(tab.downloadTile()->valueLabel()->text(), "Zero KB/s");
    EXPECT_EQ(tab.uploadTile()->valueLabel()->text(), "Zero KB/s");
    EXPECT_EQ(tab.downloadTile()->titleLabel()->text(), "Downloading now");
}

TEST(AdaptiveGrid, ColumnsOfAtLeastTheMinimum)
{
    // A column needs 190 pixels and each gap between two columns 12. Two columns need 190 + 12 +
    // 190 = 392, so 391 still gives one, and three need 594. Six need 6 * 190 + 5 * 12 = 1200
    // exactly. Even a width of 0 gives one column, so the count can always be used as a divisor.
    const struct {
        int width;
        int columns;
    } cases[] = {{0, 1}, {189, 1}, {190, 1}, {391, 1}, {392, 2}, {594, 3}, {852, 4}, {1200, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(AdaptiveGrid::columnsFor(c.width, 190, 12), c.columns) << c.width;
    AdaptiveGrid grid(190, 12);
    for (int i = 0; i < 4; ++i)
        grid.addWidget(new QWidget);
    grid.resize(500, 200);
    // Qt holds back the resize event of a hidden widget until it is shown, so the column count is
    // read after this call.
    grid.show();
    EXPECT_EQ(grid.columnCount(), 2);
    grid.resize(900, 200);
    EXPECT_EQ(grid.columnCount(), 4);

    // A capped grid starts at its most columns and never goes past them.
    AdaptiveGrid capped(190, 12, nullptr, 3);
    for (int i = 0; i < 4; ++i)
        capped.addWidget(new QWidget);
    // Read before any size was set, so this is the starting value and not the result of a layout.
    EXPECT_EQ(capped.columnCount(), 3);
    capped.resize(1200, 200);
    capped.show();
    EXPECT_EQ(capped.columnCount(), 3);
    // Below its cap the grid follows the width as usual: 400 has room for two columns, as three
    // would need 594.
    capped.resize(400, 200);
    EXPECT_EQ(capped.columnCount(), 2);
}
