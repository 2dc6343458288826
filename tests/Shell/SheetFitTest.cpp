/*
 * Fills the tools' pages, sheets and dialogs with long texts, shows them and collects the texts
 * that do not fit. Each function listed in kSheets builds its own fixture and returns the cut
 * texts, so an empty list means success; a page or sheet that fails to appear is returned as an
 * entry too, so that it cannot pass unmeasured. The single test runs the whole table for each
 * pairing of font and language. Both are application-wide and are set before the functions create
 * their widgets.
 */
#include "Cleaner/BrowserModel.h"
#include "Cleaner/BrowsersView.h"
#include "Cleaner/CleanerConfirmSheet.h"
#include "Cleaner/CleanerModel.h"
#include "Cleaner/CleanerView.h"
#include "Cleaning/CleaningSupport.h"
#include "Design/MessageDialog.h"
#include "Files/SizeNode.h"
#include "Health/MetricDetailView.h"
#include "Health/MonitorFixture.h"
#include "Organizer/OrganizerModel.h"
#include "Organizer/OrganizerView.h"
#include "Shell/MainWindow.h"
#include "Store/Localization.h"
#include "Support/AppFixture.h"
#include "Support/ScreenFit.h"
#include "Support/WaitFor.h"
#include "Uninstaller/UninstallerFixture.h"
#include "Uninstaller/AppDetail.h"
#include "Uninstaller/UninstallerView.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

