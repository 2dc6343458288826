/*
 * Runs the main window over a temporary home and checks how it follows the app model: the
 * selection picks the page and the window title, a database error replaces pages, an alert message
 * opens a dialog, and the onboarding setting lays the guide over the window. Tests change a model
 * or click a widget, then look at the other side. The fixture has to make its model first, because
 * the window takes the tools and defaults from it. The language is shared by the whole process, so
 * tests that switch it load English again at the end.
 */
#include "Support/AppFixture.h"
#include "Health/AlertsView.h"
#include "Support/SmallDisk.h"
#include "Support/WaitFor.h"

#include "Cleaner/CleanerView.h"
#include "Design/MessageDialog.h"
#include "Health/InsightsView.h"
#include "Mail/MailView.h"
#include "Network/NetworkView.h"
#include "Shell/DatabaseUnavailableView.h"
#include "Shell/HomeModel.h"
#include "Shell/HomeView.h"
#include "Shell/MainWindow.h"
#include "Shell/OnboardingModel.h"
#include "Shell/OnboardingOverlay.h"
#include "Shell/OnboardingView.h"
#include "Shell/SidebarView.h"
#include "Files/DiskMap.h"
#include "Files/PlannedMove.h"
#include "Organizer/JunkItem.h"
#include "Organizer/OrganizerModel.h"
#include "Organizer/OrganizerView.h"
#include "Shell/ToolModels.h"
#include "Store/Localization.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;
using velmora::test::SmallDisk;
using velmora::test::waitFor;

TEST(MainWindow, HasTheMainWindowsNameTitleAndSizes)
{
    AppFixture f;
    // With make() in its place the onboarding flag would be unset and the guide would lie over the
    // window.
    f.makeOnboarded();
    MainWindow window(*f.tools, *f.defaults);
    EXPECT_EQ(window.objectName(), QStringLiteral("main"));
    // Titled with the page it shows.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Home"));
    EXPECT_EQ(window.minimumSize(), QSize(860, 560));
    EXPECT_EQ(window.size(), QSize(1180, 760));
    EXPECT_EQ(window.sidebar()->minimumWidth(), 220);
    EXPECT_EQ(window.sidebar()->maximumWidth(), 360);
}

TEST(MainWindow, RoutesTheDetailPaneByTheSelectionWithAFreshScreenEachTime)
{
    AppFixture f;
    AppModel& model = f.makeOnboarded();
    MainWindow window(*f.tools, *f.defaults);
    EXPECT_NE(qobject_cast<HomeView*>(window.detail()), nullptr);
    // No selection is a valid state and shows the home page, the same as selecting home.
    model.setSelection(std::nullopt);
    EXPECT_NE(qobject_cast<HomeView*>(window.detail()), nullptr);

    QPointer<QWidget> before = window.detail();
    model.setSelection(SidebarItem::network);
    EXPECT_NE(qobject_cast<NetworkView*>(window.detail()), nullptr);
    model.setSelection(SidebarItem::network);
    EXPECT_NE(window.detail(), before.data());
    model.setSelection(SidebarItem::insights);
    EXPECT_NE(qobject_cast<InsightsView*>(window.detail()), nullptr);
    model.setSelection(SidebarItem::cleaner);
    EXPECT_NE(qobject_cast<CleanerView*>(window.detail()), nullptr);
    model.setSelection(SidebarItem::alerts);
    EXPECT_NE(qobject_cast<AlertsView*>(window.detail()), nullptr);
    model.setSelection(SidebarItem::mail);
    EXPECT_NE(qobject_cast<MailView*>(window.detail()), nullptr);
}

