// Renders every screen of the application offscreen to PNG files, for
// looking at the interface without a desktop session:
//
//   screenshots OUTPUT_FOLDER [LANGUAGE]
//
// Everything runs inside a fresh temporary home folder (HOME and XDG_*
// pointed into it), filled with a small set of example data, so the user's
// own settings, database and files are never read or changed.

#include "AppModel/AppModel.h"
#include "Cleaner/BrowserModel.h"
#include "Cleaner/BrowsersView.h"
#include "Cleaner/CleanerConfirmSheet.h"
#include "Cleaner/CleanerModel.h"
#include "Cleaner/CleanerTreeModel.h"
#include "Cleaner/CleanerView.h"
#include "Cleaner/StartupModel.h"
#include "Cleaner/StartupView.h"
#include "Design/FittedLabel.h"
#include "Design/MessageDialog.h"
#include "Files/SettingsStore.h"
#include "FullCheck/FullCheckModel.h"
#include "Health/AlertsModel.h"
#include "Health/DiskHealthModel.h"
#include "Health/HealthMonitor.h"
#include "Health/InsightsView.h"
#include "Health/MetricDetailView.h"
#include "Mail/MailCleaner.h"
#include "Mail/MailCleanupView.h"
#include "Mail/MailModel.h"
#include "Mail/MailPreviewSheet.h"
#include "Mail/MailTrashView.h"
#include "Mail/MailView.h"
#include "Network/NetworkModel.h"
#include "Network/NetworkView.h"
#include "Organizer/FilePreviewWindow.h"
#include "Organizer/PdfRenderHelper.h"
#include "Organizer/PdfRenderProtocol.h"
#include "Organizer/OrganizerListTab.h"
#include "Organizer/OrganizerModel.h"
#include "Organizer/OrganizerView.h"
#include "Organizer/RuleEditView.h"
#include "Organizer/RulesEditorView.h"
#include "Organizer/RulesListModel.h"
#include "Platform/SystemTrash.h"
#include "Platform/UserDefaults.h"
#include "Shell/DesktopWidgetWindow.h"
#include "Shell/MainWindow.h"
#include "Shell/OnboardingModel.h"
#include "Shell/OnboardingOverlay.h"
#include "Shell/OnboardingView.h"
#include "Shell/SettingsWindow.h"
#include "Shell/SettingsWindowModel.h"
#include "Shell/SidebarView.h"
#include "Shell/ToolModels.h"
#include "Shell/VelmoraApp.h"
#include "Shell/WidgetPanel.h"
#include "Stats/SampleReadingSource.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsView.h"
#include "Store/ConversationStore.h"
#include "Store/CountedText.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"
#include "System/HealthAlertEngine.h"
#include "System/HealthHistoryStore.h"
#include "Uninstaller/UninstallerModel.h"
#include "Uninstaller/UninstallerView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

using namespace velmora;
using namespace velmora::app;