// The sheets and dialogs of the tools, and the lists that show file names,
// show every text whole in every interface language: the longest real
// texts, names with underscores and descenders, lists longer than their room.
namespace {

// A camera's file name: underscores are the first glyphs a row too low for
// its font loses.
const QString kPhoto = QStringLiteral("IMG_20260401_1937%1.jpg");
constexpr double largeFontPoints = 12;

// Leaves every file where it is and returns no result, so the browser page can be driven up to its
// confirmation with nothing moved.
class NoTrash final : public FileTrashing {
public:
    std::optional<QString> trash(const QString&) const override { return std::nullopt; }
};

// What `window` cuts once shown at the size it takes.
QStringList shownCuts(QWidget& window)
{
    // Showing comes first because Qt completes a window's layout only then; measured earlier, the
    // labels would not have their final sizes.
    window.show();
    settle();
    return cutTexts(window);
}

QStringList metricDetails()
{
    MonitorFixture f;
    auto monitor = f.monitor();
    QStringList cut;
    // No readings yet: every sheet shows its notice.
    for (HealthMetric metric : allCases<HealthMetric>()) {
        // The sheet lives for one pass of the loop, so only one is open at a time, and the monitor
        // it refers to outlives it.
        MetricDetailView sheet(metric, *monitor);
        cut.append(shownCuts(sheet));
    }
    return cut;
}

QStringList browsersConfirmation()
{
    AppFixture f;
    AppSettings settings;
    // The settings are stored before f.make() builds the model, so that the model finds the home
    // folder authorized from the start.
    settings.authorizedDirectories = {f.folder.home()};
    f.storeSettings(settings);
    f.make();
    BrowserModel browsers(*f.model, BrowserCleaner(f.folder.home(), std::make_shared<NoTrash>(),
                                                   [](const QStringList&) { return false; },
                                                   BrowserTable::freedesktop()));
    // Cookies and history make the longer message.
    f.folder.write(QStringLiteral("home/.cache/google-chrome/Default/Cache/data_1"), QByteArray(3000, 'v'));
    f.folder.write(QStringLiteral("home/.config/google-chrome/Default/History"), QByteArray(3000, 'v'));
    BrowsersView page(browsers, *f.model);
    page.resize(MainWindow::defaultWindowSize);
    page.show();
    browsers.scan();
    // The scan finishes later, while events are processed, and the report is read only once the
    // model is no longer busy.
    EXPECT_TRUE(waitFor([&] { return !browsers.isBusy(); }, 30'000));
    // Reading first() needs at least one browser in the report; the two files written above
    // provide it. Choosing every item puts both cookies and history into the message.
    for (const BrowserDataItem& item : browsers.report()->browsers.first().items)
        browsers.setChosen(item.id(), true);
    page.cleanButton()->click();
    if (!page.confirmation())
        return {QStringLiteral("no confirmation")};
    return shownCuts(*page.confirmation());
}

QStringList uninstallerConfirmation()
{
    UninstallerFixture f;
    // Names of every length move the sizes of the message and of the listed
    // parts along the lines, so that some fall at a line's end.
    QStringList apps;
    // The suffix grows by one letter per app: none for the first, eleven for the last. The letters
    // g, y, p and j all reach below the line, so a row that is too low cuts them.
    for (int i = 0; i < 12; ++i) {
        const QString id = QStringLiteral("org.example.Photo_Viewer") + QString(i, u'g');
        apps.append(f.entry(id, QStringLiteral("Photo Viewer ") + QString(i, u'y')));
        f.data(QStringLiteral(".cache/%1/thumbnails_%2").arg(id, QString(i, u'p')), 1'300'000);
        f.data(QStringLiteral(".config/%1/settings_%2.json").arg(id, QString(i, u'j')), 2'000);
    }
    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    UninstallerView view(*model);
    view.resize(MainWindow::defaultWindowSize);
    view.show();
    listAndMeasure(*model);
    // The page lists the apps and the leftovers of the chosen one by name.
    QStringList cut;
    for (const QString& app : apps) {
        select(*model, app);
        // The app list holds all twelve names at once, so it is measured a single time, at the
        // last app, whose own files have the longest names. The confirmation differs for each app
        // and is measured every time.
        if (app == apps.last()) {
            cut.append(cutTexts(*view.appList()));
            cut.append(cutTexts(*view.detail()->leftoverList()));
        }
        view.confirmUninstall();
        if (!view.confirmation())
            return {QStringLiteral("no confirmation")};
        cut.append(shownCuts(*view.confirmation()));
        // Rejecting closes the dialog without uninstalling, so the remaining apps are still there
        // for the following passes.
        view.confirmation()->reject();
        settle();
    }
    return cut;
}

QStringList cleanupRowsAndSheet()
{
    AppFixture f;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Thirty files such as IMG_20260401_19370.jpg.tmp, each dated thirty days back from the same
    // moment, give the cleaner old temporary files to list.
    for (int i = 0; i < 30; ++i)
        setAge(f.folder.write(QStringLiteral("area/Camera_Uploads_gallery/") + kPhoto.arg(i) + QStringLiteral(".tmp"),
                              QByteArray(1'300'000, 'x')),
               now, 30 * kDay);
    AppSettings settings;
    settings.authorizedDirectories = {f.folder.file(QStringLiteral("area"))};
    f.storeSettings(settings);
    AppModel& app = f.make();
    CleanerView page(f.tools->cleaner(), app);
    page.resize(MainWindow::defaultWindowSize);
    page.show();
    f.tools->cleaner().scan();
    EXPECT_TRUE(waitFor([&] { return f.tools->cleaner().work().isFinished(); }));
    // Rows inside a folded group are not drawn, so their file names would go unmeasured.
    page.list()->expandAll();
    // The page is measured before the sheet opens, and both results end up in one list.
    QStringList cut = shownCuts(page);
    page.openSheet();
    if (!page.sheet())
        return {QStringLiteral("no sheet")};
    cut.append(shownCuts(*page.sheet()));
    return cut;
}

// Builds a file entry without touching the disk. The parent is the text before the last slash, so
// "/p/Trip/a.jpg" gives "/p/Trip", and it fills both folder arguments. Paths need a slash: without
// one, left(-1) returns the whole path as its own parent.
ScannedFile scanned(const QString& path, qint64 bytes)
{
    const QString parent = path.left(path.lastIndexOf(u'/'));
    return ScannedFile(path, bytes, FileCategories::classify(path), std::nullopt, std::nullopt, parent, parent, false);
}

// The organizer's page in the main window at `size`, showing `tab` of a
// report on forty folders of photos, each with a duplicate.
QStringList organizerTab(OrganizerView::Tab tab, QSize size = MainWindow::defaultWindowSize)
{
    AppFixture f;
    AppModel& model = f.makeOnboarded({f.folder.home()});
    MainWindow window(*f.tools, *f.defaults);
    window.resize(size);
    window.show();
    // The organizer is selected before the report is handed over, so that the window has its page
    // in place to be found below.
    model.setSelection(SidebarItem::organizer);
    settle();

    OrganizationReport report;
    const QString pictures = f.folder.home() + QStringLiteral("/Pictures");
    report.scan.roots = {pictures};
    SizeNode tree(QStringLiteral("Pictures"), pictures, 0, 0, false, FileCategory::images, {});
    // Folder i holds an original and a copy of 1,300,000 + i bytes each. For i = 3 that makes
    // 2,600,006 bytes, and halving it gives back 1,300,003 for each file, so the tree agrees with
    // the scanned files.
    for (int i = 0; i < 40; ++i) {
        const QString folder = pictures + QStringLiteral("/Trip_%1_gallery").arg(i);
        const QString original = folder + u'/' + kPhoto.arg(i);
        const QString copy = folder + QStringLiteral("/copy_of_") + kPhoto.arg(i);
        report.scan.files.append(scanned(original, 1'300'000 + i));
        report.scan.files.append(scanned(copy, 1'300'000 + i));
        CleanupCandidate candidate;
        candidate.file = scanned(copy, 1'300'000 + i);
        candidate.reason = CleanupReason::duplicate;
        candidate.confidence = CleanupConfidence::high;
        candidate.duplicateOf = original;
        // The original's full path goes into the sentence, which makes this one of the longest
        // texts in a row.
        candidate.detail = L("Identical to %@ (that copy is kept).", {original});
        report.candidates.append(candidate);
        const qint64 bytes = 2 * (1'300'000 + i);
        SizeNode child(QFileInfo(folder).fileName(), folder, bytes, 2, false, FileCategory::images, {});
        child.children = {SizeNode(kPhoto.arg(i), original, bytes / 2, 1, true, FileCategory::images, {}),
                          SizeNode(QFileInfo(copy).fileName(), copy, bytes / 2, 1, true, FileCategory::images, {})};
        // Later folders are slightly larger, so putting each one in front leaves the children
        // ordered from largest to smallest.
        tree.children.prepend(child);
        // The root starts at zero and adds up its children, ending at 80 files and 104,001,560
        // bytes.
        tree.sizeBytes += bytes;
        tree.fileCount += 2;
    }
    report.createdAt = QDateTime::currentDateTimeUtc();
    f.tools->organizer().showReport(report, tree);
    // The detail widget may be the organizer page itself or a container around it, so the cast is
    // tried before the search.
    auto* page = qobject_cast<OrganizerView*>(window.detail());
    if (!page)
        page = window.detail()->findChild<OrganizerView*>();
    if (!page)
        return {QStringLiteral("no organizer page")};
    // The tab is switched before measuring, because the texts to check are those of the requested
    // tab.
    page->setTab(tab);
    settle();
    return cutTexts(*window.detail());
}

// Each entry is a callable and not a stored result, since it has to build its widgets again for
// every font and language. The lambdas fix the tab and, in the last row, the window size.
const struct {
    const char* name;
    std::function<QStringList()> cuts;
} kSheets[] = {
    {"metric detail", metricDetails},
    {"browsers confirmation", browsersConfirmation},
    {"uninstaller confirmation", uninstallerConfirmation},
    {"clean-up rows and sheet", cleanupRowsAndSheet},
    {"organizer clean-up rows", [] { return organizerTab(OrganizerView::Tab::cleanup); }},
    {"disk map with many folders", [] { return organizerTab(OrganizerView::Tab::map); }},
    {"disk map in the smallest window",
     [] { return organizerTab(OrganizerView::Tab::map, MainWindow::minimumWindowSize); }},
};

} // namespace

// At the default font and at a large one (12 points, common on desktops
// that scale their text): rows and lines grow with their fonts.
TEST(SheetFit, SheetsDialogsAndListsShowTheirTextsWhole)
{
    // The font belongs to the whole application, so the original is kept to be put back at the
    // end. The large font is a copy with only its size changed, so family and style stay the same.
    const QFont standard = QApplication::font();
    QFont large = standard;
    large.setPointSizeF(largeFontPoints);
    for (const QFont& font : {standard, large}) {
        QApplication::setFont(font);
        for (const char* language : {"en", "bg"}) {
            // Loaded before the sheets are built, so that their texts are created in this
            // language. Two fonts, two languages and seven entries make 28 runs.
            Localization::loadLanguage(QString::fromLatin1(language));
            for (const auto& sheet : kSheets) {
                SCOPED_TRACE(std::string(language) + ", " + std::to_string(font.pointSizeF()) + " pt: " + sheet.name);
                const QStringList cut = sheet.cuts();
                // An expectation and not an assertion: the other sheets still run after a failure,
                // and the font and language are restored below.
                EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
            }
        }
    }
    // Tests that run later in the same process expect the standard font and English texts.
    QApplication::setFont(standard);
    Localization::loadLanguage(QStringLiteral("en"));
}
