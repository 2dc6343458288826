/*
 * Collects the texts a widget tree shows and fails when an English word is left in them while the
 * interface language is Bulgarian. The tests drive screens into a state, gather their texts with
 * shownTexts and pass them to englishTexts, which leaves out names the fixtures supply. Failures
 * and readings come from made-up engines and a sample source, so the network and statistics pages
 * have known content. The interface language is shared by the whole process: a test loads
 * Bulgarian before it builds any text and loads English again at its end.
 */
#include "Support/AppFixture.h"
#include "Support/ForeignWords.h"
#include "Support/WaitFor.h"

#include "AppModel/AppModel.h"
#include "AppModel/BuildInfo.h"
#include "Mail/MailError.h"
#include "Network/NetworkModel.h"
#include "Network/NetworkView.h"
#include "Network/SpeedTest.h"
#include "Platform/UserDefaults.h"
#include "Shell/MainWindow.h"
#include "Shell/SidebarView.h"
#include "Shell/ToolModels.h"
#include "Stats/SampleReadingSource.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsView.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSysInfo>
#include <QTabBar>

#include <gtest/gtest.h>

#include <atomic>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;

namespace {

// Every reason a failure can show.
const QList<FailureReason> kReasons = {
    FailureReason::connectionRefused, FailureReason::hostNotFound,     FailureReason::timedOut,
    FailureReason::certificateNotTrusted, FailureReason::secureConnectionFailed, FailureReason::notTLS,
    FailureReason::noNetwork,
    FailureReason::connectionClosed,  FailureReason::hostUnreachable,  FailureReason::proxyFailed,
    FailureReason::permissionDenied,  FailureReason::notFound,         FailureReason::diskFull,
    FailureReason::readOnly,          FailureReason::inUse,            FailureReason::other,
};

// Names the fixtures give (devices, programs, networks), not texts of ours.
const QStringList kGiven = {
    "Example Core i7-1260P", "Example Graphics 770", "Example Home", "MX Keys", "MX Master 3", "WH-1000XM4",
    "coretemp Core 0", "coretemp Core 4", "coretemp Package id 0", "nvme Composite", "nvme0n1", "acpitz",
    "enp3s0", "wlp2s0", "BAT0", "Backup", "Headphones", "Keyboard", "Mouse", "Case", "Left", "Right",
    "speed.example.net", "Home", "D4:3A:2C:10:7F:01", "38:18:4C:22:A1:9E", "F0:B3:EC:05:6D:42",
};

// Drops empty and blank texts, such as that of a button with only an icon, but appends the others
// untrimmed, so a report quotes them as shown.
void addText(QStringList& texts, const QString& text)
{
    if (!text.trimmed().isEmpty())
        texts.append(text);
}

// Every text shown under `root`: labels, buttons, tab titles, placeholders,
// combo box entries and the cells of item views.
QStringList shownTexts(const QWidget& root)
{
    QStringList texts;
    // The search goes through all levels below the root but leaves out the root itself.
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        // Visibility is judged relative to the root, so pages hidden behind the current one are
        // skipped. A caller has to bring up a tab or page before collecting its texts.
        if (!widget->isVisibleTo(&root))
            continue;
        // The first matching type decides what is read, and a widget of no listed type adds
        // nothing. The button case also covers check boxes, radio buttons and tool buttons through
        // their common base.
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            addText(texts, label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            addText(texts, button->text());
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            addText(texts, edit->placeholderText());
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            // Reads the titles of all tabs, while the content of the tabs not chosen stays out
            // through the visibility check above.
            for (int i = 0; i < tabs->count(); ++i)
                addText(texts, tabs->tabText(i));
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            // A closed combo box shows one entry; the others are read too, since the user meets
            // them on opening it.
            for (int i = 0; i < combo->count(); ++i)
                addText(texts, combo->itemText(i));
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
            const QAbstractItemModel* model = view->model();
            // A view has no model until one is set, and the loops below would then dereference
            // null.
            if (!model)
                continue;
            // Breadth-first over every row of every level.
            QList<QModelIndex> parents = {QModelIndex()};
            // The queue starts with the invalid index, which stands for the model's root. A tree
            // of 2 groups with 3 items each takes 1 + 2 + 6 = 9 rounds. The loop ends only if
            // rowCount gives 0 for a row without children; a flat model that ignored its parent
            // argument would keep it running forever.
            while (!parents.isEmpty()) {
                const QModelIndex parent = parents.takeFirst();
                // Rows come from the model, not the viewport, so collapsed branches and rows
                // scrolled out of sight are checked as well.
                for (int row = 0; row < model->rowCount(parent); ++row) {
                    for (int column = 0; column < model->columnCount(parent); ++column)
                        addText(texts, model->index(row, column, parent).data(Qt::DisplayRole).toString());
                    // Children are looked up under column 0, where Qt models hang them by
                    // convention.
                    parents.append(model->index(row, 0, parent));
                }
            }
            // A model without header texts of its own answers with section numbers, which hold no
            // words and so do no harm.
            for (int column = 0; column < model->columnCount(); ++column)
                addText(texts, model->headerData(column, Qt::Horizontal).toString());
        }
    }
    return texts;
}

