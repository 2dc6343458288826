#include "Shell/Widget/WidgetModel.h"
#include "Design/SymbolIcon.h"
#include "Shell/WidgetPanel.h"

#include "Design/Brand.h"
#include "Health/HealthMonitor.h"
#include "Health/LiveBadge.h"
#include "Health/MetricTile.h"
#include "Health/MonitorFixture.h"
#include "Shell/Widget/WidgetInsightLine.h"
#include "Support/AppFixture.h"
#include "Support/CountingHealth.h"
#include "Support/TestEnv.h"
#include "Support/WaitFor.h"
#include "Network/Reachability.h"
#include "Platform/NVMeLogSource.h"
#include "Platform/SmartStatusSource.h"
#include "System/SystemProbe.h"

#include <QCheckBox>
#include <QLabel>
#include <QTcpServer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;
using velmora::test::CountingHealth;
using velmora::test::waitFor;

namespace {

using M = HealthMetric;

QList<HealthMetric> tileMetrics(const WidgetPanel& panel)
{
    QList<HealthMetric> metrics;
    for (const MetricTile* tile : panel.tiles())
        metrics.append(tile->metric());
    return metrics;
}

class WidgetPanelTest : public ::testing::Test {
protected:
    AppFixture app;
    QSettings* defaults = app.defaults.get();
    CountingHealth health;
    DiskSpace home; // the home volume as the fake reader gives it
    bool battery = true; // whether the machine has an internal battery
    bool logNeedsAdmin = true; // whether an NVMe disk keeps its health log from the user
    WidgetModel model{*app.defaults, app.make(), [this] { return home; }, [this] { return battery; },
                      [this] { return logNeedsAdmin; }};

    void SetUp() override { model.setHealth(&health); }
};

} // namespace

// A machine without a battery: its tile says so, instead of waiting for a
// reading that never comes.
TEST_F(WidgetPanelTest, WithoutABatteryTheTileSaysNoBattery)
{
    battery = false;
    WidgetPanel panel(model, false);
    ASSERT_EQ(tileMetrics(panel), (QList<HealthMetric>{M::freeSpace, M::ssdTemperature, M::battery, M::latency}));
    const QString unknown = QStringLiteral("Not available yet");
    QStringList values;
    for (const MetricTile* tile : panel.tiles())
        values.append(tile->value());
    EXPECT_EQ(values, (QStringList{unknown, unknown, QStringLiteral("No battery"), unknown}));
    // The text stays through a new reading without battery figures.
    SystemSnapshot reading;
    reading.latencyMs = 17.5;
    health.shown = reading;
    model.notifyReading();
    EXPECT_EQ(panel.tiles()[2]->value(), QStringLiteral("No battery"));
    EXPECT_EQ(model.unavailableText(M::battery), QStringLiteral("No battery"));
    EXPECT_EQ(model.unavailableText(M::latency), unknown);
    battery = true;
    EXPECT_EQ(model.unavailableText(M::battery), unknown);
}

