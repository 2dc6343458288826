// The screens whose texts grow with their data, filled with the longest
// real readings and records, at the window's default size in every
// interface language: nothing is cut and nothing runs off the window.

#include "Support/AppFixture.h"
#include "Support/CountingHealth.h"
#include "Support/ScreenFit.h"
#include "Support/WaitFor.h"

#include "Activity/ActivityRecords.h"
#include "Cleaning/CleaningSupport.h"
#include "Stats/PageFixture.h"

#include "Activity/ActivityTableModel.h"
#include "Activity/ActivityTexts.h"
#include "Cleaner/CleanerModel.h"
#include "Cleaner/CleanerRowDelegate.h"
#include "Cleaner/CleanerTreeModel.h"
#include "Cleaner/CleanerView.h"
#include "Design/RowPainting.h"
#include "Health/DiskHealthModel.h"
#include "Health/HealthMetric.h"
#include "Shell/MainWindow.h"
#include "Shell/SidebarView.h"
#include "Shell/Widget/WidgetModel.h"
#include "Shell/WidgetPanel.h"
#include "Stats/StatsView.h"
#include "Store/ConversationStore.h"
#include "Store/Localization.h"

#include <QHeaderView>
#include <QScrollArea>
#include <QTableView>
#include <QTextLayout>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

namespace {

const char* const languages[] = {"en", "bg"};

// Loads an interface language for the scope of a test, English after it.
struct Language {
    explicit Language(const char* name) { Localization::loadLanguage(QString::fromLatin1(name)); }
    ~Language() { Localization::loadLanguage(QStringLiteral("en")); }
};

// The application model past its onboarding, as a user sees the screens.
QString joined(const QStringList& lines)
{
    return lines.join(u'\n');
}

// The width a tool's screen has beside the sidebar in a window of the
// default size, as the main window lays them out.
int roomBesideSidebar(AppFixture& f)
{
    f.defaults->setValue(QString::fromLatin1(SidebarView::showAdvancedKey), true);
    MainWindow window(*f.tools, *f.defaults);
    window.resize(MainWindow::defaultWindowSize);
    window.show();
    f.model->setSelection(SidebarItem::activity);
    settle();
    return window.detail()->width();
}

// The texts of `column` that the table cuts: each cell's text wrapped as
// the view wraps it, in the room its style gives the text.
QStringList cutCells(const QTableView& table, int column)
{
    QStringList cut;
    const QAbstractItemModel* model = table.model();
    const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        QStyleOptionViewItem option;
        option.initFrom(&table);
        option.rect = table.visualRect(index);
        option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText;
        option.text = text;
        option.font = table.font();
        const QRect room = table.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &table)
                               .adjusted(margin, 0, -margin, 0);
        QTextLayout layout(text, table.font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        double height = 0;
        bool fits = true;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room.width());
            fits = fits && line.naturalTextWidth() <= room.width();
            height += line.height();
        }
        layout.endLayout();
        if (!fits || height > room.height())
            cut.append(QStringLiteral("\"%1\" in %2 x %3 px").arg(text).arg(room.width()).arg(room.height()));
    }
    return cut;
}

} // namespace

// Every metric the widget can show, with the longest readings and each
// text a tile gives without one, shows its title and value whole.
TEST(ScreenFitData, TheWidgetShowsEveryTileWhole)
{
    SystemSnapshot longest;
    longest.disk = DiskHealthSample{.date = QDateTime::currentDateTimeUtc(),
                                    .key = QString(),
                                    .percentUsed = 100,
                                    .mediaErrors = 0,
                                    .temperature = 105,
                                    .bytesWritten = 0};
    longest.batteryMaxCapacityPercent = 100;
    longest.batteryCycles = 1234;
    longest.latencyMs = 2345;
    longest.startupSeconds = 188;
    for (int i = 0; i < 120; ++i)
        longest.autoStartItems.append(QStringLiteral("item%1.desktop").arg(i));
    longest.crashesLast7Days = {{QStringLiteral("Editor"), 999}};
    // A reading that lacks what this machine cannot give and what is not
    // read yet: "No sensor", "Needs admin rights", "Not measured here", "No
    // connection", "No battery", "Not available yet".
    SystemSnapshot lacking;
    lacking.freeBytes = 12'345'678'901;
    const struct Case {
        const char* name;
        std::optional<SystemSnapshot> reading;
        DiskSpace home;
        bool battery;
    } cases[] = {
        {"longest readings", longest, DiskSpace{DiskSpace::Values{3'456'789'000'000, 4'000'000'000'000}}, true},
        {"no battery, sensor or connection", lacking, DiskSpace{}, false},
    };
    QStringList everyMetric;
    for (HealthMetric metric : allCases<HealthMetric>())
        everyMetric.append(toRaw(metric));
    for (const char* name : languages) {
        const Language language(name);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ", " + c.name);
            AppFixture f;
            f.defaults->setValue(WidgetModel::metricsKey, everyMetric.join(u','));
            CountingHealth health;
            health.shown = c.reading;
            WidgetModel model(*f.defaults, f.make(), [&] { return c.home; }, [&] { return c.battery; },
                              [] { return true; });
            model.setHealth(&health);
            WidgetPanel panel(model, true);
            panel.show();
            settle();
            ASSERT_TRUE(panel.showsReadings());
            ASSERT_EQ(panel.tiles().size(), everyMetric.size());
            EXPECT_EQ(panel.width(), WidgetPanel::panelWidth);
            const QStringList cut = cutTexts(panel);
            EXPECT_TRUE(cut.isEmpty()) << joined(cut).toStdString();
        }
    }
}