// The window carries the name of the page it shows, in the interface
// language, and follows the selection.
TEST(MainWindow, TheWindowTitleIsThePagesName)
{
    // The titles are the English texts and also the keys given to L(), so one table serves both
    // languages.
    const struct {
        std::optional<SidebarItem> item;
        const char* title;
    } pages[] = {
        {std::nullopt, "Home"},
        {SidebarItem::home, "Home"},
        {SidebarItem::organizer, "Organize Files"},
        {SidebarItem::mail, "Clean Up Mail"},
        {SidebarItem::cleaner, "Free Up Space"},
        {SidebarItem::uninstaller, "Uninstall Apps"},
        {SidebarItem::startup, "Startup Programs"},
        {SidebarItem::browsers, "Clean Browsers"},
        {SidebarItem::insights, "Insights"},
        {SidebarItem::stats, "Stats"},
        {SidebarItem::diskHealth, "Disk Health"},
        {SidebarItem::network, "Network"},
        {SidebarItem::alerts, "Alerts"},
        {SidebarItem::report, "Monthly Report"},
        {SidebarItem::activity, "Activity Log"},
        {SidebarItem::diagnostics, "Diagnostics"},
    };
    for (const char* language : {"en", "bg"}) {
        SCOPED_TRACE(language);
        // Loaded before the fixture and the window are built, so that texts fixed at construction
        // are in this language too.
        Localization::loadLanguage(QString::fromLatin1(language));
        AppFixture f;
        AppModel& model = f.makeOnboarded();
        MainWindow window(*f.tools, *f.defaults);
        for (const auto& page : pages) {
            SCOPED_TRACE(page.title);
            model.setSelection(page.item);
            EXPECT_EQ(window.windowTitle(), L(page.title));
            // If a translation were absent and both sides fell back to English, the comparison
            // above would still hold. In Bulgarian the title must therefore differ from its key.
            if (QLatin1String(language) == QLatin1String("bg")) {
                EXPECT_NE(window.windowTitle(), QString::fromUtf8(page.title));
            }
        }
    }
    Localization::loadLanguage(QStringLiteral("en"));
}

TEST(MainWindow, ABrokenDatabaseReplacesEveryScreen)
{
    AppFixture f;
    // Written before makeOnboarded(), so the model meets the damaged file on its first opening.
    // The 32 bytes repeated 64 times make 2048, well past SQLite's 100-byte header, so the file
    // cannot pass for a new, empty database.
    f.folder.write(QStringLiteral("home/.local/share/Velmora/assistant.sqlite"),
                   QByteArray("garbage that is no SQLite header").repeated(64));
    AppModel& model = f.makeOnboarded();
    ASSERT_TRUE(model.databaseError().has_value());
    MainWindow window(*f.tools, *f.defaults);
    // The organizer is in the list because it stays usable on a full disk; with a damaged database
    // it has to give way like the rest. No selection is tried as well.
    for (auto selection : {std::optional(SidebarItem::home), std::optional(SidebarItem::organizer),
                           std::optional<SidebarItem>()}) {
        model.setSelection(selection);
        auto* page = qobject_cast<DatabaseUnavailableView*>(window.detail());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->description(),
                  QStringLiteral("The activity log cannot be loaded or saved.\n%1\nFile: %2")
                      .arg(*model.databaseError(), f.databasePath));
        // The page belongs to no tool, so the title is the application's name and not that of the
        // selected item.
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Quenfold"));
    }
    // The sidebar stays usable, unlike under the welcome guide.
    EXPECT_TRUE(window.sidebar()->isEnabled());
}