// "text [words]" for every shown text with an English word.
QStringList englishTexts(const QStringList& texts, const QStringList& given)
{
    QStringList found;
    for (const QString& text : texts) {
        // The words found are added in brackets, so a failure names both the whole text and what
        // in it is English.
        const QStringList words = test::englishWordsIn(text, given);
        if (!words.isEmpty())
            found.append(text + QStringLiteral(" [") + words.join(u' ') + u']');
    }
    return found;
}

// The network screen's engines over made-up answers whose web check and
// speed test fail with `reason`.
NetworkEngines failingNetwork(std::shared_ptr<std::atomic<FailureReason>> reason)
{
    // The engines hold copies of the shared pointer, so the reason outlives this call. They read
    // it when they run, not when they are built: storing another reason before a run changes how
    // that run fails.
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
        wifi.bytesIn = 48'213'554'112;
        snapshot.interfaces = {wifi};
        snapshot.gateway = QStringLiteral("192.168.1.1");
        snapshot.gatewayInterface = QStringLiteral("wlp2s0");
        snapshot.dnsServers = {QStringLiteral("192.168.1.1")};
        WiFiInfo link;
        link.rssi = -64;
        link.transmitRate = 866.7;
        link.band = QStringLiteral("5 GHz");
        link.channel = 36;
        link.ssid = QStringLiteral("Home");
        snapshot.wifi = link;
        return snapshot;
    };
    // One counter drives both the clock and the traffic. It goes up by one with each call of
    // counters, so successive readings lie 1000 ms apart and differ by 1'234'567 and 234'567. The
    // second reading, for example, gives 2'469'134 at 2000 ms.
    auto readings = std::make_shared<std::atomic<std::uint64_t>>(0);
    engines.nowMs = [readings] { return qint64(readings->load()) * 1000; };
    engines.counters = [readings] {
        const std::uint64_t n = ++*readings;
        return QMap<QString, TrafficCounter>{{QStringLiteral("wlp2s0"), {n * 1'234'567, n * 234'567}}};
    };
    engines.doctor = [reason](const std::function<void(const DoctorCheck&)>& onCheck) {
        DoctorReport report;
        report.checks.append({QStringLiteral("web"), L("Web access"), DoctorCheck::Status::fail,
                              L("Websites do not load: %@", {reasonText(*reason)}),
                              L("Check any VPN, proxy or firewall app, or restart the router.")});
        // The check is passed on from the report's own list, so it has to be appended first.
        onCheck(report.checks.last());
        report.verdict = L("Problem found: %@", {L("Web access")});
        report.worst = DoctorCheck::Status::fail;
        return report;
    };
    // The return type is spelled out because the body only throws; without it the lambda would be
    // deduced to return void. Both latency steps are reported before the throw, so the failure
    // arrives in a run already under way.
    engines.speedTest = [reason](const std::function<void(const SpeedTestPhase&)>& progress,
                                 std::stop_token) -> SpeedTestResult {
        progress(SpeedTestPhase::latency());
        progress(SpeedTestPhase::latencyMeasured(14.2, 2.26));
        throw SpeedTestError::requestFailed(reasonText(*reason));
    };
    engines.sampler = [](double) {
        return QList<AppTraffic>{{QStringLiteral("wlp2s0"), 48'300'112, 2'004'551}};
    };
    return engines;
}

// Gives up after 10 seconds without reporting it, leaving the checks that follow to notice. It
// returns at once when nothing is busy, so the job must already count as busy when this is called,
// and callers settle once more afterwards.
void waitWhile(const std::function<bool()>& busy)
{
    for (QDeadlineTimer wait(10000); busy() && !wait.hasExpired();)
        test::settle();
}

} // namespace

// Every failure sentence, filled with every reason, reads in Bulgarian.
TEST(ScreenLanguage, EveryFailureReasonReadsInBulgarian)
{
    Localization::loadLanguage(QStringLiteral("bg"));
    QStringList texts;
    for (const FailureReason reason : kReasons) {
        const QString text = reasonText(reason);
        // Six texts per reason: the bare sentence and five that wrap it. With 16 reasons that
        // makes 96.
        texts << text << MailError::connectionFailed(text).errorDescription()
              << L("The speed test could not finish: %@", {text}) << L("Websites do not load: %@", {text})
              << ToolError::ioError(text).errorDescription() << failureDescription(ToolError::ioError(text));
    }
    // No given names are passed, so nothing is excused here.
    EXPECT_EQ(englishTexts(texts, {}), QStringList());
    // The reasons are told apart.
    QSet<QString> distinct;
    for (const FailureReason reason : kReasons)
        distinct.insert(reasonText(reason));
    // A set keeps equal sentences once: if two of the 16 reasons read the same, it would hold 15.
    EXPECT_EQ(distinct.size(), kReasons.size());
    Localization::loadLanguage(QStringLiteral("en"));
}

// Every screen of the main window, and every statistics page, shows its
// texts in Bulgarian: Latin letters only in names, units, paths and what a
// fixture gives. The network screen is walked once for each reason its web
// check and speed test can fail with.
TEST(ScreenLanguage, EveryScreenShowsBulgarian)
{
    Localization::loadLanguage(QStringLiteral("bg"));
    {
        // The inner block destroys the window, the models and the fixture before English is loaded
        // again.
        AppFixture f;
        f.defaults->setValue(QString::fromLatin1(SidebarView::showAdvancedKey), true);
        AppModel& model = f.makeOnboarded({f.folder.home()});
        auto reason = std::make_shared<std::atomic<FailureReason>>(FailureReason::other);
        // The engines are replaced before the window exists, so the walk over the screens already
        // meets the made-up network.
        f.tools->setNetworkEngines(failingNetwork(reason));
        MainWindow window(*f.tools, *f.defaults);
        window.resize(MainWindow::defaultWindowSize);
        window.show();
        test::settle();
        QList<std::optional<SidebarItem>> screens = {std::nullopt};
        for (SidebarItem item : allCases<SidebarItem>()) {
            // Its pages read this machine; they are walked below over sample readings.
            if (item != SidebarItem::stats)
                screens.append(item);
        }
        for (const std::optional<SidebarItem>& screen : screens) {
            SCOPED_TRACE(screen ? "sidebar item " + std::to_string(int(*screen)) : std::string("home"));
            model.setSelection(screen);
            test::settle();
            // The diagnostics screen shows the log, which is written in
            // English, the build's commit, the system's name and the
            // database's own answer to its integrity check.
            QStringList given = kGiven;
            // The list is rebuilt for each screen because the log can grow during the walk.
            for (const LogEntry& entry : f.log.entries())
                given << entry.message << entry.category;
            given << BuildInfo::commit() << QSysInfo::prettyProductName()
                  << QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion() << QStringLiteral(": ok");
            const QStringList found = englishTexts(shownTexts(window), given);
            EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        }

        model.setSelection(SidebarItem::network);
        test::settle();
        // The detail widget is that of the selected screen, so it is fetched after the selection
        // has settled. The walk below cannot go on without it.
        auto* view = qobject_cast<NetworkView*>(window.detail());
        ASSERT_NE(view, nullptr);
        NetworkModel& network = f.tools->network();
        for (const FailureReason failure : kReasons) {
            SCOPED_TRACE(reasonText(failure).toStdString());
            reason->store(failure);
            view->setTab(NetworkView::Tab::doctor);
            network.diagnose();
            waitWhile([&] { return network.diagnosing(); });
            test::settle();
            // The doctor tab's texts are taken before the switch to the speed tab, which hides
            // them from shownTexts.
            QStringList texts = shownTexts(window);
            view->setTab(NetworkView::Tab::speed);
            network.runSpeedTest();
            waitWhile([&] { return network.speedRunning(); });
            test::settle();
            texts += shownTexts(window);
            // Guards against an empty pass: a screen that never showed the failure would hold no
            // English either. The sentence has to appear on at least one of the two tabs.
            EXPECT_TRUE(texts.join(u'\n').contains(reasonText(failure)));
            const QStringList found = englishTexts(texts, kGiven);
            EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        }
        // These tabs do not depend on the failure reason, so one visit each is enough.
        for (const NetworkView::Tab tab : {NetworkView::Tab::connections, NetworkView::Tab::usage}) {
            view->setTab(tab);
            waitWhile([&] { return network.loadingApps(); });
            test::settle();
            const QStringList found = englishTexts(shownTexts(window), kGiven);
            EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        }

        // The statistics pages over sample readings.
        auto defaults = UserDefaults::open(f.folder.file(QStringLiteral("stats-defaults.json")));
        auto source = std::make_shared<SampleReadingSource>();
        StatsModel stats(*defaults, source, source->clock());
        int applied = 0;
        QObject::connect(&stats, &StatsModel::updated, &stats, [&] { ++applied; });
        const auto tick = [&] {
            // The count is noted before the refresh, so an update sent from within it is not
            // missed. With 2 updates applied, the loop settles until the count leaves 2 or 10
            // seconds pass.
            const int before = applied;
            stats.refresh();
            for (QDeadlineTimer wait(10000); applied == before && !wait.hasExpired();)
                test::settle();
        };
        stats.start();
        tick();
        tick();
        StatsView statsView(model, stats);
        statsView.resize(MainWindow::defaultWindowSize);
        statsView.show();
        test::settle();
        for (StatsModule module : allCases<StatsModule>()) {
            SCOPED_TRACE(toRaw(module).toStdString());
            stats.setModule(module);
            test::settle();
            // Takes a further reading while this page is the chosen one, before its texts are
            // collected.
            tick();
            const QStringList found = englishTexts(shownTexts(statsView), kGiven);
            EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        }
        stats.stop();
    }
    Localization::loadLanguage(QStringLiteral("en"));
}

// The walk finds English left in a screen, and takes out given names.
TEST(ScreenLanguage, TheWalkFindsEnglish)
{
    QWidget page;
    auto* label = new QLabel(QStringLiteral("Тестът не можа да завърши: Host speed.example.net not found"), &page);
    label->setGeometry(0, 0, 300, 20);
    auto* given = new QLabel(QStringLiteral("Устройство: MX Keys"), &page);
    given->setGeometry(0, 30, 300, 20);
    page.show();
    test::settle();
    // The server's name is in kGiven, so only "Host not found" remains of the first label. The
    // second label's Latin words are a given name, so it adds no entry.
    EXPECT_EQ(englishTexts(shownTexts(page), kGiven),
              QStringList{QStringLiteral("Тестът не можа да завърши: Host speed.example.net not found [Host not found]")});
}