TEST_F(WidgetPanelTest, TheDefaultMetricsShowAsTilesWithoutReadings)
{
    const QString unknown = QStringLiteral("Not available yet");
    const auto values = [](const WidgetPanel& panel) {
        QStringList out;
        for (const MetricTile* tile : panel.tiles())
            out.append(tile->value());
        return out;
    };
    WidgetPanel panel(model, false);
    EXPECT_EQ(tileMetrics(panel), (QList<HealthMetric>{M::freeSpace, M::ssdTemperature, M::battery, M::latency}));
    for (const MetricTile* tile : panel.tiles())
        EXPECT_TRUE(tile->isCompact());
    // Nothing known: every tile says so instead of showing a bare dash.
    EXPECT_EQ(values(panel), QStringList(4, unknown));

    // The free space is the home volume's, read as the home screen reads it.
    home = DiskSpace{DiskSpace::Values{98'765'432'100, 500'000'000'000}};
    panel.show();
    EXPECT_EQ(values(panel), (QStringList{QStringLiteral("98.8 GB"), unknown, unknown, unknown}));

    // The monitor's reading reaches the tiles when it changes; the home
    // volume's free space stands over the monitor's.
    SystemSnapshot reading;
    reading.freeBytes = 123'456'789'012;
    reading.latencyMs = 17.5;
    health.shown = reading;
    model.notifyReading();
    // The reading has no disk temperature: that tile now says why.
    const QString noSensor = QStringLiteral("No sensor");
    EXPECT_EQ(values(panel), (QStringList{QStringLiteral("98.8 GB"), noSensor, unknown, QStringLiteral("18 ms")}));
    // When the home volume cannot be read, the monitor's free space shows.
    home = DiskSpace{};
    model.notifyReading();
    EXPECT_EQ(values(panel), (QStringList{QStringLiteral("123.5 GB"), noSensor, unknown, QStringLiteral("18 ms")}));
    EXPECT_FALSE(panel.showsChoice());
    EXPECT_TRUE(panel.nothingChosenLabel()->isHidden());
    EXPECT_EQ(panel.width(), WidgetPanel::panelWidth);
}

TEST_F(WidgetPanelTest, TheChoiceListTicksTheStoredMetricsAndStoresNewTicks)
{
    defaults->setValue(WidgetModel::metricsKey, QStringLiteral("latency,freeSpace,,bogus,latency"));
    WidgetPanel panel(model, false);
    EXPECT_EQ(tileMetrics(panel), (QList<HealthMetric>{M::freeSpace, M::latency}));

    panel.chooseButton()->click();
    ASSERT_TRUE(panel.showsChoice());
    EXPECT_EQ(panel.chooseButton()->toolTip(), QStringLiteral("Done"));
    QStringList ticked;
    for (const QCheckBox* box : panel.choiceBoxes()) {
        if (box->isChecked())
            ticked.append(box->text());
    }
    EXPECT_EQ(ticked, (QStringList{"Free space", "Internet delay"}));

    panel.choiceBoxes()[static_cast<int>(M::ssdWear)]->click();
    EXPECT_EQ(defaults->value(WidgetModel::metricsKey).toString(), QStringLiteral("freeSpace,ssdWear,latency"));

    for (QCheckBox* box : panel.choiceBoxes()) {
        if (box->isChecked())
            box->click();
    }
    EXPECT_EQ(defaults->value(WidgetModel::metricsKey).toString(), QString());
    panel.chooseButton()->click();
    EXPECT_FALSE(panel.showsChoice());
    EXPECT_EQ(panel.chooseButton()->toolTip(), QStringLiteral("Choose what to show"));
    EXPECT_TRUE(panel.tiles().isEmpty());
    EXPECT_FALSE(panel.nothingChosenLabel()->isHidden());
    EXPECT_EQ(panel.nothingChosenLabel()->text(),
              QStringLiteral("Nothing chosen yet. Press the slider button to pick what to show."));
}

TEST_F(WidgetPanelTest, AChangeInOnePanelShowsInTheOther)
{
    WidgetPanel menuBar(model, false);
    WidgetPanel desktop(model, true);
    menuBar.setCustomizing(true);
    menuBar.choiceBoxes()[static_cast<int>(M::crashes)]->click();
    EXPECT_EQ(tileMetrics(desktop),
              (QList<HealthMetric>{M::freeSpace, M::ssdTemperature, M::battery, M::latency, M::crashes}));
}

TEST_F(WidgetPanelTest, EachPanelOnScreenHoldsOneClaimOnLiveReadings)
{
    auto menuBar = std::make_unique<WidgetPanel>(model, false);
    WidgetPanel desktop(model, true);
    menuBar->show();
    desktop.show();
    EXPECT_EQ(health.clients, 2);
    desktop.hide();
    desktop.hide();
    EXPECT_EQ(health.clients, 1);
    menuBar.reset(); // destroyed while shown
    EXPECT_EQ(health.clients, 0);
    desktop.show();
    EXPECT_EQ(health.clients, 1);
}