TEST(MainWindow, OnAFullDiskTheToolsThatFreeSpaceStayAndTheOthersSayWhy)
{
    struct Row {
        SidebarItem item;
        // True where the full-disk page replaces the tool. The three tools that can free space
        // keep their own screens; home, the activity log and diagnostics do not.
        bool banner;
    };
    const Row rows[] = {{SidebarItem::home, true},         {SidebarItem::cleaner, false},
                        {SidebarItem::organizer, false},   {SidebarItem::uninstaller, false},
                        {SidebarItem::activity, true},     {SidebarItem::diagnostics, true}};
    for (const char* language : {"en", "bg"}) {
        SCOPED_TRACE(language);
        Localization::loadLanguage(QString::fromLatin1(language));
        AppFixture f;
        // A few KB free where the data lives: too little for the database.
        const SmallDisk disk(f.folder.home() + QStringLiteral("/.local/share/Velmora"), 1 << 20);
        if (!disk.mounted()) {
            // GTEST_SKIP returns from the test at once, so the line at the end that restores
            // English would not be reached.
            Localization::loadLanguage(QStringLiteral("en"));
            GTEST_SKIP() << "mounting a small file system for the data folder needs root";
        }
        // The file system has 1 << 20 bytes, 1 MiB, and is filled until about 8 << 10 bytes, 8
        // KiB, are left. This comes before makeOnboarded(), so the first opening of the database
        // already runs out of room.
        disk.fill(8 << 10);
        AppModel& model = f.makeOnboarded();
        ASSERT_TRUE(model.databaseFull());
        MainWindow window(*f.tools, *f.defaults);
        // The path goes in for %@ through L() itself, so the expected text is translated in the
        // same way in both languages.
        const QString full = L("The disk that holds Quenfold's data is full, so the activity log cannot be opened. "
                               "Free Up Space, Organize Files and Uninstall Apps still work: move what you no longer "
                               "need to the Trash there, then empty the Trash to make room. The other tools come "
                               "back once there is room.\nFile: %@",
                               {f.databasePath});
        for (const Row& row : rows) {
            SCOPED_TRACE(int(row.item));
            model.setSelection(row.item);
            auto* page = qobject_cast<DatabaseUnavailableView*>(window.detail());
            EXPECT_EQ(page != nullptr, row.banner);
            if (page) {
                EXPECT_EQ(page->description(), full);
                // The model still holds the database error, but this page leaves it out in favour
                // of the advice.
                EXPECT_FALSE(page->description().contains(*model.databaseError()));
            } else {
                // A tool that stays also keeps its own name in the title; the application's name
                // would mean that it had been replaced.
                EXPECT_NE(window.windowTitle(), L("Quenfold"));
            }
        }

        // Room again: the next page opens the database and every tool is back.
        disk.empty();
        model.setSelection(SidebarItem::home);
        // The store may come back only after the event loop has run, so the error and the page are
        // looked at after this wait.
        ASSERT_TRUE(waitFor([&] { return model.store() != nullptr; }));
        EXPECT_FALSE(model.databaseError().has_value());
        EXPECT_EQ(qobject_cast<DatabaseUnavailableView*>(window.detail()), nullptr);
    }
    Localization::loadLanguage(QStringLiteral("en"));
}