// The graphics page with the readings Linux drivers give: an AMD card's
// busy percent with its video memory, an Intel device's load from its idle
// residency, a device whose driver reports no load, and no device at all.
// The page sits beside the sidebar and the list of pages.
TEST(ScreenFitData, TheGraphicsPageFitsBesideTheSidebar)
{
    // pci.ids names, as the kernel's vendor and device numbers give them:
    // amdgpu drives this one, whose name is the longest of its devices.
    GPUSample amd{
        .name = QStringLiteral("Topaz XT [Radeon R7 M260/M265 / M340/M360 / M440/M445 / 530/535 / 620/625 Mobile]"),
        .utilization = 0.63,
        .renderer = std::nullopt,
        .tiler = std::nullopt,
        .memoryInUse = 6'442'450'944ull,
        .cores = std::nullopt};
    GPUSample intel{.name = QStringLiteral("Alder Lake-P Integrated Graphics Controller"),
                    .utilization = 0.12,
                    .renderer = std::nullopt,
                    .tiler = std::nullopt,
                    .memoryInUse = std::nullopt,
                    .cores = std::nullopt};
    PowerSample power;
    power.gpuMHz = 2250;
    power.gpuWatts = 187.25;
    const struct Case {
        const char* name;
        QList<GPUDevice> devices;
        std::optional<GPUSample> gpu;
        std::optional<PowerSample> power;
    } cases[] = {
        {"AMD", {{QStringLiteral("card1"), amd.name, true}}, amd, power},
        {"Intel", {{QStringLiteral("card0"), intel.name, true}}, intel, std::nullopt},
        {"no load", {{QStringLiteral("card0"), QStringLiteral("GA106 [GeForce RTX 3060]"), false}},
         std::nullopt, std::nullopt},
        {"no device", {}, std::nullopt, std::nullopt},
    };
    for (const char* name : languages) {
        const Language language(name);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ", " + c.name);
            AppFixture app;
            app.make();
            const int room = roomBesideSidebar(app);
            PageFixture f;
            f.source->graphics = c.devices;
            f.make();
            f.model->setModule(StatsModule::gpu);
            StatsView view(*app.model, *f.model);
            view.resize(room, MainWindow::defaultWindowSize.height());
            view.show();
            StatsReading reading;
            reading.gpu = c.gpu;
            reading.power = c.power;
            // Two readings: the histories' panels show from their first point.
            f.tick(reading);
            f.tick(reading);
            settle();
            EXPECT_LE(view.minimumSizeHint().width(), room);
            // The page scrolls down, never sideways.
            auto* scroll = view.findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
            const QStringList cut = cutTexts(view);
            EXPECT_TRUE(cut.isEmpty()) << joined(cut).toStdString();
        }
    }
}