TEST_F(WidgetPanelTest, ButtonsOpenTheAppAndPinOrUnpin)
{
    WidgetPanel menuBar(model, false);
    int mainWindowRequests = 0;
    int pins = 0;
    QObject::connect(&menuBar, &WidgetPanel::showMainWindow, [&] { ++mainWindowRequests; });
    QObject::connect(&menuBar, &WidgetPanel::pinToDesktop, [&] { ++pins; });
    EXPECT_EQ(menuBar.pinButton()->toolTip(), QStringLiteral("Pin to the desktop"));
    EXPECT_EQ(menuBar.openButton()->toolTip(), QStringLiteral("Open Quenfold"));

    app.model->setSelection(SidebarItem::report);
    menuBar.openButton()->click();
    EXPECT_EQ(mainWindowRequests, 1);
    EXPECT_EQ(app.model->selection(), SidebarItem::home);
    menuBar.tiles()[1]->click();
    EXPECT_EQ(mainWindowRequests, 2);
    EXPECT_EQ(app.model->selection(), SidebarItem::insights);
    ASSERT_TRUE(waitFor([&] { return health.selected.has_value(); }));
    EXPECT_EQ(health.selected, M::ssdTemperature);

    menuBar.pinButton()->click();
    EXPECT_EQ(pins, 1);
    WidgetPanel desktop(model, true);
    int unpins = 0;
    QObject::connect(&desktop, &WidgetPanel::removeFromDesktop, [&] { ++unpins; });
    EXPECT_EQ(desktop.pinButton()->toolTip(), QStringLiteral("Remove from the desktop"));
    desktop.pinButton()->click();
    EXPECT_EQ(unpins, 1);
}

// Until the monitor has a reading the body says it is reading; the header
// stays usable.
TEST_F(WidgetPanelTest, BeforeTheFirstReadingTheBodySaysReading)
{
    WidgetPanel panel(model, false);
    panel.show();
    EXPECT_FALSE(panel.readingIndicator()->isHidden());
    EXPECT_FALSE(panel.showsReadings());
    EXPECT_TRUE(panel.chooseButton()->isEnabled());
    const QList<QLabel*> labels = panel.readingIndicator()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("Reading…"));

    health.shown = SystemSnapshot();
    model.notifyReading();
    EXPECT_TRUE(panel.readingIndicator()->isHidden());
    EXPECT_TRUE(panel.showsReadings());
    // Customising replaces both.
    panel.setCustomizing(true);
    EXPECT_TRUE(panel.readingIndicator()->isHidden());
    EXPECT_FALSE(panel.showsReadings());
}