TEST(MainWindow, TheAlertShowsTheCurrentMessageAndOkClearsIt)
{
    AppFixture f;
    AppModel& model = f.makeOnboarded();
    MainWindow window(*f.tools, *f.defaults);
    window.show();
    EXPECT_EQ(window.alert(), nullptr);

    // The angle brackets have to come through unchanged and must not be taken for markup.
    model.setAlertMessage(QStringLiteral("Settings could not be saved: <disk full>"));
    ASSERT_NE(window.alert(), nullptr);
    EXPECT_EQ(window.alert()->title(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(window.alert()->message(), QStringLiteral("Settings could not be saved: <disk full>"));
    // A new message while the dialog is open replaces its text; the user does not have to dismiss
    // the first one.
    model.setAlertMessage(QStringLiteral("Second"));
    EXPECT_EQ(window.alert()->message(), QStringLiteral("Second"));

    // OK has to clear the message in the model too, not just close the dialog, since the model's
    // message is what brings the dialog up.
    window.alert()->button(QStringLiteral("OK"))->click();
    EXPECT_FALSE(model.alertMessage().has_value());
    EXPECT_EQ(window.alert(), nullptr);

    // Dismissing it any other way clears the message too.
    model.setAlertMessage(QStringLiteral("Third"));
    ASSERT_NE(window.alert(), nullptr);
    // Escape in a QDialog ends in reject() as well, so this stands for leaving without the button.
    window.alert()->reject();
    EXPECT_FALSE(model.alertMessage().has_value());
}

TEST(MainWindow, TheGuideLiesOverEverythingUntilOnboardingIsCompleted)
{
    AppFixture f;
    // make() leaves the onboarding flag unset, as on a first start, so the guide is there once the
    // window is built.
    AppModel& model = f.make();
    ASSERT_FALSE(model.settings().hasCompletedOnboarding);
    MainWindow window(*f.tools, *f.defaults);
    window.show();
    EXPECT_TRUE(window.onboarding()->isActive());
    EXPECT_NE(window.onboarding()->guide(), nullptr);
    EXPECT_FALSE(window.sidebar()->isEnabled());

    model.updateSettings([](AppSettings& settings) { settings.hasCompletedOnboarding = true; });
    EXPECT_FALSE(window.onboarding()->isActive());
    EXPECT_TRUE(window.sidebar()->isEnabled());
    // The overlay stops being active at once but may remain visible for a while as it leaves, so
    // its disappearance is waited for. The sidebar is usable again before that.
    EXPECT_TRUE(waitFor([&] { return !window.onboarding()->isVisible(); }));

    model.updateSettings([](AppSettings& settings) { settings.hasCompletedOnboarding = false; });
    EXPECT_TRUE(window.onboarding()->isActive());
    // Coming back needs no wait: the overlay must cover the window as soon as the setting changes.
    EXPECT_TRUE(window.onboarding()->isVisible());
}

TEST(MainWindow, TheGuideAuthorisesFoldersAndEndsOnTheChosenTool)
{
    AppFixture f;
    AppModel& model = f.make();
    // Some tool other than home is selected first, so that home at the end can only come from
    // finish().
    model.setSelection(SidebarItem::stats);
    MainWindow window(*f.tools, *f.defaults);
    window.show();
    auto* guide = qobject_cast<OnboardingView*>(window.onboarding()->guide());
    ASSERT_NE(guide, nullptr);
    // The guide has a model of its own, but each choice made through it goes into the app's
    // settings at once and does not wait for finish(). The checks after each step rely on that.
    OnboardingModel& steps = guide->model();
    EXPECT_EQ(steps.step(), OnboardingModel::welcome);
    // The whole guide shows, footer included: its card is not cut to its size hint.
    EXPECT_EQ(guide->size(), QSize(OnboardingView::cardWidth, OnboardingView::cardHeight));
    // Two pixels more in width and height leave one on each side for the edge.
    EXPECT_EQ(guide->parentWidget()->size(), guide->size() + QSize(2, 2)) << "the card holds it with its edge";

    const QString desktop = f.folder.mkdir(QStringLiteral("home/Desktop"));
    steps.go(OnboardingModel::yourFolders);
    // Skipping is offered only while no folder is authorised; the first one added takes the offer
    // away.
    EXPECT_TRUE(steps.showsSkip());
    steps.addChosenFolders({desktop});
    EXPECT_EQ(model.settings().authorizedDirectories, QStringList{desktop});
    EXPECT_FALSE(steps.showsSkip());

    steps.go(OnboardingModel::ready);
    steps.setWatchForNewFiles(true);
    EXPECT_TRUE(model.settings().watchForNewFiles);

    // "Look around first" selects home even when another tool was selected.
    steps.finish(SidebarItem::home);
    EXPECT_TRUE(model.settings().hasCompletedOnboarding);
    EXPECT_EQ(model.selection(), SidebarItem::home);
    EXPECT_FALSE(window.onboarding()->isActive());
    // Waiting until the old guide is gone makes sure that the one fetched below is new. Otherwise
    // its first page would prove nothing.
    EXPECT_TRUE(waitFor([&] { return window.onboarding()->guide() == nullptr; }));

    // Shown again from the menu: a fresh guide at its first page.
    model.updateSettings([](AppSettings& settings) { settings.hasCompletedOnboarding = false; });
    guide = qobject_cast<OnboardingView*>(window.onboarding()->guide());
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->model().step(), OnboardingModel::welcome);
}

namespace {

// The card button of the guide's page that carries `title`.
QPushButton* cardTitled(QWidget& guide, const QString& title)
{
    // A card's title is a QLabel inside the button and not the button's own text, so the labels of
    // each button are searched. The match is exact, so the title must be in the language shown;
    // null means that no card carries it.
    for (QPushButton* button : guide.findChildren<QPushButton*>()) {
        for (const QLabel* label : button->findChildren<QLabel*>()) {
            if (label->text() == title)
                return button;
        }
    }
    return nullptr;
}

} // namespace

// A new user's home may hold none of the usual folders, and xdg-user-dirs then
// points them all at the home itself: "All my folders" still authorises the
// home, in the running model and in the settings file read anew.
TEST(MainWindow, AllMyFoldersAuthorisesABareHome)
{
    AppFixture f;
    const QString home = f.folder.home();
    // Guards the premise: with one of these folders present, the home would no longer be bare.
    for (const char* usual : {"Desktop", "Documents", "Downloads"})
        ASSERT_FALSE(QFileInfo::exists(home + u'/' + QLatin1String(usual)));
    // In place before make(), so whatever reads the user folders first already finds all three
    // pointing at the home.
    f.folder.write(QStringLiteral("home/.config/user-dirs.dirs"),
                   "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOWNLOAD_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n");
    AppModel& model = f.make();
    MainWindow window(*f.tools, *f.defaults);
    window.show();
    auto* guide = qobject_cast<OnboardingView*>(window.onboarding()->guide());
    ASSERT_NE(guide, nullptr);
    // Two presses lead from the welcome page to the folders page. Using the buttons instead of
    // go() takes the user's own path through the guide.
    guide->primaryButton()->click();
    guide->primaryButton()->click();
    ASSERT_EQ(guide->model().step(), OnboardingModel::yourFolders);

    QPushButton* allFolders = cardTitled(*guide, QStringLiteral("All my folders"));
    ASSERT_NE(allFolders, nullptr);
    allFolders->click();
    EXPECT_TRUE(model.settings().authorizedDirectories.contains(home)) << model.settings().authorizedDirectories.join(u' ').toStdString();
    // One more press leads from the folders to the page that offers "Look around first".
    guide->primaryButton()->click();
    QPushButton* lookAround = cardTitled(*guide, QStringLiteral("Look around first"));
    ASSERT_NE(lookAround, nullptr);
    lookAround->click();
    EXPECT_TRUE(model.settings().hasCompletedOnboarding);

    // A second settings object on the same file goes through SettingsStore::load(), so the checks
    // below see what was stored and not the running model's copy.
    const std::unique_ptr<QSettings> reread = UserDefaults::open(f.defaults->fileName());
    const AppSettings stored = SettingsStore(*reread, f.log).load();
    EXPECT_TRUE(stored.hasCompletedOnboarding);
    EXPECT_TRUE(stored.authorizedDirectories.contains(home)) << stored.authorizedDirectories.join(u' ').toStdString();
    // foldersCard drops relative and blank entries, so a count of at least 1 shows that the home
    // was stored in a form that counts.
    EXPECT_GE(HomeModel::foldersCard(stored.authorizedDirectories).count, 1);
}

TEST(MainWindow, TheStartTaskRunsOncePerShowing)
{
    AppFixture f;
    f.makeOnboarded();
    MainWindow window(*f.tools, *f.defaults);
    int runs = 0;
    QObject::connect(&window, &MainWindow::started, [&runs] { ++runs; });
    EXPECT_EQ(runs, 0);
    // The signal comes within show() itself, so the count is checked without waiting.
    window.show();
    EXPECT_EQ(runs, 1);
    // Showing or raising a window that is already visible is no new showing. Only after close()
    // does the next show() count again, which makes 2.
    window.show();
    window.raise();
    EXPECT_EQ(runs, 1);
    window.close();
    window.show();
    EXPECT_EQ(runs, 2);
}

namespace {

// An organizer report with something for every tab, junk included.
OrganizationReport everyTabReport(const QString& home)
{
    OrganizationReport report;
    report.scan.roots = {home};
    const QString downloads = home + QStringLiteral("/Downloads");
    // The index goes into each name, so the thirty paths differ, from IMG_20260400_1937.jpg to
    // IMG_202604029_1937.jpg. Every scanned file gets a move to Pictures under the same name and
    // with the same size of 1000 bytes.
    for (int i = 0; i < 30; ++i) {
        const QString path = downloads + QStringLiteral("/IMG_2026040%1_1937.jpg").arg(i);
        report.scan.files.append(ScannedFile(path, 1000, FileCategories::classify(path), std::nullopt, std::nullopt,
                                             downloads, downloads, false));
        PlannedMove move;
        move.source = path;
        move.destination = home + QStringLiteral("/Pictures/IMG_2026040%1_1937.jpg").arg(i);
        move.sizeBytes = 1000;
        report.moves.append(move);
    }
    CleanupCandidate candidate;
    // Taken from the scan, so that the candidate names a file the report really holds.
    candidate.file = report.scan.files.first();
    candidate.reason = CleanupReason::similarImage;
    candidate.confidence = CleanupConfidence::low;
    report.candidates = {candidate};
    JunkItem junk;
    junk.path = home + QStringLiteral("/.cache/BigApp");
    junk.title = QStringLiteral("BigApp");
    junk.kind = JunkKind::appCache;
    junk.sizeBytes = 2'000'000;
    junk.confidence = CleanupConfidence::high;
    // The junk part is optional and starts out empty; it needs a value before its items can be
    // reached through the arrow.
    report.junk = JunkReport();
    report.junk->items = {junk};
    report.createdAt = QDateTime::currentDateTimeUtc();
    return report;
}

// What of the organizer's tab bar is hidden: tabs past its end, or its
// scroll arrows shown.
QStringList squeezedTabs(const QWidget& screen)
{
    QStringList squeezed;
    const auto* bar = screen.findChild<QTabBar*>();
    // A missing or hidden bar gets an entry of its own, because an empty list means that
    // everything fits.
    if (!bar || !bar->isVisible())
        return {QStringLiteral("no tab bar shown")};
    // The size hint is the width the bar asks for with its tabs in full, so less than that means
    // it was squeezed.
    if (bar->width() < bar->sizeHint().width())
        squeezed.append(QStringLiteral("bar %1 of %2 px").arg(bar->width()).arg(bar->sizeHint().width()));
    for (int i = 0; i < bar->count(); ++i) {
        // contains() asks for the whole rectangle, so a tab that is cut only in part counts too.
        // Tabs hidden on purpose are passed over.
        if (bar->isTabVisible(i) && !bar->rect().contains(bar->tabRect(i)))
            squeezed.append(bar->tabText(i));
    }
    // QTabBar keeps its scroll arrows as child buttons even when they are not needed, so only
    // visible ones count.
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>()) {
        if (arrow->isVisible())
            squeezed.append(QStringLiteral("scroll arrow"));
    }
    return squeezed;
}

} // namespace