// Three and more disks of every kind, with the longest model names and
// health values, in a window of the default and of the smallest size:
// every card shows its texts whole and the page scrolls down.
TEST(ScreenFitData, TheDiskHealthPageShowsEveryCardWhole)
{
    const auto nvme = [](const QString& bsd, const QString& model, int used, int celsius) {
        DiskInfo disk;
        disk.bsdName = bsd;
        disk.model = model;
        disk.protocolName = QStringLiteral("NVMe");
        disk.isInternal = true;
        disk.isSolidState = true;
        disk.sizeBytes = 4'000'787'030'016;
        disk.key = bsd + QStringLiteral("-key");
        NVMeHealthLog log;
        log.temperatureCelsius = celsius;
        log.availableSpare = 100;
        log.availableSpareThreshold = 10;
        log.percentageUsed = used;
        log.bytesWritten = 987'654'321'000'000.0;
        log.powerOnHours = 43'210;
        log.powerCycles = 12'345;
        log.unsafeShutdowns = 1'234;
        log.mediaErrors = 12;
        disk.nvme = log;
        return disk;
    };
    const auto plain = [](const QString& bsd, const QString& model, const QString& protocol, bool internal,
                          bool solid, std::optional<int> celsius) {
        DiskInfo disk;
        disk.bsdName = bsd;
        disk.model = model;
        disk.protocolName = protocol;
        disk.isInternal = internal;
        disk.isSolidState = solid;
        disk.sizeBytes = 18'000'207'937'536;
        disk.sensorCelsius = celsius;
        return disk;
    };
    const QList<DiskInfo> three = {
        nvme(QStringLiteral("nvme0n1"), QStringLiteral("Samsung SSD 990 PRO with Heatsink 4TB"), 85, 74),
        plain(QStringLiteral("sda"), QStringLiteral("CT4000MX500SSD1"), QStringLiteral("SATA"), true, true, 38),
        plain(QStringLiteral("sdb"), QStringLiteral("WDC WD180EDGZ-11B2DA0"), QStringLiteral("USB"), false, false,
              std::nullopt),
    };
    // A healthy NVMe disk, one whose log needs administrator rights, a USB disk.
    DiskInfo healthy = nvme(QStringLiteral("nvme0n1"), QStringLiteral("Samsung SSD 980 PRO 1TB"), 4, 43);
    healthy.nvme->mediaErrors = 0;
    healthy.nvme->bytesWritten = 38'912'000'000'000;
    DiskInfo closed = plain(QStringLiteral("nvme1n1"), QStringLiteral("WD_BLACK SN770 500GB"), QStringLiteral("NVMe"),
                            true, true, 38);
    closed.healthLogNeedsAdmin = true;
    const QList<DiskInfo> usual = {
        healthy, closed,
        plain(QStringLiteral("sda"), QStringLiteral("SanDisk Extreme 55AE"), QStringLiteral("USB"), false, false,
              std::nullopt)};
    QList<DiskInfo> five = three;
    five.append(nvme(QStringLiteral("nvme1n1"), QStringLiteral("WD_BLACK SN850X HS 2000GB"), 3, 41));
    five.append(plain(QStringLiteral("sdc"), QStringLiteral("SanDisk Extreme Pro 55AF"), QStringLiteral("USB"), false,
                      true, std::nullopt));
    for (const char* name : languages) {
        const Language language(name);
        for (const QList<DiskInfo>& disks : {usual, three, five}) {
            for (const QSize size : {MainWindow::defaultWindowSize, MainWindow::minimumWindowSize}) {
                SCOPED_TRACE(std::string(name) + ", " + std::to_string(disks.size()) + " disks, "
                             + std::to_string(size.width()) + " px wide");
                AppFixture f;
                f.health.readDisks = [disks] { return disks; };
                f.health.homeDisks = [] { return QStringList{QStringLiteral("nvme0n1")}; };
                f.health.homeFreeBytes = [] { return std::optional<qint64>(1'234'567'890); };
                AppModel& model = f.makeOnboarded();
                const int room = roomBesideSidebar(f);
                MainWindow window(*f.tools, *f.defaults);
                window.resize(size);
                window.show();
                model.setSelection(SidebarItem::diskHealth);
                ASSERT_TRUE(waitFor([&] { return f.tools->diskHealth().entries().size() == disks.size(); }));
                settle();
                ASSERT_EQ(window.size(), size);
                if (size == MainWindow::defaultWindowSize) {
                    EXPECT_LE(window.detail()->minimumSizeHint().width(), room);
                }
                // The cards scroll down, never past the right edge.
                auto* scroll = window.detail()->findChild<QScrollArea*>();
                ASSERT_NE(scroll, nullptr);
                EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
                const QStringList cut = cutTexts(*window.detail());
                EXPECT_TRUE(cut.isEmpty()) << joined(cut).toStdString();
            }
        }
    }
}

// Every action the activity log names shows its title whole in the table.
TEST(ScreenFitData, TheActivityLogShowsEveryActionTitleWhole)
{
    const QStringList tools = {
        QStringLiteral("organizer_apply_moves"), QStringLiteral("organizer_undo"),
        QStringLiteral("organizer_trash"),       QStringLiteral("organizer_trash_junk"),
        QStringLiteral("cleaner_trash_temp_files"), QStringLiteral("uninstaller_trash"),
        QStringLiteral("mail_move_to_trash"),    QStringLiteral("mail_delete_permanently"),
        QStringLiteral("startup_toggle"),        QStringLiteral("browsers_trash"),
    };
    for (const char* name : languages) {
        const Language language(name);
        SCOPED_TRACE(name);
        AppFixture f;
        AppModel& model = f.makeOnboarded();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QString& tool : tools) {
            ASSERT_NE(ActivityTexts::actionTitle(tool), tool);
            model.store()->insertInvocation(activityRecord(tool, now, 1'250));
        }
        MainWindow window(*f.tools, *f.defaults);
        window.resize(MainWindow::defaultWindowSize);
        window.show();
        model.setSelection(SidebarItem::activity);
        auto* table = window.detail()->findChild<QTableView*>();
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(waitFor([&] { return table->model()->rowCount() == tools.size(); }));
        settle();
        const QStringList cut = cutCells(*table, ActivityTableModel::actionColumn);
        EXPECT_TRUE(cut.isEmpty()) << joined(cut).toStdString();
        EXPECT_TRUE(cutTexts(*window.detail()).isEmpty()) << joined(cutTexts(*window.detail())).toStdString();
    }
}

// Every kind of temporary file Free Up Space finds, with its reason and
// age, and an app cache with its explanation, shows its line whole in the
// list: the explanation wraps onto as many lines as the row is tall.
TEST(ScreenFitData, FreeUpSpaceShowsEveryItemLineWhole)
{
    const QStringList names = {
        QStringLiteral("Notes/.draft.md.swp"),       QStringLiteral("Documents/~$Budget.docx"),
        QStringLiteral("Documents/.~lock.Plan.ods#"), QStringLiteral("Pictures/Thumbs.db"),
        QStringLiteral("Projects/npm-debug.log"),     QStringLiteral("Projects/hs_err_pid4242.log"),
        QStringLiteral("Projects/server.log.1"),      QStringLiteral("Downloads/ubuntu-24.04.iso.part"),
        QStringLiteral("Downloads/export.tmp"),       QStringLiteral("Projects/.eslintcache"),
    };
    for (const char* name : languages) {
        const Language language(name);
        SCOPED_TRACE(name);
        AppFixture f;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QString& file : names)
            setAge(f.folder.write(QStringLiteral("home/area/") + file, "x"), now, 400 * kDay);
        setAge(f.folder.write(QStringLiteral("home/.cache/org.example.Player/offline.db"), QByteArray(1'200'000, 'c')),
               now, 400 * kDay);
        AppModel& model = f.makeOnboarded({f.folder.home()});
        MainWindow window(*f.tools, *f.defaults);
        window.resize(MainWindow::defaultWindowSize);
        window.show();
        model.setSelection(SidebarItem::cleaner);
        f.tools->cleaner().scan();
        ASSERT_TRUE(waitFor([&] { return f.tools->cleaner().work().isFinished(); }));
        settle();
        auto* view = qobject_cast<CleanerView*>(window.detail());
        ASSERT_NE(view, nullptr);
        const CleanerTreeModel* tree = view->listModel();
        auto* delegate = qobject_cast<CleanerRowDelegate*>(view->list()->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        QStringList cut;
        int items = 0;
        int cacheNotes = 0;
        const QString cacheNote = L("App cache. Apps recreate caches, but some keep offline content here (e.g. "
                                    "downloaded music), so quit the app first.");
        for (int g = 0; g < tree->rowCount(); ++g) {
            const QModelIndex group = tree->index(g, 0);
            for (int r = 0; r < tree->rowCount(group); ++r) {
                const QModelIndex item = tree->index(r, 0, group);
                QStyleOptionViewItem option;
                option.initFrom(view->list());
                option.widget = view->list();
                option.rect = QRect(0, 0, view->list()->viewport()->width(), 0);
                option.rect.setHeight(delegate->sizeHint(option, item).height());
                for (const CleanerRowDelegate::ItemText& text : delegate->itemTexts(option, item)) {
                    ++items;
                    if (text.text == cacheNote)
                        ++cacheNotes;
                    if (text.elide == Qt::ElideNone) {
                        const QRect needed = QFontMetrics(text.font).boundingRect(
                            QRect(0, 0, text.rect.width(), 10'000), Qt::TextWordWrap, text.text);
                        if (needed.height() > text.rect.height() || !option.rect.contains(text.rect))
                            cut.append(QStringLiteral("\"%1\" wrapped in %2 x %3 px")
                                           .arg(text.text)
                                           .arg(text.rect.width())
                                           .arg(text.rect.height()));
                    } else if (text.elide != Qt::ElideMiddle
                               && RowPainting::textWidth(text.text, text.font) > text.rect.width()) {
                        cut.append(QStringLiteral("\"%1\" in %2 px").arg(text.text).arg(text.rect.width()));
                    }
                }
            }
        }
        EXPECT_GE(items, names.size());
        // The app cache is listed with its explanation.
        EXPECT_EQ(cacheNotes, 1);
        EXPECT_TRUE(cut.isEmpty()) << joined(cut).toStdString();
    }
}