// The readings start with the first insight of warning or above, in the
// monitor's order; it opens Insights.
TEST_F(WidgetPanelTest, TheInsightLineShowsTheFirstWarningOrWorse)
{
    using S = HealthSeverity;
    const auto insight = [](const char* id, S severity) {
        return Insight{QString::fromLatin1(id), severity, QStringLiteral("Title of ") + QString::fromLatin1(id),
                       QString(), Insight::Action::none};
    };
    health.shown = SystemSnapshot();
    health.shownInsights = {insight("info", S::info), insight("warning", S::warning),
                            insight("critical", S::critical)};
    WidgetPanel panel(model, true);
    int mainWindowRequests = 0;
    QObject::connect(&panel, &WidgetPanel::showMainWindow, [&] { ++mainWindowRequests; });
    WidgetInsightLine* line = panel.insightLine();
    ASSERT_FALSE(line->isHidden());
    EXPECT_EQ(line->insight().id, QStringLiteral("warning"));
    EXPECT_EQ(line->text(), QStringLiteral("Title of warning"));
    EXPECT_EQ(line->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(line->color(), SystemColor::orange());
    app.model->setSelection(SidebarItem::report);
    line->click();
    EXPECT_EQ(mainWindowRequests, 1);
    EXPECT_EQ(app.model->selection(), SidebarItem::insights);

    health.shownInsights = {insight("critical", S::critical)};
    model.notifyReading();
    EXPECT_EQ(line->symbol(), QStringLiteral("xmark.octagon.fill"));
    EXPECT_EQ(line->color(), SystemColor::red());

    health.shownInsights = {insight("good", S::good), insight("info", S::info)};
    model.notifyReading();
    EXPECT_TRUE(line->isHidden());
    health.shownInsights.clear();
    model.notifyReading();
    EXPECT_TRUE(line->isHidden());
}

// A tile without a value says why once a reading lacks it: no sensor for
// the disk temperature, the rights the disk's wear needs, no startup
// measure on this desktop, no connection for the internet delay.
TEST_F(WidgetPanelTest, ATileWithoutAValueSaysWhyAfterAReading)
{
    defaults->setValue(WidgetModel::metricsKey, QStringLiteral("ssdTemperature,ssdWear,latency"));
    WidgetPanel panel(model, false);
    const auto values = [&panel] {
        QStringList out;
        for (const MetricTile* tile : panel.tiles())
            out.append(tile->value());
        return out;
    };
    const QString unknown = QStringLiteral("Not available yet");
    EXPECT_EQ(values(), QStringList(3, unknown));

    SystemSnapshot failed; // neither a temperature, a health log nor a ping answer
    health.shown = failed;
    model.notifyReading();
    const QStringList why{QStringLiteral("No sensor"), QStringLiteral("Needs admin rights"),
                          QStringLiteral("No connection")};
    EXPECT_EQ(values(), why);
    // A disk without an NVMe log gives no wear to anyone.
    logNeedsAdmin = false;
    EXPECT_EQ(model.unavailableText(M::ssdWear), QStringLiteral("Not reported"));
    EXPECT_EQ(model.unavailableText(M::startup), QStringLiteral("Not measured here"));
    logNeedsAdmin = true;

    SystemSnapshot read;
    read.disk = DiskHealthSample{test::kNow, QStringLiteral("nvme0"), 4, 0, 41, 1e12};
    read.latencyMs = 21;
    health.shown = read;
    model.notifyReading();
    EXPECT_EQ(values(), (QStringList{QStringLiteral("41 °C"), QStringLiteral("4%"), QStringLiteral("21 ms")}));

    // The sensor or the connection goes away again.
    health.shown = failed;
    model.notifyReading();
    EXPECT_EQ(values(), why);
}

// The application's monitor: its compact live badge in the header, its
// insights in the warning line, its claim on live readings.
TEST(WidgetPanelMonitor, TheHeaderCarriesTheLiveBadgeAndTheLineTheMonitorsWarning)
{
    SystemSnapshot worn = test::reading(test::kNow, test::kBoot);
    worn.batteryMaxCapacityPercent = 70;
    worn.batteryCycles = 812;
    test::MonitorFixture f;
    f.storeHistory({worn});
    AppModel& app = f.make();
    HealthMonitor& monitor = f.tools->health();
    monitor.start();
    ASSERT_TRUE(test::MonitorFixture::checked(monitor));
    WidgetModel model(*f.defaults, app, [] { return DiskSpace{}; }, [] { return true; });
    model.setMonitor(monitor);
    WidgetPanel panel(model, true);

    ASSERT_NE(panel.liveBadge(), nullptr);
    EXPECT_EQ(panel.liveBadge()->labelText(), QStringLiteral("2 sec"));
    monitor.setLiveInterval(5);
    EXPECT_EQ(panel.liveBadge()->labelText(), QStringLiteral("5 sec"));
    EXPECT_TRUE(panel.showsReadings()); // the stored reading
    ASSERT_FALSE(panel.insightLine()->isHidden());
    EXPECT_EQ(panel.insightLine()->text(), QStringLiteral("Battery health is 70%"));

    panel.show();
    EXPECT_TRUE(monitor.liveTimer().isActive());
    ASSERT_TRUE(test::waitFor([&] { return monitor.live().has_value(); }));
    panel.hide();
    EXPECT_FALSE(monitor.liveTimer().isActive());

    // Without the application's monitor there is no badge.
    WidgetModel bare(*f.defaults, app, [] { return DiskSpace{}; }, [] { return true; });
    EXPECT_EQ(WidgetPanel(bare, false).liveBadge(), nullptr);
}

TEST(WidgetPanelSymbols, EveryMetricHasABundledSymbol)
{
    for (HealthMetric metric : allCases<HealthMetric>()) {
        SCOPED_TRACE(toRaw(metric).toStdString());
        EXPECT_FALSE(SymbolIcon::resourcePath(WidgetPanel::symbol(metric)).isEmpty());
    }
}

namespace {

// An NVMe log that is there but closed to this user, as Linux keeps it
// from anyone but root.
class AdminOnlyLogs : public NVMeLogSource {
public:
    std::optional<QByteArray> healthLog(const QString&) const override { return std::nullopt; }
    bool needsAdministrator(const QString&) const override { return true; }
};

class NoSmart : public SmartStatusSource {
public:
    QString status(const QString&) const override { return QStringLiteral("Not Supported"); }
};

} // namespace

// A laptop as an ordinary user has it: the NVMe log needs root, the kernel's
// sensor gives the temperature, no known desktop shell gives a startup time,
// and the network blocks ping. The delay is the handshake with the
// connectivity check's host (here a listener on loopback), and every tile
// shows a reading or says why it cannot.
TEST(WidgetPanelMachine, AnOrdinaryUsersLaptopBehindAPingBlock)
{
    test::TestFolder folder;
    const QString laptop = qEnvironmentVariable("QUENFOLD_SOURCE_DIR") + QStringLiteral("/tests/fixtures/System/laptop");
    QTcpServer internet;
    ASSERT_TRUE(internet.listen(QHostAddress::LocalHost, 0));
    int pings = 0;
    const Ping::Runner blocked = [&pings](const QString&, const QStringList&, double) {
        ++pings;
        return std::optional<QString>(QStringLiteral("3 packets transmitted, 0 received, 100% packet loss, time 2040ms\n"));
    };
    const DiskHealthReader disks(laptop, std::make_shared<AdminOnlyLogs>(), std::make_shared<NoSmart>());
    const SystemProbe probe(laptop, QStringLiteral("192.0.2.1"), disks, blocked, SystemProbe::currentUid(), {},
                            [port = internet.serverPort()](double timeout) {
                                return Reachability::connectMs(QStringLiteral("127.0.0.1"), port, timeout);
                            });
    CountingHealth health;
    health.shown = probe.snapshot(folder.home(), true, test::kNow);
    EXPECT_EQ(pings, 1);
    ASSERT_TRUE(health.shown->latencyMs);

    AppFixture app;
    app.defaults->setValue(WidgetModel::metricsKey, QStringLiteral("ssdTemperature,ssdWear,latency,startup"));
    WidgetModel model(*app.defaults, app.make(), [] { return DiskSpace{}; }, [] { return false; }, [&disks] {
        const auto access = disks.readNVMeAccess();
        return std::any_of(access.cbegin(), access.cend(), [](const auto& disk) { return disk.logNeedsAdmin; });
    });
    model.setHealth(&health);
    WidgetPanel panel(model, false);
    QStringList values;
    for (const MetricTile* tile : panel.tiles())
        values.append(tile->value());
    EXPECT_EQ(values, (QStringList{QStringLiteral("39 °C"), QStringLiteral("Needs admin rights"),
                                   format(M::latency, *health.shown->latencyMs),
                                   QStringLiteral("Not measured here")}));
}