// Welcome guide, "Look around first", then the organizer with its last
// report, twice: every tab of the bar stays in view, in both languages.
TEST(MainWindow, TheOrganizersTabsStayWholeAfterTheWelcomeGuide)
{
    for (const char* language : {"en", "bg"}) {
        SCOPED_TRACE(language);
        Localization::loadLanguage(QString::fromLatin1(language));
        AppFixture f;
        AppModel& model = f.makeOnboarded({f.folder.home()});
        OrganizerModel& organizer = f.tools->organizer();
        const OrganizationReport report = everyTabReport(f.folder.home());
        // The report goes in before the window exists, so the organizer page already finds it when
        // it is built.
        organizer.showReport(report, DiskMap::build(report.scan));
        MainWindow window(*f.tools, *f.defaults);
        window.resize(MainWindow::defaultWindowSize);
        window.show();
        model.setSelection(SidebarItem::organizer);
        // Layouts are brought up to date by posted events; measured right after the selection, the
        // bar could still have a provisional width.
        test::settle();
        QStringList squeezed = squeezedTabs(*window.detail());
        EXPECT_TRUE(squeezed.isEmpty()) << squeezed.join(QStringLiteral(", ")).toStdString();

        // The second round matters because its guide opens over a window that has already closed
        // one.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            model.updateSettings([](AppSettings& s) { s.hasCompletedOnboarding = false; });
            auto* guide = qobject_cast<OnboardingView*>(window.onboarding()->guide());
            ASSERT_NE(guide, nullptr);
            // finish() also selects home, so the organizer page is left here and has to be built
            // again for the next measurement.
            guide->model().finish(SidebarItem::home);
            // Without this wait the tabs would be measured while the guide is still leaving, and
            // the next round could pick up the old guide.
            ASSERT_TRUE(waitFor([&] { return window.onboarding()->guide() == nullptr; }));
            model.setSelection(SidebarItem::organizer);
            test::settle();
            // Makes sure that the tab bar measured next belongs to the organizer and not to some
            // other page.
            ASSERT_NE(qobject_cast<OrganizerView*>(window.detail()), nullptr);
            squeezed = squeezedTabs(*window.detail());
            EXPECT_TRUE(squeezed.isEmpty()) << squeezed.join(QStringLiteral(", ")).toStdString();
        }
    }
    Localization::loadLanguage(QStringLiteral("en"));
}