namespace {

// A page of the main window and the stem of its picture's name. main() puts "main-" or "small-" in
// front, which gives for example main-disk-health.png.
struct Shot {
    SidebarItem item;
    const char* name;
};

// main() walks this table twice, at the default window size and at the smallest. The insights
// picture of the first walk is written again by shootInsights under the same name, so the later
// one stays.
constexpr Shot screens[] = {
    {SidebarItem::home, "home"},           {SidebarItem::organizer, "organizer"},
    {SidebarItem::cleaner, "cleaner"},     {SidebarItem::uninstaller, "uninstaller"},
    {SidebarItem::mail, "mail"},           {SidebarItem::startup, "startup"},
    {SidebarItem::browsers, "browsers"},   {SidebarItem::insights, "insights"},
    {SidebarItem::stats, "stats"},         {SidebarItem::diskHealth, "disk-health"},
    {SidebarItem::network, "network"},     {SidebarItem::alerts, "alerts"},
    {SidebarItem::report, "report"},       {SidebarItem::activity, "activity"},
    {SidebarItem::diagnostics, "diagnostics"},
};

// An NVMe disk with its health log, one whose log only an administrator may
// read (its temperature from the kernel's sensor) and a USB disk without
// one, instead of this machine's disks.
QList<DiskInfo> exampleDisks()
{
    DiskInfo nvme;
    nvme.bsdName = QStringLiteral("nvme0n1");
    nvme.model = QStringLiteral("Samsung SSD 980 PRO 1TB");
    nvme.protocolName = QStringLiteral("NVMe");
    nvme.isInternal = true;
    nvme.isSolidState = true;
    nvme.sizeBytes = 1'000'204'886'016;
    nvme.smartStatus = QStringLiteral("Not Supported");
    // exampleSnapshot puts the same key in its disk sample, which ties the stored readings to this
    // disk. Change both together.
    nvme.key = QStringLiteral("5f0c2a9e81d4b736");
    NVMeHealthLog log;
    log.temperatureCelsius = 43;
    log.availableSpare = 100;
    log.availableSpareThreshold = 10;
    log.percentageUsed = 4;
    log.bytesWritten = 38'912'000'000'000;
    log.powerOnHours = 2'817;
    log.powerCycles = 1'204;
    log.unsafeShutdowns = 31;
    nvme.nvme = log;
    DiskInfo closed;
    closed.bsdName = QStringLiteral("nvme1n1");
    closed.model = QStringLiteral("WD_BLACK SN770 500GB");
    closed.protocolName = QStringLiteral("NVMe");
    closed.isInternal = true;
    closed.isSolidState = true;
    closed.sizeBytes = 500'107'862'016;
    closed.smartStatus = QStringLiteral("Not Supported");
    closed.key = QStringLiteral("0b6e41d2f97a3c58");
    // The nvme field stays unset on this disk. The flag gives the reason, and sensorCelsius stands
    // in for the temperature the log would have held.
    closed.healthLogNeedsAdmin = true;
    closed.sensorCelsius = 38;
    // isInternal and isSolidState keep their defaults, and there is no log, flag or sensor value,
    // so this disk shows the page with the least data.
    DiskInfo usb;
    usb.bsdName = QStringLiteral("sda");
    usb.model = QStringLiteral("SanDisk Extreme 55AE");
    usb.protocolName = QStringLiteral("USB");
    usb.sizeBytes = 500'107'862'016;
    usb.smartStatus = QStringLiteral("Not Supported");
    usb.key = QStringLiteral("c31d07e2a9b45f80");
    return {nvme, closed, usb};
}

// Set for the pictures of a machine that needs attention: the readings
// taken from then on find the disk nearly full and the battery worn. Read
// by the probes on the thread pool.
std::atomic<bool> exampleWorn{false};

// The example machine's reading at `now`, `hoursAgo` hours before the
// newest one: free space slowly shrinking, the disk warming by day, a start
// each morning and a few crashes. Deterministic, so every run draws alike.
SystemSnapshot exampleSnapshot(const QDateTime& now, int hoursAgo = 0)
{
    SystemSnapshot snapshot;
    snapshot.date = now;
    // Two sines with different periods, so the curve does not visibly repeat. The sum stays
    // between -2 and 2 and is 0 for the newest reading.
    const double wave = std::sin(hoursAgo * 0.7) + std::sin(hoursAgo * 0.23);
    // The newest reading has exactly 412 GB free. At 192 hours back it is 412 + 21.12, about 433
    // GB, and the wave moves it by at most 1.2 GB either way.
    snapshot.freeBytes = qint64((412.0 + hoursAgo * 0.11 + wave * 0.6) * 1e9);
    snapshot.totalBytes = 1'000'204'886'016;
    // Whole days back: 0 for hours 0 to 23, 1 for hours 24 to 47 and so on.
    const int boots = hoursAgo / 24;
    // One start each day, before the day's first reading.
    snapshot.bootTime = now.addSecs(-3600LL * (24 * boots + 23 - hoursAgo) - 600);
    // Cycles through 24, 27.5 and 31 seconds by day. Day 4 adds 9 to its 27.5, so one start of
    // 36.5 seconds stands out in the chart.
    snapshot.startupSeconds = 24.0 + (boots % 3) * 3.5 + (boots == 4 ? 9 : 0);
    // The factor 0.26 makes the sine repeat after about 24 hours, which is the daily warming. With
    // the wave the temperature stays between 36 and 46 degrees.
    snapshot.disk = DiskHealthSample{now, QStringLiteral("5f0c2a9e81d4b736"), 4, 0,
                                     int(std::lround(41 + 3 * std::sin(hoursAgo * 0.26) + wave)), 38.9e12};
    // One point is lost about four days back, so the chart has a step to show.
    snapshot.batteryMaxCapacityPercent = hoursAgo > 100 ? 93 : 92;
    // Integer division adds a cycle every 30 hours: 406 at 192 hours back, 412 now.
    snapshot.batteryCycles = 412 - hoursAgo / 30;
    // Swings between 14 and 22 ms, with 25 ms more at hours 3, 20, 37 and each 17th hour after
    // that, as spikes.
    snapshot.latencyMs = 18 + 4 * std::sin(hoursAgo * 0.9) + (hoursAgo % 17 == 3 ? 25 : 0);
    snapshot.autoStartItems = {QStringLiteral("at-spi-dbus-bus.desktop"), QStringLiteral("nextcloud.desktop"),
                               QStringLiteral("org.gnome.SettingsDaemon.Power.desktop"),
                               QStringLiteral("pipewire.service"), QStringLiteral("syncthing.service"),
                               QStringLiteral("xdg-user-dirs.desktop")};
    // Readings from 120 hours back and older keep an empty list, so the crashes build up towards
    // the present.
    if (hoursAgo < 60)
        snapshot.crashesLast7Days = {{QStringLiteral("gimp"), 2}, {QStringLiteral("evince"), 1}};
    else if (hoursAgo < 120)
        snapshot.crashesLast7Days = {{QStringLiteral("evince"), 1}};
    // Comes last because it replaces values set above. The disk's total size, its temperature and
    // the rest stay as they were, so 3.2 GB of about 1000 GB is free.
    if (exampleWorn) {
        snapshot.freeBytes = 3'200'000'000;
        snapshot.batteryMaxCapacityPercent = 76;
        snapshot.batteryCycles = 812;
    }
    return snapshot;
}

// A week and a day of hourly readings, oldest first, stored as the history.
void writeExampleHistory(const QString& path)
{
    // The home folder is new, so the folder for the history has to be made before the store opens
    // its file.
    QDir().mkpath(QFileInfo(path).path());
    HealthHistoryStore store(path);
    // Taken once for the whole loop, so the readings lie exactly an hour apart however long the
    // writing takes.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Goes from 192 down to 1 and so stores 192 readings. Hour 0 is left out because the snapshot
    // function in exampleHealth supplies it.
    for (int hoursAgo = 8 * 24; hoursAgo >= 1; --hoursAgo)
        store.append(exampleSnapshot(now.addSecs(-3600LL * hoursAgo), hoursAgo), 0);
}

// What the health screens read: the example disks and readings, never this
// machine's disks or the network.
QList<HealthAlert> exampleAlerts();

// Both snapshot functions use the default hoursAgo of 0, so whatever the application reads while
// it runs joins on to the newest end of the stored history. They follow exampleWorn, while the
// alerts and the home folder's free bytes below stay the same throughout.
HealthServices exampleHealth()
{
    HealthServices services;
    services.snapshot = [](bool, const QDateTime& now) { return exampleSnapshot(now); };
    services.liveSnapshot = [](const QDateTime& now) { return exampleSnapshot(now); };
    services.alerts = [](const QDateTime&) { return exampleAlerts(); };
    services.readDisks = [] { return exampleDisks(); };
    // Must be the bsdName of one of exampleDisks(), here the first, whose key the snapshots carry
    // as well.
    services.homeDisks = [] { return QStringList{QStringLiteral("nvme0n1")}; };
    services.homeFreeBytes = [] { return std::optional<qint64>(412'000'000'000); };
    services.now = [] { return QDateTime::currentDateTimeUtc(); };
    return services;
}

// An urgent alert (the disk almost full) and a warning (a worn battery),
// instead of this machine's conditions.
QList<HealthAlert> exampleAlerts()
{
    // Uses the same free bytes, battery capacity and cycles as the worn branch of exampleSnapshot.
    // main() calls this too, to note the alerts as already sent, so the identifiers have to come
    // out the same on each call.
    return HealthAlertEngine::evaluate(3'200'000'000, 500'107'862'016, {}, 76, 812);
}

// Lets queued work, layouts and short animations settle.
void settle(int milliseconds = 60)
{
    // Runs for the whole time even when the queue is empty, because timers, animations and results
    // from other threads may arrive later. A slow event handler can make it last longer than
    // asked.
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        // Handles events for at most about 10 ms per pass; the short sleep after it leaves the
        // processor to the worker threads.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Reports a failure instead of stopping. The callers gather the answer with ok &=, so one picture
// that cannot be written leaves the others to be drawn and shows up in the exit code. Written
// paths go to stdout and errors to stderr, so the list can be piped on.
bool save(const QPixmap& image, const QString& folder, const QString& name)
{
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    if (!image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Every statistics page, drawn from made-up readings that fill each panel:
// two minutes of history first, then each page with its own readings. The
// view grows to the page's height, so the whole page is in the picture.
bool saveStatsPages(AppModel& app, const QString& home, const QString& output)
{
    constexpr int historyTicks = 120;
    // A settings file of its own, so choosing pages here does not change what the main window
    // remembers.
    auto defaults = UserDefaults::open(home + QStringLiteral("/stats-defaults.json"));
    auto source = std::make_shared<SampleReadingSource>();
    // The model is given the source's own clock, so the 120 readings can stand for two minutes
    // without taking two minutes to gather.
    StatsModel stats(*defaults, source, source->clock());
    int applied = 0;
    QObject::connect(&stats, &StatsModel::updated, &stats, [&] { ++applied; });
    // Asks for one reading and returns when the model has applied it. The count is noted before
    // refresh(), since an update that landed at once would otherwise be missed and the loop would
    // wait for another. There is no time limit here: it depends on updated being emitted.
    const auto tick = [&] {
        const int before = applied;
        stats.refresh();
        while (applied == before)
            settle(5);
    };
    // The history is gathered before any page is drawn.
    stats.start();
    for (int i = 0; i < historyTicks; ++i)
        tick();
    StatsView view(app, stats);
    view.resize(MainWindow::defaultWindowSize);
    view.show();
    settle();
    bool ok = true;
    for (StatsModule module : allCases<StatsModule>()) {
        stats.setModule(module);
        settle();
        // The page is chosen first and the reading taken after it, so that the reading is one made
        // for this page.
        tick();
        // The extra 160 pixels leave room for what surrounds the page: a page that asks for 1000
        // gets a view at least 1160 high. Short pages keep the window's normal height.
        const int height = std::max(MainWindow::defaultWindowSize.height(), view.page()->sizeHint().height() + 160);
        view.resize(MainWindow::defaultWindowSize.width(), height);
        settle();
        // The model keeps its own clock too: a reading that lands meanwhile
        // rolls its digits again, so the picture waits until none rolls.
        const auto rolling = [&view] {
            // Looked up anew on each call, since a reading can change which labels the page holds.
            const auto labels = view.findChildren<FittedLabel*>();
            return std::any_of(labels.begin(), labels.end(), [](const FittedLabel* label) { return label->isRolling(); });
        };
        // Gives up after two seconds and takes the picture anyway, so a page whose digits keep
        // rolling cannot hang the run.
        for (QDeadlineTimer still(2000); rolling() && !still.hasExpired();)
            settle(10);
        ok &= save(view.grab(), output, QStringLiteral("stats-%1").arg(toRaw(module)));
    }
    stats.stop();
    return ok;
}

// The insights screen once its check is stored, scrolled to the readings,
// and the detail of the SSD temperature.
bool shootInsights(ToolModels& tools, MainWindow& window, const QString& output)
{
    AppModel& model = tools.app();
    bool ok = true;
    HealthMonitor& health = tools.health();
    // The first check of the application may still be running. Waiting for it, up to five seconds,
    // lets the page show the finished check.
    for (QDeadlineTimer wait(5000); health.isChecking() && !wait.hasExpired();)
        settle(20);
    model.setSelection(SidebarItem::insights);
    settle(300);
    ok &= save(window.grab(), output, QStringLiteral("main-insights"));
    auto* insights = qobject_cast<InsightsView*>(window.detail());
    // The cast gives null when another page is showing. That counts as a failure, since none of
    // the pictures below could be taken.
    if (!insights)
        return false;
    // The maximum is read from the bar itself, so this reaches the end whatever height the layout
    // gave the content.
    if (auto* scroll = insights->findChild<QScrollArea*>())
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle(300);
    ok &= save(window.grab(), output, QStringLiteral("main-insights-readings"));
    health.setSelectedMetric(HealthMetric::ssdTemperature);
    settle(300);
    // Selecting a metric is what opens the detail. It is asked for again after each change of
    // metric, because the view may be another one by then.
    if (MetricDetailView* detail = insights->detailView()) {
        ok &= save(detail->grab(), output, QStringLiteral("insights-detail-temperature"));
        detail->setRange(MetricRange::all);
        health.setSelectedMetric(HealthMetric::startup);
        settle(300);
        if (MetricDetailView* startup = insights->detailView())
            ok &= save(startup->grab(), output, QStringLiteral("insights-detail-startup"));
        // The sheet with its list of the programs that start automatically.
        health.setSelectedMetric(HealthMetric::autoStart);
        settle(300);
        if (MetricDetailView* autoStart = insights->detailView())
            ok &= save(autoStart->grab(), output, QStringLiteral("insights-detail-autostart"));
    } else {
        ok = false;
    }
    // Closes the detail again, so that it does not cover the pages photographed after this.
    health.setSelectedMetric(std::nullopt);
    settle();
    return ok;
}

// The network screen's engines over made-up answers: a laptop on Wi-Fi
// with a weak-ish signal, a finished speed test (the first run fails, to
// show its warning) and a handful of busy applications. Nothing is probed.
NetworkEngines exampleNetwork()
{
    // Each member is a function the network model calls in place of the real probe. State that
    // must last between calls sits in shared pointers held by the lambdas, since the engines
    // outlive this function.
    NetworkEngines engines;
    engines.speedTestServer = QStringLiteral("speed.example.net");
    engines.snapshot = [] {
        NetworkSnapshot snapshot;
        NetworkInterfaceInfo wifi;
        wifi.bsdName = QStringLiteral("wlp2s0");
        wifi.displayName = QStringLiteral("Wi-Fi");
        wifi.kind = NetworkInterfaceInfo::Kind::wifi;
        wifi.isUp = true;
        wifi.ipv4 = {QStringLiteral("192.168.1.23")};
        wifi.ipv6 = {QStringLiteral("fe80::1c2b:3aff:fe4d:5e6f"), QStringLiteral("2001:db8:4f1::23")};
        wifi.bytesIn = 48'213'554'112;
        wifi.bytesOut = 3'905'114'887;
        // Up, but with just a link-local IPv6 address and no traffic, to show an interface that is
        // plugged in without being in use.
        NetworkInterfaceInfo ethernet;
        ethernet.bsdName = QStringLiteral("enp3s0");
        ethernet.displayName = QStringLiteral("Ethernet");
        ethernet.kind = NetworkInterfaceInfo::Kind::ethernet;
        ethernet.isUp = true;
        ethernet.ipv6 = {QStringLiteral("fe80::2e4d:54ff:fe11:2233")};
        NetworkInterfaceInfo vpn;
        vpn.bsdName = QStringLiteral("wg0");
        vpn.displayName = QStringLiteral("VPN (wg0)");
        vpn.kind = NetworkInterfaceInfo::Kind::vpn;
        vpn.isUp = true;
        vpn.ipv4 = {QStringLiteral("10.8.0.2")};
        vpn.bytesIn = 912'004'331;
        vpn.bytesOut = 120'441'009;
        snapshot.interfaces = {wifi, ethernet, vpn};
        snapshot.gateway = QStringLiteral("192.168.1.1");
        // Has to equal the bsdName of the Wi-Fi interface above, because this name is all that
        // links the gateway to it.
        snapshot.gatewayInterface = QStringLiteral("wlp2s0");
        snapshot.dnsServers = {QStringLiteral("192.168.1.1"), QStringLiteral("1.1.1.1"), QStringLiteral("9.9.9.9"),
                               QStringLiteral("8.8.8.8")};
        WiFiInfo link;
        // The signal check in the doctor below quotes the same -64, so the two tabs agree. Change
        // both together.
        link.rssi = -64;
        link.noise = -92;
        link.transmitRate = 866.7;
        link.band = QStringLiteral("5 GHz");
        link.channel = 36;
        link.ssid = QStringLiteral("Home");
        snapshot.wifi = link;
        return snapshot;
    };
    // One second passes between readings, and each moves the same bytes.
    auto readings = std::make_shared<std::atomic<std::uint64_t>>(0);
    // This clock moves when counters is called and not with real time. From one reading to the
    // next it goes on by 1000 ms while the Wi-Fi counter grows by 1,234,567 bytes, so the rate is
    // 1,234,567 bytes a second however slowly the tool runs.
    engines.nowMs = [readings] { return qint64(readings->load()) * 1000; };
    engines.counters = [readings] {
        // Adds one before reading, so the first call already reports traffic for n = 1.
        const std::uint64_t n = ++*readings;
        return QMap<QString, TrafficCounter>{{QStringLiteral("wlp2s0"), {n * 1'234'567, n * 234'567}},
                                             {QStringLiteral("lo"), {n * 999'999, n * 999'999}}};
    };
    engines.doctor = [](const std::function<void(const DoctorCheck&)>& onCheck) {
        using Status = DoctorCheck::Status;
        DoctorReport report;
        // Stores a check and passes it on at once, so the page can fill line by line while the
        // doctor runs; the finished report then holds the same checks in the same order.
        const auto add = [&](const char* id, const QString& title, Status status, const QString& detail,
                             std::optional<QString> fix = std::nullopt) {
            report.checks.append({QString::fromLatin1(id), title, status, detail, fix});
            onCheck(report.checks.last());
        };
        add("link", L("Network connection"), Status::pass,
            L("Connected through %@ (%@).", {QStringLiteral("Wi-Fi"), QStringLiteral("192.168.1.23")}));
        add("wifi", L("Wi-Fi signal"), Status::warning, L("Average signal (%@ dBm). Speed may drop at times.", {-64}),
            L("Move closer to the router or remove obstacles between you and it."));
        add("router", L("Router"), Status::pass, L("The router (%@) answers in %@ ms.", {QStringLiteral("192.168.1.1"), 3}));
        add("internet", L("Internet access"), Status::pass, L("The internet can be reached."));
        add("dns", L("DNS (name lookup)"), Status::pass,
            L("Names are looked up quickly (%@ ms) using %@.", {18, QStringLiteral("192.168.1.1")}));
        add("web", L("Web access"), Status::pass, L("Websites load normally."));
        add("quality", L("Connection quality"), Status::pass,
            L("Stable: %@ ms delay, %@ ms jitter, no loss.", {21, 2}));
        // The verdict and the worst status are written by hand to fit the one warning among the
        // checks above. They are not worked out from the list, so a changed status needs a change
        // here too.
        report.verdict = L("Works, with something to improve: %@", {L("Wi-Fi signal")});
        report.worst = Status::warning;
        return report;
    };
    // Counts the runs across calls, which decides between the failing first run and the complete
    // second one.
    auto runs = std::make_shared<std::atomic<int>>(0);
    engines.speedTest = [runs](const std::function<void(const SpeedTestPhase&)>& progress, std::stop_token) {
        progress(SpeedTestPhase::latency());
        progress(SpeedTestPhase::latencyMeasured(14.2, 2.26));
        progress(SpeedTestPhase::download(93.6));
        // Thrown after the download phase, so the page has partial progress behind its warning.
        // The second run gets past this and returns the same latency and download figures it
        // reported on the way.
        if (++*runs == 1)
            throw SpeedTestError::requestFailed(reasonText(FailureReason::connectionClosed));
        progress(SpeedTestPhase::upload(41.2));
        SpeedTestResult result;
        result.latencyMs = 14.2;
        result.jitterMs = 2.26;
        result.downloadMbps = 93.6;
        result.uploadMbps = 41.2;
        result.bytesUsed = 187'400'000;
        return result;
    };
    // Ignores the sampling time it is given and answers at once. The rows go from the largest to
    // the smallest sum of their two counts, and the last one has no traffic at all.
    engines.sampler = [](double) {
        return QList<AppTraffic>{
            {QStringLiteral("firefox-esr"), 48'300'112, 2'004'551}, {QStringLiteral("Spotify"), 12'800'004, 190'221},
            {QStringLiteral("thunderbird"), 3'911'208, 1'022'345},   {QStringLiteral("code"), 1'204'998, 388'101},
            {QStringLiteral("Signal"), 602'117, 211'903},          {QStringLiteral("syncthing"), 221'440, 480'774},
            {QStringLiteral("ssh"), 40'118, 12'907},               {QStringLiteral("flatpak"), 0, 0}};
    };
    return engines;
}

// The network screen: each tab from the example engines.
bool shootNetwork(ToolModels& tools, MainWindow& window, const QString& output)
{
    AppModel& model = tools.app();
    bool ok = true;
    model.setSelection(SidebarItem::network);
    settle();
    auto* view = qobject_cast<NetworkView*>(window.detail());
    if (!view)
        return false;
    NetworkModel& network = tools.network();
    // Takes place before the first picture because a rate needs two readings.
    network.tick(); // a rate over the example's one second
    network.diagnose();
    for (QDeadlineTimer wait(5000); network.diagnosing() && !wait.hasExpired();)
        settle(20);
    settle();
    ok &= save(window.grab(), output, QStringLiteral("main-network-diagnose"));

    view->setTab(NetworkView::Tab::speed);
    // The order of the names matters: exampleNetwork's first run fails and its second succeeds, so
    // the error picture has to come first. A speed test run anywhere before this would shift both.
    for (const char* name : {"main-network-speed-error", "main-network-speed"}) {
        network.runSpeedTest();
        for (QDeadlineTimer wait(5000); network.speedRunning() && !wait.hasExpired();)
            settle(20);
        settle();
        ok &= save(window.grab(), output, QString::fromLatin1(name));
    }

    view->setTab(NetworkView::Tab::connections);
    settle();
    ok &= save(window.grab(), output, QStringLiteral("main-network-connections"));

    // Nothing here asks for the list of applications, so the tab itself has to start loading it.
    // The loop then waits at most five seconds for that to end.
    view->setTab(NetworkView::Tab::usage);
    for (QDeadlineTimer wait(5000); network.loadingApps() && !wait.hasExpired();)
        settle(20);
    settle();
    ok &= save(window.grab(), output, QStringLiteral("main-network-usage"));
    return ok;
}

// The window with a dialog of it drawn over its middle.
QPixmap withDialog(QWidget& window, QWidget& dialog)
{
    // Both widgets are drawn into pixmaps and joined here, so the result does not depend on a
    // window manager placing the dialog.
    QPixmap image = window.grab();
    const QPixmap over = dialog.grab();
    QPainter painter(&image);
    // Centred across, but with one third of the spare height above it: in a window 800 high a
    // dialog of 200 starts at 200, where the exact middle would be 300.
    painter.drawPixmap((image.width() - over.width()) / 2, (image.height() - over.height()) / 3, over);
    return image;
}

// The seven files are filled with the same 4096 bytes, so by content they are all duplicates of
// one another, whatever their names. That gives the organizer something to find.
void makeExampleFiles(const QString& home)
{
    const QStringList files = {
        "Desktop/Screenshot 2024-03-02.png", "Desktop/notes.txt", "Downloads/installer.deb",
        "Downloads/report (1).pdf", "Downloads/report.pdf", "Documents/Budget.ods", "Pictures/holiday.jpg",
    };
    for (const QString& relative : files) {
        const QString path = home + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(4096, 'x'));
    }
}

// Browser profiles in the example home: Chrome (cache, cookies, history)
// and Firefox (cache, cookies).
void makeExampleBrowsers(const QString& home)
{
    // The first browser's cache lies in two places, under .cache and as GPUCache inside its
    // profile, so the page has to gather one kind of data from separate folders.
    const QList<QPair<QString, int>> files = {
        {".cache/google-chrome/Default/Cache/data_0", 900000},   {".config/google-chrome/Default/Cookies", 120000},
        {".config/google-chrome/Default/History", 300000},        {".config/google-chrome/Default/GPUCache/d", 40000},
        {".cache/mozilla/firefox/x1.default/cache2/entries", 700000}, {".mozilla/firefox/x1.default/cookies.sqlite", 90000},
    };
    for (const auto& [relative, bytes] : files) {
        const QString path = home + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(bytes, 'b'));
    }
}

// The Clean Browsers page before a scan, with results (Chrome shown as
// open) and with its confirmation; the home folder is allowed for these.
bool shootBrowsers(AppModel& model, const QString& home, const QString& output)
{
    // Opened up for this page alone. removeAll at the end takes out each entry equal to home, so
    // the two folders set up in main() remain.
    model.updateSettings([&](AppSettings& settings) { settings.authorizedDirectories.append(home); });
    // The last argument answers whether a browser is running from its process names. Saying yes
    // for one of them shows the open state without any browser being started.
    BrowserModel browsers(model, BrowserCleaner(home, std::make_shared<SystemTrash>(), [](const QStringList& names) {
                              return names.contains(QStringLiteral("chrome"));
                          }));
    BrowsersView view(browsers, model);
    view.resize(MainWindow::defaultWindowSize);
    view.show();
    settle();
    bool ok = save(view.grab(), output, QStringLiteral("browsers-intro"));
    browsers.scan();
    // Has no time limit, unlike the waits in shootNetwork, so the results are always complete when
    // the picture is taken.
    while (browsers.isBusy())
        settle(20);
    settle();
    ok &= save(view.grab(), output, QStringLiteral("browsers-results"));
    // Adds the cookies to the choice, so the confirmation has more than the default choice to tell
    // about.
    browsers.setChosen(QStringLiteral("firefox:cookies"), true);
    view.confirmClean();
    settle();
    if (MessageDialog* dialog = view.confirmation()) {
        ok &= save(withDialog(view, *dialog), output, QStringLiteral("browsers-confirmation"));
        // Turned down, so nothing is moved although the cleaner holds a real SystemTrash.
        dialog->reject();
    }
    settle();
    model.updateSettings([&](AppSettings& settings) { settings.authorizedDirectories.removeAll(home); });
    return ok;
}

// The Startup Programs page before a scan, with all three sections while a
// row is being switched, and with the problem card of unreadable login
// items; from example unit files and autostart entries and a stand-in for
// systemctl, so nothing of this machine is read or changed.
bool shootStartup(AppModel& model, const QString& home, const QString& output)
{
    const QString root = home + QStringLiteral("/startup-example");
    // Makes the folder for each file first, since the example tree starts out empty. The paths are
    // relative to root, which lies inside the temporary home.
    const auto write = [&](const QString& relative, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(root + u'/' + relative).path());
        QFile file(root + u'/' + relative);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    write(QStringLiteral("user/syncthing.service"), "[Unit]\nDescription=Syncthing file synchronisation\n");
    write(QStringLiteral("user/backup-notify.service"), "[Unit]\nDescription=Backup reminder\n");
    write(QStringLiteral("global/pipewire-helper.service"), "[Unit]\nDescription=Audio session helper\n");
    write(QStringLiteral("system/nightly-backup.service"), "[Unit]\nDescription=Nightly backup\n");
    write(QStringLiteral("system/printer-queue.service"), "[Unit]\nDescription=Printer queue\n");
    write(QStringLiteral("autostart/nextcloud.desktop"),
          "[Desktop Entry]\nType=Application\nName=Nextcloud\nExec=nextcloud --background\n");
    // Hidden=true is how the desktop's autostart format marks an entry as switched off, so this
    // section has one entry on and one off.
    write(QStringLiteral("autostart/telegram.desktop"),
          "[Desktop Entry]\nType=Application\nName=Telegram\nExec=telegram-desktop\nHidden=true\n");

    // A gate that keeps a running command waiting until the picture has been taken. The lock
    // guards hold; released wakes the waiting thread.
    struct Held {
        std::mutex lock;
        std::condition_variable released;
        bool hold = true;
    };
    auto held = std::make_shared<Held>();
    // Answers by the verb alone. Anything other than the two verbs handled here gets a default
    // CommandResult with no output.
    const auto systemctl = [held](const QString&, const QStringList& arguments) -> CommandResult {
        const bool user = arguments.value(0) == QLatin1String("--user");
        // With --user in front the verb moves one place on: {"--user", "disable", ...} has it at
        // index 1, {"disable", ...} at index 0.
        const QString verb = arguments.value(user ? 1 : 0);
        // Each line holds the unit file, its state and its preset, as systemctl prints them. The
        // names have to match the unit files written above, or the states would belong to nothing.
        if (verb == QLatin1String("list-unit-files"))
            return {0,
                    user ? QStringLiteral("syncthing.service enabled enabled\nbackup-notify.service disabled enabled\n"
                                          "pipewire-helper.service enabled enabled\n")
                         : QStringLiteral("nightly-backup.service enabled enabled\nprinter-queue.service disabled "
                                          "enabled\n"),
                    {}};
        if (verb == QLatin1String("disable")) {
            std::unique_lock guard(held->lock);
            // The condition is checked before waiting as well, so a gate that is already open does
            // not block the command.
            held->released.wait(guard, [&] { return !held->hold; });
        }
        return {};
    };
    StartupManager::Locations locations;
    locations.userAgentsFolder = root + QStringLiteral("/user");
    locations.globalAgentsFolder = root + QStringLiteral("/global");
    locations.daemonsFolder = root + QStringLiteral("/system");
    locations.autostartFolder = root + QStringLiteral("/autostart");
    StartupModel startup(model, StartupManager(locations, 1000, systemctl, root + QStringLiteral("/r.json"),
                                               std::make_shared<SystemTrash>(), model.log()));
    StartupView view(startup);
    view.resize(MainWindow::defaultWindowSize);
    view.show();
    settle();
    bool ok = save(view.grab(), output, QStringLiteral("startup-empty"));
    startup.scan();
    while (!startup.work().isFinished())
        settle(20);
    for (const StartupItem& item : startup.report()->items) {
        // Starts the disable command, which stops at the gate. The row is therefore still being
        // switched when the next picture is taken.
        if (item.identifier == QLatin1String("syncthing.service"))
            startup.set(item, false);
    }
    settle();
    ok &= save(view.grab(), output, QStringLiteral("startup-changing"));
    {
        // hold is changed under the lock so that the waiting thread cannot miss it between testing
        // the condition and going to sleep.
        const std::lock_guard guard(held->lock);
        held->hold = false;
    }
    held->released.notify_all();
    // The change must be over before going on, since the second manager below works with the same
    // r.json.
    while (startup.changing())
        settle(20);

    write(QStringLiteral("mac/Library/LaunchAgents/net.example.updater.plist"),
          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key><string>net.example.updater</string>"
          "<key>Program</key><string>/Applications/Example.app/Contents/MacOS/updater</string></dict></plist>");
    // Uses the macOS folder layout under the example root, so the page can be drawn on any
    // platform. It gets no trash, as this model is just scanned.
    StartupModel refused(model, StartupManager(StartupManager::Locations::macOS(root + QStringLiteral("/mac")), 501,
                                               [](const QString& program, const QStringList&) {
                                                   // Only the call to osascript is refused; other
                                                   // commands succeed without output. The scan
                                                   // therefore still finishes, and the refusal shows as
                                                   // a problem beside the launch agent written above.
                                                   return program == QLatin1String(StartupManager::osascriptPath)
                                                       ? CommandResult{1, {}, QStringLiteral("Not authorized (-1743)")}
                                                       : CommandResult{};
                                               },
                                               root + QStringLiteral("/r.json"), nullptr, model.log()));
    StartupView problemView(refused);
    problemView.resize(MainWindow::defaultWindowSize);
    problemView.show();
    refused.scan();
    while (!refused.work().isFinished())
        settle(20);
    settle();
    ok &= save(problemView.grab(), output, QStringLiteral("startup-problem"));
    return ok;
}

// Example applications in the example home: two AppImages (one with its
// launcher entry) and two desktop entries, their data, and the data of two
// removed applications.
void makeExampleApps(const QString& home)
{
    // Both replacements below put in as many bytes as they take out, so the file stays at 300000
    // bytes.
    QByteArray image(300000, '\0');
    // Written as two strings because a hexadecimal escape takes in each hex digit after it:
    // "\x7fELF" would read the E as part of the number.
    image.replace(0, 4, "\x7f" "ELF");
    // The ELF mark at byte 0 and these three bytes at byte 8 are how the format marks a type 2
    // AppImage. The length is given because the bytes are data, not text.
    image.replace(8, 3, QByteArray("AI\x02", 3));
    // Leftovers are tied to an app by name: org.kde.krita appears as a desktop entry and again as
    // folders under .config, .cache and .local/share. org.gone.Player and com.old.Editor have
    // folders but no entry, which makes them the removed applications. The second image is the
    // first one doubled, so it still starts with the right marks.
    const QList<QPair<QString, QByteArray>> files = {
        {"Applications/Krita-5.2.AppImage", image},
        {"Applications/Inkscape.AppImage", image + image},
        {".local/share/applications/org.kde.krita.desktop",
         "[Desktop Entry]\nType=Application\nName=Krita\nX-AppImage-Version=5.2.2\nExec=" + home.toUtf8()
             + "/Applications/Krita-5.2.AppImage %F\n"},
        {".local/share/applications/notes.desktop", "[Desktop Entry]\nType=Application\nName=Notes\nExec=/opt/notes\n"},
        {".local/share/applications/com.example.Timer.desktop",
         "[Desktop Entry]\nType=Application\nName=Timer\nExec=/opt/timer\n"},
        {".config/org.kde.krita/kritarc", QByteArray(20000, 'k')},
        {".cache/org.kde.krita/thumbs", QByteArray(800000, 'k')},
        {".local/share/org.kde.krita/brushes", QByteArray(150000, 'k')},
        {".var/app/org.gone.Player/data/library", QByteArray(2400000, 'p')},
        {".cache/org.gone.Player/art", QByteArray(500000, 'p')},
        {".config/com.old.Editor/settings", QByteArray(30000, 'e')},
    };
    for (const auto& [relative, bytes] : files) {
        const QString path = home + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
}

// The Uninstall Apps page: before a choice, with an application selected,
// its confirmation, and the leftovers tab before and after its search.
bool shootUninstaller(AppModel& model, const QString& output)
{
    UninstallerModel uninstaller(model, AppUninstaller({}, QStringLiteral("quenfold")), {});
    UninstallerView view(uninstaller);
    view.resize(MainWindow::defaultWindowSize);
    view.show();
    // Waits for the list and then for a size for each app in it, so that no row is drawn half
    // measured.
    while (uninstaller.loadingApps() || uninstaller.sizes().size() < uninstaller.apps().size())
        settle(20);
    settle();
    bool ok = save(view.grab(), output, QStringLiteral("uninstaller-choose"));
    // Looks the app up by its name, since its identifier comes from the model and is not known
    // here.
    for (const InstalledApp& app : uninstaller.apps()) {
        if (app.name == QLatin1String("Krita"))
            uninstaller.setSelectedAppID(app.id());
    }
    while (uninstaller.loadingLeftovers())
        settle(20);
    settle();
    ok &= save(view.grab(), output, QStringLiteral("uninstaller-app"));
    view.confirmUninstall();
    settle();
    if (MessageDialog* dialog = view.confirmation()) {
        ok &= save(withDialog(view, *dialog), output, QStringLiteral("uninstaller-confirmation"));
        // Turned down, so the example apps are still there for the leftovers search that follows.
        dialog->reject();
    }
    settle();
    uninstaller.setTab(UninstallerModel::Tab::leftovers);
    settle();
    ok &= save(view.grab(), output, QStringLiteral("uninstaller-leftovers-intro"));
    uninstaller.loadOrphans();
    while (uninstaller.loadingOrphans())
        settle(20);
    // first() needs at least one element, so an empty search result skips the selection. Row 0 is
    // expanded because the first group is the one that was ticked, which takes the tree to list
    // the groups in the same order as orphans().
    if (!uninstaller.orphans().isEmpty()) {
        uninstaller.setOrphanGroup(uninstaller.orphans().first(), true);
        view.orphanList()->expand(view.orphanList()->model()->index(0, 0));
    }
    settle();
    ok &= save(view.grab(), output, QStringLiteral("uninstaller-leftovers"));
    return ok;
}

// Example history: a few changes in the activity log and freed space.
void recordExampleActivity(AppModel& model)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The entries lie an hour, ten minutes and one minute back, so their order in the log does not
    // depend on how fast they are written.
    QList<QFuture<void>> pending = {
        // The summary the organizer writes, in the interface language.
        model.audit(QStringLiteral("organizer_apply_moves"), Ln("Moved %@ of %@ files", 42, {42, 42}), 42, 0,
                    now.addSecs(-3600)),
        model.audit(QStringLiteral("cleaner_trash_temp_files"), QStringLiteral("Moved 12 items to the Trash"), 12, 2,
                    now.addSecs(-600)),
        model.audit(QStringLiteral("browsers_trash"), QStringLiteral("Cleared 2 browsers"), 2, 2, now.addSecs(-60)),
    };
    // Waits by polling with settle(), which keeps this thread's events running. Blocking on the
    // future could leave work that needs this thread undone.
    for (QFuture<void>& future : pending) {
        while (!future.isFinished())
            settle(10);
    }
    // 734003200 bytes are 700 MiB, and the 104857600 below are 100 MiB.
    model.recordSavings(734003200, 128, SavingsSource::cleaner);
    model.recordSavings(104857600, 12, SavingsSource::browsers);
}

// Leftovers for the Free Up Space results: a pile of old temporary files
// (more than one group lists), logs, lock files and a cache folder.
void makeExampleLeftovers(const QString& home)
{
    // Thirty days back, so the files count as old leftovers and not as something still being
    // written.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-30);
    auto write = [&](const QString& relative, qsizetype size) {
        const QString path = home + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(size, 'x'));
            // Written out first, or closing would stamp the time anew.
            file.flush();
            file.setFileTime(old, QFileDevice::FileModificationTime);
        }
    };
    // Sizes run from 4096 to 28672 bytes in steps of 4096, because i % 7 goes from 0 to 6. The
    // numbers are padded to three digits, so chunk-002 sorts before chunk-010.
    for (int i = 0; i < 520; ++i)
        write(QStringLiteral("Downloads/export/chunk-%1.tmp").arg(i, 3, 10, QLatin1Char('0')), 4096 * (1 + i % 7));
    write(QStringLiteral("Downloads/ubuntu-24.04.iso.part"), 3 << 20);
    write(QStringLiteral("Downloads/npm-debug.log"), 20000);
    write(QStringLiteral("Downloads/server.log.1"), 90000);
    write(QStringLiteral("Desktop/~$Budget.docx"), 162);
    write(QStringLiteral("Desktop/.DS_Store"), 6148);
    write(QStringLiteral("Desktop/site/__pycache__/app.cpython-311.pyc"), 48000);
    write(QStringLiteral("Desktop/site/__pycache__/views.cpython-311.pyc"), 31000);
}

// A mailbox for the mail screens with no server behind it: two folders,
// a mixed inbox and a few messages in its Trash.
class ExampleMailCleaner final : public MailCleaner {
public:
    using MailCleaner::MailCleaner;

    QList<IMAPParser::Mailbox> mailboxes() override
    {
        // The third entry carries the \Trash flag, which is how an IMAP server points out its
        // Trash; the other two have no flags.
        return {{QStringLiteral("INBOX"), QStringLiteral("INBOX"), {}},
                {QStringLiteral("Archive"), QStringLiteral("Archive"), {}},
                {QStringLiteral("Trash"), QStringLiteral("Trash"), {QStringLiteral("\\Trash")}}};
    }
    MailScanReport scan(const QStringList& mailboxes, const ProgressCallback&) override
    {
        // Names the folders that were asked for but returns the same inbox messages whichever they
        // are.
        return MailScanReport(account(), mailboxes, inbox(), QDateTime::currentDateTimeUtc());
    }
    QString preview(const MailMessage&) override
    {
        return QStringLiteral("Hello Ann,\n\nThis week only: 20% off every pair of running shoes in our shop.\n\n"
                              "See the new collection at https://shop.example/new\n\nThe Shop team");
    }
    MailScanReport scanTrash(const ProgressCallback&) override
    {
        // Six messages with uids 900 to 905, well apart from the inbox's 1 to 45. They are 20 to
        // 25 days old, and the third is flagged.
        QList<MailMessage> messages;
        for (int i = 0; i < 6; ++i)
            messages.append(message(900 + i, QStringLiteral("Trash"), QStringLiteral("Old offer %1").arg(i + 1),
                                    QStringLiteral("Deals <deals@shop.example>"), MailCategory::newsletters, 40000,
                                    i == 2, 20 + i));
        return MailScanReport(account(), {QStringLiteral("Trash")}, messages, QDateTime::currentDateTimeUtc());
    }

private:
    // Derives the read state from the uid, so each third message is unread, and gives newsletters
    // alone an address to unsubscribe at.
    static MailMessage message(int uid, const QString& mailbox, const QString& subject, const QString& from,
                               MailCategory category, qint64 size, bool flagged, int daysAgo)
    {
        MailMessage made;
        made.uid = quint32(uid);
        made.mailbox = mailbox;
        made.from = MIME::address(from);
        made.subject = subject;
        made.date = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
        made.sizeBytes = size;
        made.isRead = uid % 3 != 0;
        made.isFlagged = flagged;
        made.category = category;
        if (category == MailCategory::newsletters)
            made.unsubscribeURL = QUrl(QStringLiteral("https://shop.example/unsubscribe"));
        return made;
    }
    // Built anew on each call, but from fixed counts: 14 + 9 + 7 + 5 + 6 + 4 gives 45 messages.
    // Uids, sizes and flags come out the same each time, while the dates are counted back from the
    // present.
    static QList<MailMessage> inbox()
    {
        struct Sender {
            const char* from;
            MailCategory category;
            int count;
        };
        const Sender senders[] = {
            {"The Shop <news@shop.example>", MailCategory::newsletters, 14},
            {"Weekly Digest <digest@news.example>", MailCategory::newsletters, 9},
            {"Friends Network <notify@social.example>", MailCategory::social, 7},
            {"Parcel Service <orders@parcel.example>", MailCategory::orders, 5},
            {"Bank Alerts <alerts@bank.example>", MailCategory::notifications, 6},
            {"Maria Ivanova <maria@example.org>", MailCategory::personal, 4},
        };
        QList<MailMessage> messages;
        int uid = 1;
        for (const Sender& sender : senders) {
            // The uid runs on from one sender to the next and is not reset, so it stays unique
            // within the folder. i restarts and numbers the subjects.
            for (int i = 0; i < sender.count; ++i, ++uid) {
                // Uids 11, 22, 33 and 44 are large at 7.2 MB; the others stay near 50 KB or below.
                // In the same way uids 13, 26 and 39 are flagged, and 9, 18, 27, 36 and 45 are 900
                // days old where the rest reach at most 132. These give the tabs for large and old
                // mail their rows.
                const bool large = uid % 11 == 0;
                messages.append(message(uid, QStringLiteral("INBOX"),
                                        QStringLiteral("%1 #%2").arg(title(sender.category)).arg(i + 1),
                                        QString::fromUtf8(sender.from), sender.category,
                                        large ? 7200000 : 18000 + uid * 750, uid % 13 == 0, uid % 9 == 0 ? 900 : uid * 3));
            }
        }
        return messages;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    // The preview draws its PDF with this program started in render mode.
    if (argc >= 2 && std::strcmp(argv[1], velmora::app::PdfRenderProtocol::renderArgument) == 0)
        return velmora::app::PdfRenderHelper::run(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [LANGUAGE]\n", argv[0]);
        return 2;
    }
    // Made absolute at the start, so the home folder built from it is an absolute path too, as
    // HOME and the XDG variables require.
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("en");
    QDir().mkpath(output);

    // Not under /tmp: the cleaner never looks there.
    QTemporaryDir sandbox(output + QStringLiteral("/.home-XXXXXX"));
    if (!sandbox.isValid()) {
        std::fprintf(stderr, "could not create a temporary folder\n");
        return 1;
    }
    const QString home = sandbox.path() + QStringLiteral("/home");
    // Set before QApplication, the settings and the database path are created, because each of
    // these may look up the home folder. Anything opened above this line would still use the
    // user's own. The temporary folder is deleted when main() returns.
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toLocal8Bit());
    // A platform chosen by the caller is kept, which allows the same run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir().mkpath(output);
    QDir().mkpath(home);
    makeExampleFiles(home);
    makeExampleBrowsers(home);
    makeExampleApps(home);

    // The platform plugin is picked while this object is constructed, so QT_QPA_PLATFORM has to be
    // set by now.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenfold"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    // Comes before any window or example text is made, because texts are looked up in the loaded
    // language at the moment they are built.
    Localization::loadLanguage(language);
    DiagnosticsLog& log = DiagnosticsLog::shared();

    auto defaults = UserDefaults::open();
    {
        AppSettings settings;
        // Saved before the application starts, so the main window opens without the welcome guide
        // over it and with two folders already allowed.
        settings.hasCompletedOnboarding = true;
        settings.authorizedDirectories = {home + QStringLiteral("/Desktop"), home + QStringLiteral("/Downloads")};
        SettingsStore(*defaults, log).save(settings);
    }
    defaults->setValue(QString::fromLatin1(SidebarView::showAdvancedKey), true);
    defaults->setValue(QString::fromLatin1(SettingsWindowModel::menuBarWidgetKey), false);
    {
        // The example alerts count as just sent and this month's report as
        // announced, so that nothing reaches the desktop's notifications.
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        QVariantMap sent;
        // The identifiers come from the same exampleAlerts() that the health services return, so
        // the entries match the alerts the application will find.
        for (const HealthAlert& alert : exampleAlerts())
            sent.insert(alert.id, now);
        defaults->setValue(QString::fromLatin1(AlertsModel::lastSentKey), sent);
        defaults->setValue(QString::fromLatin1(AlertsModel::lastAnnouncedKey), now);
    }

    bool ok = true;
    {
        // The history sits beside the conversation database. It is written before the application
        // is created, so that the first read already finds the whole week.
        writeExampleHistory(QFileInfo(ConversationStore::defaultURL()).dir().filePath(
            QString::fromLatin1(HealthHistoryStore::fileName)));
        // No probe runs here: the network tools get no address to talk to and
        // the health screens read example readings.
        VelmoraApp shell(std::move(defaults), ConversationStore::defaultURL(), log, NetworkEndpoints{}, exampleHealth());
        AppModel& model = shell.model();
        ToolModels& tools = shell.tools();
        // Set before the network page is first shown in the loop below, so the example engines are
        // in place by then.
        tools.setNetworkEngines(exampleNetwork());
        recordExampleActivity(model);
        tools.diskHealth().refresh();
        // The disks are read in the background. Waiting here means the disk page shows them and
        // not its loading state.
        for (QDeadlineTimer wait(5000); tools.diskHealth().isLoading() && !wait.hasExpired();)
            settle(20);

        MainWindow& window = shell.mainWindow();
        window.resize(MainWindow::defaultWindowSize);
        window.show();
        settle(200);
        for (const Shot& shot : screens) {
            model.setSelection(shot.item);
            // Long enough for a page built with many cards to finish its layout
            // passes in a slow (sanitised) build.
            settle(600);
            ok &= save(window.grab(), output, QStringLiteral("main-%1").arg(QString::fromLatin1(shot.name)));
        }
        // The same screens in the smallest window the main window allows.
        window.resize(MainWindow::minimumWindowSize);
        settle(200);
        for (const Shot& shot : screens) {
            model.setSelection(shot.item);
            settle(600);
            ok &= save(window.grab(), output, QStringLiteral("small-%1").arg(QString::fromLatin1(shot.name)));
        }
        window.resize(MainWindow::defaultWindowSize);
        settle(200);

        // Check Everything on the home screen: under way (held while it looks
        // for duplicates), then its results.
        {
            model.setSelection(SidebarItem::home);
            OrganizerModel& organizer = tools.organizer();
            // Pauses the organizer at the moment it reaches its analyzing phase. Polling for the
            // phase instead could miss it, since seven small files are soon analysed.
            const QMetaObject::Connection hold =
                QObject::connect(&organizer, &OrganizerModel::phaseChanged, &organizer, [&organizer] {
                    if (organizer.phase() == OrganizerModel::Phase::analyzing)
                        organizer.pause();
                });
            FullCheckModel& check = tools.fullCheck();
            check.start();
            // Goes on after 30 seconds even if the pause never came, in which case the picture
            // shows whatever state was reached.
            for (QDeadlineTimer wait(30000); !organizer.progress().isPaused && !wait.hasExpired();)
                settle(20);
            settle(200);
            ok &= save(window.grab(), output, QStringLiteral("main-home-check-progress"));
            // Removed before resume(), or another change to the analyzing phase would pause the
            // check again and it would not finish.
            QObject::disconnect(hold);
            organizer.resume();
            for (QDeadlineTimer wait(60000); check.isRunning() && !wait.hasExpired();)
                settle(20);
            settle(200);
            ok &= save(window.grab(), output, QStringLiteral("main-home-check-results"));
            // Clears the results so that the later pictures of the home screen start from its
            // normal state.
            check.setResult(std::nullopt);
        }

        // Free Up Space: empty state, results past a group's row cap, the sheet.
        {
            // Kept so that the allowed folders can be put back after the empty page, which shows
            // when there are none.
            const QStringList folders = model.settings().authorizedDirectories;
            model.updateSettings([](AppSettings& settings) { settings.authorizedDirectories.clear(); });
            model.setSelection(SidebarItem::cleaner);
            settle();
            ok &= save(window.grab(), output, QStringLiteral("main-cleaner-empty"));
            model.updateSettings([&](AppSettings& settings) { settings.authorizedDirectories = folders; });
            // Written just now and not with the other example files, so the check on the home
            // screen above ran without these 520 chunks.
            makeExampleLeftovers(home);
            CleanerModel& cleaner = tools.cleaner();
            cleaner.scan();
            while (!cleaner.work().isFinished())
                settle(20);
            settle();
            ok &= save(window.grab(), output, QStringLiteral("main-cleaner-results"));
            if (auto* view = qobject_cast<CleanerView*>(window.detail())) {
                // Down to the line that counts the rows past the cap.
                const CleanerTreeModel* tree = view->listModel();
                for (int g = 0; g < tree->rowCount(); ++g) {
                    const QModelIndex group = tree->index(g, 0);
                    // Only a group with rows past its cap has the extra line, and it is that
                    // group's last child, hence rowCount - 1. If several groups had one, the last
                    // would decide the position.
                    if (tree->group(group).hiddenCount() > 0)
                        view->list()->scrollTo(tree->index(tree->rowCount(group) - 1, 0, group),
                                               QAbstractItemView::PositionAtCenter);
                }
                settle();
                ok &= save(window.grab(), output, QStringLiteral("main-cleaner-results-end"));
                view->openSheet();
                settle();
                if (CleanerConfirmSheet* sheet = view->sheet()) {
                    ok &= save(withDialog(window, *sheet), output, QStringLiteral("main-cleaner-sheet"));
                    // Turned down, so the leftovers stay where they are.
                    sheet->reject();
                }
            }
        }

        // Clean Up Mail: signed in to the example mailbox, before and after a
        // scan, its tabs, the preview and the Trash.
        {
            MailModel& mail = tools.mail();
            // Installed before the account is set below, so that no cleaner for a real server is
            // created for it.
            mail.setCleanerFactory([](const MailAccount& account, std::stop_token stop) {
                return std::make_unique<ExampleMailCleaner>(account, nullptr, nullptr, MailModel::batchSize, stop);
            });
            model.updateSettings([](AppSettings& settings) {
                settings.mailAccount = MailAccount(QUuid::createUuid(), QStringLiteral("ann@example.com"),
                                                   QStringLiteral("imap.example.com"), 993, std::nullopt);
            });
            model.setSelection(SidebarItem::mail);
            // Folder loads start when the page shows, so wait until none runs.
            auto idle = [&] {
                do {
                    mail.waitForTasks();
                    settle();
                } while (!mail.phase().isIdle());
            };
            idle();
            ok &= save(window.grab(), output, QStringLiteral("main-mail-ready"));
            mail.scan();
            idle();
            // Both the page and its cleanup part must exist; without them the remaining mail
            // pictures are left out.
            if (auto* page = qobject_cast<MailView*>(window.detail()); page && page->cleanupView()) {
                MailCleanupView* cleanup = page->cleanupView();
                const MailListModel* list = cleanup->listModel();
                const QModelIndex first = list->index(0, 0);
                cleanup->list()->expand(first);
                // The pointer may be null when the index is not a group, so it is tested before
                // use.
                if (const QList<MailMessage>* messages = list->groupMessages(first))
                    mail.setSelected(*messages, true);
                settle();
                ok &= save(window.grab(), output, QStringLiteral("main-mail-categories"));
                // The names follow the order of the tab values 1 to 3, and tab - 1 picks the
                // matching one. Tab 0, the categories, has been saved already.
                const char* names[] = {"main-mail-senders", "main-mail-large", "main-mail-old"};
                for (int tab = 1; tab <= 3; ++tab) {
                    cleanup->setTab(MailCleanupView::Tab(tab));
                    // The index is fetched again because the rows now stand for senders, and the
                    // one stored as first belonged to the categories.
                    if (tab == 1)
                        cleanup->list()->expand(list->index(0, 0));
                    settle();
                    ok &= save(window.grab(), output, QString::fromLatin1(names[tab - 1]));
                }
                mail.preview(mail.report()->messages().first());
                idle();
                if (MailPreviewSheet* sheet = page->previewSheet()) {
                    ok &= save(withDialog(window, *sheet), output, QStringLiteral("main-mail-preview"));
                    sheet->reject();
                }
                cleanup->setShowTrash(true);
                idle();
                // mid() copes with a Trash of fewer than two messages by returning what there is.
                mail.setTrashSelected(mail.trashMessages().mid(0, 2), true);
                settle();
                ok &= save(window.grab(), output, QStringLiteral("main-mail-trash"));
                cleanup->setShowTrash(false);
            }
            // Signs out again, so the pages drawn later are not affected by the example account.
            model.updateSettings([](AppSettings& settings) { settings.mailAccount.reset(); });
        }

        // The organizer: an analysis of the whole example home, each tab and a confirmation.
        {
            const QStringList folders = model.settings().authorizedDirectories;
            // The whole home folder is allowed for this analysis, while the earlier pages had just
            // Desktop and Downloads. The saved list is put back at the end of the block.
            model.updateSettings([&](AppSettings& settings) { settings.authorizedDirectories = {home}; });
            model.setSelection(SidebarItem::organizer);
            OrganizerModel& organizer = tools.organizer();
            organizer.analyze();
            while (!organizer.isIdle())
                settle(20);
            settle();
            if (auto* view = qobject_cast<OrganizerView*>(window.detail())) {
                const struct {
                    OrganizerView::Tab tab;
                    const char* name;
                } tabs[] = {{OrganizerView::Tab::summary, "summary"},
                            {OrganizerView::Tab::map, "map"},
                            {OrganizerView::Tab::organize, "organize"},
                            {OrganizerView::Tab::cleanup, "cleanup"},
                            {OrganizerView::Tab::junk, "junk"}};
                for (const auto& shot : tabs) {
                    view->setTab(shot.tab);
                    settle();
                    ok &= save(window.grab(), output,
                               QStringLiteral("main-organizer-%1").arg(QString::fromLatin1(shot.name)));
                }
                view->setTab(OrganizerView::Tab::cleanup);
                // Everything is selected so that the confirmation has something to ask about; it
                // is then turned down and no file moves.
                view->cleanupTab()->selectAll();
                view->confirmTrash();
                settle();
                if (MessageDialog* dialog = view->confirmation()) {
                    ok &= save(withDialog(window, *dialog), output, QStringLiteral("main-organizer-confirm"));
                    dialog->reject();
                }
            }
            // The preview of a three-page PDF: a heading and bars on each page.
            {
                const QString pdf = home + QStringLiteral("/Documents/Report 2026.pdf");
                QDir().mkpath(QFileInfo(pdf).path());
                {
                    // The inner block matters: the painter ends first and then the writer, which
                    // completes the file. The preview must not open it before that.
                    QPdfWriter writer(pdf);
                    writer.setPageSize(QPageSize(QPageSize::A4));
                    // At 72 dots per inch one unit is one point, and an A4 page is about 595 by
                    // 842 points. The coordinates below reach 530 across and 520 down, so they
                    // fit.
                    writer.setResolution(72);
                    QPainter painter(&writer);
                    QFont heading = painter.font();
                    heading.setPixelSize(28);
                    heading.setBold(true);
                    for (int page = 0; page < 3; ++page) {
                        // A new writer already stands on its first page, so a new one is started
                        // just before the second and the third.
                        if (page > 0)
                            writer.newPage();
                        painter.setFont(heading);
                        painter.drawText(QPoint(60, 90), QStringLiteral("2026 · Q%1").arg(page + 1));
                        for (int bar = 0; bar < 6; ++bar) {
                            // Gives heights from 80 to 299. Page 1 and bar 2 make 74 + 53 = 127,
                            // so 207; page 2 and bar 5 make 291, which wraps to 71, so 151.
                            // Starting each bar at 520 - height sets them all on the line drawn at
                            // 520.
                            const int height = 80 + ((bar * 37 + page * 53) % 220);
                            painter.fillRect(QRect(70 + bar * 75, 520 - height, 50, height),
                                             QColor::fromHsv((200 + bar * 25) % 360, 150, 200));
                        }
                        painter.drawLine(60, 520, 530, 520);
                    }
                }
                FilePreviewWindow preview(&window);
                preview.show({pdf}, pdf);
                // The pages are drawn by a second process running this same program, so loading
                // can take a while; after ten seconds the picture is taken as it is.
                for (QDeadlineTimer wait(10000); !preview.isLoaded() && !wait.hasExpired();)
                    settle(20);
                settle(800);
                ok &= save(withDialog(window, preview), output, QStringLiteral("main-organizer-preview"));
                preview.close();
                // Removed so that the file is not among the example data when later pages look
                // through the home folder.
                QFile::remove(pdf);
            }
            model.updateSettings([&](AppSettings& settings) { settings.authorizedDirectories = folders; });
        }

        model.setSelection(SidebarItem::home);
        model.setAlertMessage(L("Settings could not be saved: %@", {L("Unknown error")}));
        settle();
        if (MessageDialog* alert = window.alert()) {
            ok &= save(withDialog(window, *alert), output, QStringLiteral("main-alert"));
            alert->accept();
        }

        // Changing this one setting is what brings up the guide over the window, and setting it
        // back below takes it away.
        model.updateSettings([](AppSettings& settings) { settings.hasCompletedOnboarding = false; });
        settle(400);
        if (auto* guide = qobject_cast<OnboardingView*>(window.onboarding()->guide())) {
            for (int step = 0; step < OnboardingModel::stepCount; ++step) {
                // Jumps straight to each step, so no button in the guide has to be used. The
                // longer wait lets the change between steps finish.
                guide->model().go(step);
                settle(700);
                ok &= save(window.grab(), output, QStringLiteral("onboarding-%1").arg(step + 1));
            }
        }
        model.updateSettings([](AppSettings& settings) { settings.hasCompletedOnboarding = true; });
        settle(400);

        shell.showSettings();
        SettingsWindow* settings = shell.settingsWindow();
        for (int tab = 0; tab < settings->tabs()->count(); ++tab) {
            settings->tabs()->setCurrentIndex(tab);
            settle();
            ok &= save(settings->grab(), output, QStringLiteral("settings-%1").arg(tab + 1));
        }

        // The sorting rules: empty, with the examples, and the editor of one.
        {
            RulesEditorView rules(model);
            rules.resize(RulesEditorView::minimumWidth, RulesEditorView::minimumHeight);
            rules.show();
            settle();
            ok &= save(rules.grab(), output, QStringLiteral("rules-empty"));
            // Adds the examples through the editor's own model, which must store them in the
            // settings: the line that opens the editor takes its first rule from there.
            for (qsizetype example = 0; example < OrganizerRule::examples().size(); ++example)
                rules.model()->addExample(example);
            settle();
            ok &= save(rules.grab(), output, QStringLiteral("rules-list"));
            rules.edit(model.settings().organizerRules.first());
            settle();
            ok &= save(rules.editor()->grab(), output, QStringLiteral("rules-editor"));
            rules.editor()->reject();
            // The examples went into the shared settings, so they are taken out again.
            model.updateSettings([](AppSettings& settings) { settings.organizerRules.clear(); });
        }

        ok &= saveStatsPages(model, home, output);
        ok &= shootInsights(tools, window, output);
        ok &= shootNetwork(tools, window, output);

        shell.pinWidget();
        settle();
        ok &= save(shell.widgetWindow()->grab(), output, QStringLiteral("widget-desktop"));
        // Lives on past these three pictures, because the warning pictures below use the same
        // panel. That is why customizing is switched off again.
        WidgetPanel menuBarPanel(shell.widgetModel(), false);
        menuBarPanel.show();
        settle();
        ok &= save(menuBarPanel.grab(), output, QStringLiteral("widget-menubar"));
        menuBarPanel.setCustomizing(true);
        settle();
        ok &= save(menuBarPanel.grab(), output, QStringLiteral("widget-choice"));
        menuBarPanel.setCustomizing(false);

        // The home screen and the widget while something needs attention: a
        // check finds the disk nearly full and the battery worn.
        {
            exampleWorn = true;
            HealthMonitor& health = tools.health();
            // A check that is already running may have taken its reading before exampleWorn was
            // set. It has to end first, so that the new check starts with the worn values.
            for (QDeadlineTimer wait(5000); health.isChecking() && !wait.hasExpired();)
                settle(20);
            health.check(true);
            for (QDeadlineTimer wait(5000); health.isChecking() && !wait.hasExpired();)
                settle(20);
            model.setSelection(SidebarItem::home);
            settle(300);
            ok &= save(window.grab(), output, QStringLiteral("main-home-warning"));
            settle(300);
            ok &= save(shell.widgetWindow()->grab(), output, QStringLiteral("widget-desktop-warning"));
            ok &= save(menuBarPanel.grab(), output, QStringLiteral("widget-menubar-warning"));
            menuBarPanel.hide();
        }

        // These three build their own models and views, so they come after the pictures of the
        // main window.
        ok &= shootBrowsers(model, home, output);
        ok &= shootStartup(model, home, output);
        ok &= shootUninstaller(model, output);
    }

    // The same window when the database cannot be opened.
    {
        const QString broken = home + QStringLiteral("/broken.sqlite");
        // Filled with 2200 bytes of plain text. An empty file would not do, because SQLite takes
        // that as a new, empty database and opens it.
        QFile file(broken);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("this is not a database").repeated(100));
        // Closed before the model is created, so the text has reached the file when the database
        // is opened.
        file.close();
        auto brokenDefaults = UserDefaults::open(home + QStringLiteral("/broken-defaults.json"));
        AppSettings settings;
        // Without this the welcome guide would cover the window whose database message is to be
        // shown.
        settings.hasCompletedOnboarding = true;
        SettingsStore(*brokenDefaults, log).save(settings);
        // Built here by hand with its own settings file, after the block above has destroyed the
        // first application, so the two never run side by side.
        AppModel model(std::make_unique<SettingsStore>(*brokenDefaults, log), broken, log, exampleHealth());
        ToolModels tools(model);
        MainWindow window(tools, *brokenDefaults);
        window.resize(MainWindow::defaultWindowSize);
        window.show();
        settle(200);
        ok &= save(window.grab(), output, QStringLiteral("main-database-unavailable"));
    }
    // A single picture that could not be written or reached is enough for exit code 1, even though
    // the rest were still drawn.
    return ok ? 0 : 1;
}
