/*
 * Drives the organizer's widgets through a real OrganizerModel and checks what they show and what
 * a click changes. The fixture prepares a home folder, stored settings and the app; tests then
 * create a view on the shared model and feed it either a made-up report through show() or a real
 * analysis. Input goes in through buttons, list models, delegate events or the model, and results
 * are read back from texts, selections and totals. Work done on other threads or in helper
 * processes is awaited with waitFor before its result is read. A few tests use single widgets
 * alone: the progress view, the category bars, the disk map and the preview window.
 */
#include "Organizer/OrganizerView.h"

#include "Design/MessageDialog.h"
#include "Files/DiskMap.h"
#include "Files/PauseGate.h"
#include "Organizer/AnalysisProgressView.h"
#include "Organizer/DiskMapView.h"
#include "Organizer/FilePreviewWindow.h"
#include "Organizer/FolderChip.h"
#include "Organizer/OrganizerExecutor.h"
#include "Organizer/OrganizerListTab.h"
#include "Organizer/OrganizerModel.h"
#include "Organizer/OrganizerRowDelegate.h"
#include "Organizer/OrganizerTexts.h"
#include "Organizer/PdfPagesView.h"
#include "Organizer/RulesEditorView.h"
#include "Organizer/SummaryTab.h"
#include "Organizer/UndoJournal.h"
#include "Shell/Screens.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>

#include <gtest/gtest.h>

#include <mutex>

namespace velmora::app {
namespace {

using test::waitFor;

// Builds a scan entry from the path alone; nothing has to exist on disk. The parent is the part
// before the last slash, so "/data/Downloads/d.zip" gives "/data/Downloads". The path therefore
// needs a slash.
ScannedFile file(const QString& path, qint64 bytes)
{
    const QString parent = path.left(path.lastIndexOf(u'/'));
    return ScannedFile(path, bytes, FileCategories::classify(path), std::nullopt, std::nullopt, parent, parent, false);
}

CleanupCandidate candidate(const QString& path, qint64 bytes, CleanupReason reason, CleanupConfidence confidence)
{
    CleanupCandidate made;
    made.file = file(path, bytes);
    made.reason = reason;
    made.confidence = confidence;
    made.detail = QStringLiteral("why");
    return made;
}

// Leaves the other fields, such as the rule name, at their defaults; sampleReport sets a rule name
// on one move afterwards.
PlannedMove plannedMove(const QString& source, const QString& destination, qint64 bytes)
{
    PlannedMove made;
    made.source = source;
    made.destination = destination;
    made.sizeBytes = bytes;
    return made;
}

// The title is the last part of the path: "/h/.cache/big" becomes "big", the name that the
// confirmation for a single item shows.
JunkItem junk(const QString& path, JunkKind kind, qint64 bytes, CleanupConfidence confidence)
{
    JunkItem item;
    item.path = path;
    item.kind = kind;
    item.title = path.mid(path.lastIndexOf(u'/') + 1);
    item.sizeBytes = bytes;
    item.confidence = confidence;
    item.detail = QStringLiteral("cache");
    return item;
}

// A report of three moves, three candidates (two "Safe") and, when asked,
// two junk items of 1,500,000 bytes together.
OrganizationReport sampleReport(bool withJunk)
{
    // The paths are plain text and no files are made for them, so tests with this report check the
    // lists and cancel the confirmations.
    const QString d = QStringLiteral("/data/Downloads");
    OrganizationReport report;
    report.scan.roots = {d};
    for (const QString& name : {QStringLiteral("a.pdf"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                                QStringLiteral("d.zip"), QStringLiteral("e.dmg")})
        report.scan.files.append(file(d + u'/' + name, 1000));
    // One move goes to Documents and two go to Images, which gives the Organize tab two groups.
    // The third destination has a different file name from its source.
    report.moves = {plannedMove(d + QStringLiteral("/a.pdf"), d + QStringLiteral("/Documents/a.pdf"), 1000),
                    plannedMove(d + QStringLiteral("/b.jpg"), d + QStringLiteral("/Images/b.jpg"), 1000),
                    plannedMove(d + QStringLiteral("/c.jpg"), d + QStringLiteral("/Images/c 2.jpg"), 1000)};
    report.moves[2].ruleName = QStringLiteral("Photos");
    // The sizes differ from the 1000 bytes in the scan, so a total shows which list it was summed
    // from: the two "Safe" ones make 5000, all three 5500.
    report.candidates = {
        candidate(d + QStringLiteral("/d.zip"), 2000, CleanupReason::duplicate, CleanupConfidence::high),
        candidate(d + QStringLiteral("/e.dmg"), 3000, CleanupReason::oldInstaller, CleanupConfidence::high),
        candidate(d + QStringLiteral("/c.jpg"), 500, CleanupReason::similarImage, CleanupConfidence::low)};
    // Without this the junk report stays absent, rather than empty, and the page has four tabs
    // instead of five.
    if (withJunk) {
        JunkReport junkReport;
        junkReport.items = {junk(QStringLiteral("/h/.cache/big"), JunkKind::appCache, 1'000'000, CleanupConfidence::high),
                            junk(QStringLiteral("/h/.cache/logs"), JunkKind::logs, 500'000, CleanupConfidence::medium)};
        report.junk = junkReport;
    }
    report.createdAt = QDateTime::currentDateTimeUtc();
    return report;
}

// Holds the app with two real folders, Downloads and Desktop, as the authorized ones. The view and
// the tests work on the same model, so a change made on the model directly is expected to show up
// in a view that is already open.
class OrganizerViewTest : public ::testing::Test {
protected:
    test::AppFixture app;
    QString downloads;
    QString desktop;

    void SetUp() override
    {
        downloads = app.folder.mkdir(QStringLiteral("home/Downloads"));
        desktop = app.folder.mkdir(QStringLiteral("home/Desktop"));
        app.folder.write(QStringLiteral("home/Downloads/report.pdf"), "a report");
        app.folder.write(QStringLiteral("home/Downloads/notes.txt"), "the same words");
        // Same content as the file above, so a real analysis finds a pair of duplicates.
        app.folder.write(QStringLiteral("home/Downloads/notes copy.txt"), "the same words");
        AppSettings settings;
        settings.authorizedDirectories = {downloads, desktop};
        settings.hasCompletedOnboarding = true;
        // The settings are stored before the app is made, so it starts with these folders and with
        // onboarding done.
        app.storeSettings(settings);
        app.make();
    }

    OrganizerModel& model() { return app.tools->organizer(); }

    // The caller owns the view. It may be made before or after a report is shown; both orders are
    // used below.
    std::unique_ptr<OrganizerView> view()
    {
        return std::make_unique<OrganizerView>(model(), *app.model);
    }

    // Hands the model a finished report as if an analysis had just ended. The disk map is built
    // from the same scan, so the two agree.
    void show(const OrganizationReport& report) { model().showReport(report, DiskMap::build(report.scan)); }

    // Starts an analysis that waits, paused, at its first checkpoint.
    void startPausedAnalysis()
    {
        model().setAccessWaitMs(60'000);
        // The handler has to disconnect itself, but its connection exists only once connect() has
        // returned. The shared pointer gives the lambda a place to read it from later.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&model(), &OrganizerModel::phaseChanged, &model(), [this, connection] {
            // Pauses at the first change to analyzing, from inside the signal. Disconnecting
            // afterwards keeps later phase changes from pausing again once a test has clicked
            // Resume.
            if (model().phase() == OrganizerModel::Phase::analyzing) {
                model().pause();
                QObject::disconnect(*connection);
            }
        });
        // Called after the connection is made, as the phase is already analyzing when this returns
        // and a later handler would miss the change.
        model().analyze();
        ASSERT_EQ(model().phase(), OrganizerModel::Phase::analyzing);
    }

    // Ends what startPausedAnalysis began, also while it is still paused. cancel() only asks for
    // the end, so the model is awaited until it is idle.
    void finishAnalysis()
    {
        model().cancel();
        ASSERT_TRUE(waitFor([&] { return model().isIdle(); }, 20'000));
    }
};

TEST_F(OrganizerViewTest, IsTheOrganizerScreen)
{
    // Made without a parent, so the unique pointer is the only owner.
    std::unique_ptr<QWidget> screen(makeScreen(*app.tools, SidebarItem::organizer, nullptr));
    // Null when the screen is of another class, which makes the next check fail instead of a later
    // call crash.
    auto* page = qobject_cast<OrganizerView*>(screen.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle(), L("Organize Files"));
    EXPECT_FALSE(page->showsTabs());
    EXPECT_EQ(page->tab(), OrganizerView::Tab::summary);
}

TEST_F(OrganizerViewTest, ChipsFollowTheFolderChoice)
{
    auto page = view();
    const QStringList roots = {downloads, desktop};
    // Asks the page for its chips on each call, so no chip pointer is kept across a click that may
    // change them.
    auto states = [&page] {
        QList<bool> on;
        for (const FolderChip* chip : page->chips())
            on.append(chip->isOn());
        return on;
    };
    ASSERT_EQ(page->chips().size(), 2);
    EXPECT_EQ(page->chips()[0]->text(), QStringLiteral("~/Downloads"));
    EXPECT_EQ(states(), (QList<bool>{true, true}));
    EXPECT_EQ(page->chips()[0]->toolTip(), L("Included — click to leave out"));

    // The first click leaves every other folder chosen.
    page->chips()[0]->click();
    EXPECT_EQ(model().selectedRoots(), QSet<QString>{desktop});
    EXPECT_EQ(states(), (QList<bool>{false, true}));
    EXPECT_EQ(page->chips()[0]->toolTip(), L("Left out — click to include"));
    // Clicking the last chosen one empties the choice: all show as chosen again.
    page->chips()[1]->click();
    // An empty set of roots stands for all folders. That is why leaving out the last chosen folder
    // cannot end with nothing chosen, and why the first click above stored the other folder and
    // not the clicked one.
    EXPECT_TRUE(model().selectedRoots().isEmpty());
    EXPECT_EQ(states(), (QList<bool>{true, true}));

    // The home folder itself gets a name, a path inside it is shortened with "~", and a path
    // elsewhere stays whole.
    const struct {
        const char* name;
        QString path;
        QString text;
    } texts[] = {{"home", QDir::homePath(), L("Home folder")},
                 {"inside home", QDir::homePath() + QStringLiteral("/Music"), QStringLiteral("~/Music")},
                 {"elsewhere", QStringLiteral("/media/disk"), QStringLiteral("/media/disk")}};
    for (const auto& c : texts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrganizerTexts::chipText(c.path, QDir::homePath()), c.text);
    }
}

TEST_F(OrganizerViewTest, WithoutFoldersOnlyTheWaysToAddThem)
{
    // The folders are cleared before the view is made, so it starts out in the empty state.
    app.model->updateSettings([](AppSettings& settings) { settings.authorizedDirectories.clear(); });
    auto page = view();
    EXPECT_TRUE(page->showsNoFolders());
    EXPECT_TRUE(page->chips().isEmpty());
    EXPECT_TRUE(page->headerTexts().isEmpty());
    EXPECT_TRUE(page->analyzeButton()->isHidden());
    EXPECT_FALSE(page->showsTabs());
}

// The percentage is the fraction as the pipeline reported it, above 100 %
// too (the duplicate stage's byte total is an estimate); the bar stops full.
TEST(AnalysisProgressView, ShowsTheFractionAsReported)
{
    const struct {
        const char* name;
        std::optional<double> fraction;
        const char* percent;
        int barValue; // of the bar's maximum, in thousandths; -1: indeterminate
    } cases[] = {
        {"none", std::nullopt, "", -1},
        {"half", 0.5, "50%", 500},
        {"done", 1.0, "100%", 1000},
        {"past the estimate", 1.07, "107%", 1000},
        {"far past it", 2.5, "250%", 1000},
    };
    // One view takes all cases in turn, so it also has to leave the indeterminate state that the
    // first case puts it in.
    AnalysisProgressView view;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisProgress progress;
        progress.stage = AnalysisProgress::Stage::duplicates;
        progress.fraction = c.fraction;
        progress.filesFound = 190;
        progress.bytesFound = 2'000'000;
        view.setProgress(progress);
        EXPECT_EQ(view.percentText(), QString::fromUtf8(c.percent));
        if (c.barValue < 0) {
            // With its minimum and maximum both 0, a QProgressBar shows a busy indicator instead
            // of a value.
            EXPECT_EQ(view.bar()->maximum(), 0);
        } else {
            // Fatal, because the next line divides by the maximum.
            ASSERT_GT(view.bar()->maximum(), 0);
            // Scales the value to thousandths, so the test does not depend on the bar's own
            // maximum: 50 of 100 and 500 of 1000 both give 500. A fraction of 1.07 fills the bar
            // and gives 1000.
            EXPECT_EQ(qint64(view.bar()->value()) * 1000 / view.bar()->maximum(), c.barValue);
        }
        EXPECT_EQ(view.figureTexts().first(), QStringLiteral("190 files · 2 MB"));
    }
}

TEST_F(OrganizerViewTest, HeaderControlsFollowThePhase)
{
    auto page = view();
    page->show();
    EXPECT_TRUE(page->headerTexts().isEmpty());
    EXPECT_FALSE(page->analyzeButton()->isHidden());

    show(sampleReport(false));
    // There is a report but no batch to undo yet, so only the repeat button is offered.
    EXPECT_EQ(page->headerTexts(), QStringList{L("Analyze Again")});

    startPausedAnalysis();
    EXPECT_EQ(page->headerTexts(), (QStringList{L("Resume"), L("Cancel")}));
    EXPECT_TRUE(page->progressView()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->progressView()->figureTexts().contains(L("Paused")));
    page->headerButton(L("Resume"))->click();
    // The view's button and the waiting analysis use the same gate, so the click is checked on the
    // gate itself.
    EXPECT_FALSE(model().pauseGate()->isPaused());
    EXPECT_EQ(page->headerTexts().first(), L("Pause"));
    page->headerButton(L("Pause"))->click();
    EXPECT_TRUE(model().pauseGate()->isPaused());
    // Cancel while paused ends the analysis and keeps the report.
    page->headerButton(L("Cancel"))->click();
    ASSERT_TRUE(waitFor([&] { return model().isIdle(); }, 20'000));
    EXPECT_EQ(model().message(), L("Analysis cancelled."));
    ASSERT_NE(page->successBanner(), nullptr);
    EXPECT_TRUE(page->showsTabs());
    EXPECT_FALSE(page->progressView()->isVisibleTo(page.get()));

    // While files move: the spinner and the action's text.
    model().analyze();
    ASSERT_TRUE(waitFor([&] { return model().isIdle(); }, 20'000));
    model().applySelectedMoves();
    // Read right after the call, with no waiting: the phase has to change before
    // applySelectedMoves returns.
    ASSERT_EQ(model().phase(), OrganizerModel::Phase::applying);
    EXPECT_EQ(page->headerTexts(), QStringList{model().phaseText()});
    // Waits for the outcome's message as well as for idle, since the checks below are about the
    // finished batch.
    ASSERT_TRUE(waitFor([&] { return model().isIdle() && model().message().has_value(); }, 20'000));
    ASSERT_TRUE(model().lastBatch().has_value());
    EXPECT_EQ(page->headerTexts(), (QStringList{L("Undo Last Organization"), L("Analyze Again")}));
}

TEST_F(OrganizerViewTest, TheJournalIsReadOnAWorkerAndUndoAppearsOnceItIsRead)
{
    // An earlier sort's batch, and the journal's lock held so that its first read waits.
    const QString journalPath = OrganizerExecutor::defaultJournalPath();
    // Both paths are only recorded, as the test never runs the undo. The fixed time keeps the
    // batch comparable after it is written and read back.
    const MoveBatch earlier{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC),
                            {{downloads + QStringLiteral("/a.txt"), downloads + QStringLiteral("/Text/a.txt")}}, {}};
    UndoJournal(journalPath, app.log).save({earlier});
    // The mutex belongs to the journal's path, so holding it here also holds up the model's own
    // journal for the same file.
    const std::shared_ptr<std::mutex> lock = UndoJournal::lockFor(journalPath);
    // Declared after the shared pointer, so the lock is released before this reference to the
    // mutex goes.
    std::unique_lock held(*lock);

    // Made while the read waits: a read on this thread would never return.
    auto page = view();
    page->show();
    // Gives a result that had already arrived the chance to be shown. With the lock held there
    // must be none, so neither the batch nor a header button may appear.
    QApplication::processEvents();
    EXPECT_FALSE(model().lastBatch().has_value());
    EXPECT_TRUE(page->headerTexts().isEmpty());

    held.unlock();
    ASSERT_TRUE(waitFor([&] { return model().lastBatch().has_value(); }, 20'000));
    // Compares the whole batch, so its id, time and moves all have to come through the journal
    // unchanged.
    EXPECT_EQ(*model().lastBatch(), earlier);
    EXPECT_EQ(page->headerTexts(), QStringList{L("Undo Last Organization")});
}

TEST_F(OrganizerViewTest, TabCaptionsCountTheReport)
{
    auto page = view();
    show(sampleReport(false));
    // No junk report means no junk tab: four captions here, five after the next report.
    EXPECT_EQ(page->tabCaptions(), (QStringList{L("Summary"), L("Disk map"), L("Organize (%@)", {3}),
                                               L("Clean up (%@)", {3})}));
    show(sampleReport(true));
    EXPECT_EQ(page->tabCaptions().size(), 5);
    // 1,000,000 + 500,000 bytes: this caption shows a size, while the two before it show numbers
    // of items.
    EXPECT_EQ(page->tabCaptions().last(), L("Junk & caches (%@)", {formatFileBytes(1'500'000)}));
    // The counts are the report's, not the selection's.
    model().setSelectedMoves({});
    EXPECT_EQ(page->tabCaptions()[2], L("Organize (%@)", {3}));
}

TEST_F(OrganizerViewTest, ConfirmationsHaveTheirTitlesAndButtons)
{
    auto page = view();
    const OrganizationReport report = sampleReport(true);
    show(report);

    // The open function brings up one dialog; the other fields are the texts it must show. The
    // confirm text also serves to find the button.
    struct Case {
        const char* name;
        std::function<void()> open;
        QString title;
        QString message;
        QString confirm;
    };
    // The cases run in turn on one page. The first relies on all moves being ticked when a report
    // is shown, and the second ticks its two candidates first: 2000 + 3000 = 5000 bytes. The
    // others hand their files or items over directly, so what is ticked plays no part in them.
    const Case cases[] = {
        {"moves", [&] { page->confirmMoves(); }, Ln("Move %@ files?", 3, {3}),
         L("Files will be moved into category folders as listed. Nothing is overwritten, and you can undo this "
           "afterwards."),
         Ln("Move %@ Files", 3, {3})},
        {"candidates",
         [&] {
             // The first two candidates are the "Safe" ones; the photo at index 2 stays out.
             model().selectCandidates(report.candidates.mid(0, 2), true);
             page->confirmTrash();
         },
         Ln("Move %@ files to the Trash?", 2, {2}),
         L("Each file is checked again first (unchanged since the analysis; for duplicates, the kept copy must still "
           "exist and be identical). Files go to the Trash and can be restored until you empty it."),
         L("Move to Trash (%@)", {formatFileBytes(5000)})},
        {"one file", [&] { page->confirmFile(report.candidates[0].file); },
         L("Move “%@” to the Trash?", {QStringLiteral("d.zip")}),
         L("%@\n%@. You can restore it from the Trash until you empty it.",
           {QStringLiteral("/data/Downloads/d.zip"), formatFileBytes(2000)}),
         L("Move to Trash")},
        {"one junk item", [&] { page->confirmJunk({report.junk->items[0]}); },
         L("Move “%@” to the Trash?", {QStringLiteral("big")}),
         L("Quit the apps these caches belong to first. Items go to the Trash and can be restored until you empty "
           "it; the space is freed when you empty the Trash."),
         L("Move to Trash (%@)", {formatFileBytes(1'000'000)})},
        {"two junk items", [&] { page->confirmJunk(report.junk->items); }, L("Move %@ items to the Trash?", {2}),
         L("Quit the apps these caches belong to first. Items go to the Trash and can be restored until you empty "
           "it; the space is freed when you empty the Trash."),
         L("Move to Trash (%@)", {formatFileBytes(1'500'000)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        MessageDialog* dialog = page->confirmation();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), c.title);
        EXPECT_EQ(dialog->message(), c.message);
        ASSERT_NE(dialog->button(c.confirm), nullptr);
        ASSERT_NE(dialog->button(L("Cancel")), nullptr);
        // "Cancel" closes it and changes nothing.
        dialog->button(L("Cancel"))->click();
        // The page no longer gives out the dialog once Cancel was clicked, so the old pointer is
        // not used again and the next case has to open its own.
        EXPECT_EQ(page->confirmation(), nullptr);
        EXPECT_TRUE(model().isIdle());
    }
}

TEST_F(OrganizerViewTest, CleanUpTabSelectsAndSums)
{
    auto page = view();
    const OrganizationReport report = sampleReport(false);
    show(report);
    OrganizerListTab* tab = page->cleanupTab();
    ASSERT_TRUE(tab->showsList());
    // Three groups (duplicates, similar photos, old installers), each a header and one row.
    EXPECT_EQ(tab->listModel()->rowCount(), 6);
    // Unlike the moves, candidates start out unticked, so nothing is on its way to the Trash until
    // someone chooses it.
    EXPECT_EQ(tab->summaryLabel()->text(), L("%@ selected · %@", {0, formatFileBytes(0)}));
    EXPECT_FALSE(tab->actionButton()->isEnabled());

    // The low-confidence photo ticked by hand stays ticked by Select All "Safe".
    model().selectCandidates({report.candidates[2]}, true);
    tab->selectAllButton()->click();
    EXPECT_EQ(model().selectedCandidates().size(), 3);
    EXPECT_EQ(tab->summaryLabel()->text(), L("%@ selected · %@", {3, formatFileBytes(5500)}));
    EXPECT_TRUE(tab->actionButton()->isEnabled());

    // A group's Clear, then Select None (which also drops ids of no candidate).
    const int photoHeader = tab->listModel()->groups()[1].headerRow;
    tab->listModel()->selectGroup(photoHeader, false);
    EXPECT_EQ(model().selectedCandidateCount(), 2);
    EXPECT_EQ(model().selectedTrashBytes(), 5000);
    // One id belongs to no candidate. It must not count in the summary, which shows 1 file and
    // 2000 bytes, and Select None has to remove it as well.
    model().setSelectedCandidates({QStringLiteral("/nowhere"), report.candidates[0].file.path()});
    EXPECT_EQ(tab->summaryLabel()->text(), L("%@ selected · %@", {1, formatFileBytes(2000)}));
    tab->selectNoneButton()->click();
    EXPECT_TRUE(model().selectedCandidates().isEmpty());
    EXPECT_EQ(model().selectedTrashBytes(), 0);

    // "Move to Trash…" opens the confirmation of the ticked files.
    model().selectCandidates(report.candidates, true);
    tab->actionButton()->click();
    ASSERT_NE(page->confirmation(), nullptr);
    EXPECT_EQ(page->confirmation()->title(), Ln("Move %@ files to the Trash?", 3, {3}));
    page->confirmation()->button(L("Cancel"))->click();
}

TEST_F(OrganizerViewTest, SelectAllSafeOnAReportWithoutSafeItemsChangesNothing)
{
    auto page = view();
    OrganizationReport report = sampleReport(false);
    // Medium confidence is below what Select All takes on this tab, so no candidate qualifies.
    for (CleanupCandidate& c : report.candidates)
        c.confidence = CleanupConfidence::medium;
    show(report);
    model().selectCandidates({report.candidates[1]}, true);
    page->cleanupTab()->selectAll();
    // The tick made by hand is still there: with nothing to add, Select All must neither clear the
    // choice nor fall back to ticking everything.
    EXPECT_EQ(model().selectedCandidates(), QSet<QString>{report.candidates[1].file.path()});
}

TEST_F(OrganizerViewTest, TrashButtonsAreOffWhileBusyAndTicksStillWork)
{
    auto page = view();
    // The list needs a size and has to be visible before its rows have rectangles to click in.
    page->resize(900, 600);
    page->show();
    const OrganizationReport report = sampleReport(true);
    show(report);
    // With items ticked, the buttons have something to act on, so only the running analysis can be
    // what turns them off.
    model().selectCandidates(report.candidates, true);
    model().selectJunk(report.junk->items, true);
    page->setTab(OrganizerView::Tab::cleanup);
    ASSERT_TRUE(page->cleanupTab()->actionButton()->isEnabled());

    startPausedAnalysis();
    for (OrganizerListTab* tab : {page->organizeTab(), page->cleanupTab(), page->junkTab()}) {
        SCOPED_TRACE(int(tab->kind()));
        EXPECT_FALSE(tab->actionButton()->isEnabled());
        EXPECT_FALSE(tab->listModel()->trashEnabled());
    }
    // A click on a row's Trash button asks nothing; its check box still works.
    QListView* list = page->cleanupTab()->view();
    // Row 0 is the header of the first group, so row 1 is the first candidate.
    const QModelIndex row = list->model()->index(1, 0);
    // Rows are laid out some time after show(); until then the rectangle is empty and a computed
    // click would miss.
    ASSERT_TRUE(waitFor([&] { return list->isVisible() && !list->visualRect(row).isEmpty(); }));
    const QRect rect = list->visualRect(row);
    // The button's place depends on which buttons this row has, so the list is asked for first and
    // then used to find the Trash button.
    const QList<OrganizerRowDelegate::Button> buttons = OrganizerRowDelegate::buttons(row);
    const QPoint trash = OrganizerRowDelegate::buttonRect(rect, buttons, OrganizerRowDelegate::Button::trash).center();
    // Built by hand and given straight to the delegate, so the view's own mouse handling is not
    // involved. No button is held any more once the release is reported, hence Qt::NoButton as the
    // second value.
    QMouseEvent release(QEvent::MouseButtonRelease, trash, list->viewport()->mapToGlobal(trash), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QStyleOptionViewItem option;
    option.rect = rect;
    page->cleanupTab()->delegate()->editorEvent(&release, list->model(), option, row);
    EXPECT_EQ(page->confirmation(), nullptr);
    const QPoint check = OrganizerRowDelegate::checkRect(rect).center();
    QMouseEvent tick(QEvent::MouseButtonRelease, check, list->viewport()->mapToGlobal(check), Qt::LeftButton,
                     Qt::NoButton, Qt::NoModifier);
    page->cleanupTab()->delegate()->editorEvent(&tick, list->model(), option, row);
    // All three candidates were ticked before, so one click on the box leaves 2.
    EXPECT_EQ(model().selectedCandidateCount(), 2);
    finishAnalysis();
    EXPECT_TRUE(page->cleanupTab()->listModel()->trashEnabled());
}

TEST_F(OrganizerViewTest, OrganizeTabAppliesTheTickedMoves)
{
    auto page = view();
    show(sampleReport(false));
    OrganizerListTab* tab = page->organizeTab();
    // All three moves count at once, as showing a report ticks them.
    EXPECT_EQ(tab->actionButton()->text(), L("Apply %@ Moves…", {3}));
    // Groups by destination folder, in path order.
    ASSERT_EQ(tab->listModel()->groups().size(), 2);
    EXPECT_EQ(tab->listModel()->groups()[0].title,
              Ln("%@ — %@ file(s)", 1, {QStringLiteral("/data/Downloads/Documents"), 1}));
    tab->selectNoneButton()->click();
    EXPECT_FALSE(tab->actionButton()->isEnabled());
    // Row 1 is the single move below the first header, so the button counts 1.
    tab->listModel()->setChecked(1, true);
    EXPECT_EQ(tab->actionButton()->text(), L("Apply %@ Moves…", {1}));
    tab->actionButton()->click();
    ASSERT_NE(page->confirmation(), nullptr);
    EXPECT_EQ(page->confirmation()->title(), Ln("Move %@ files?", 1, {1}));
    page->confirmation()->button(L("Cancel"))->click();
    // For moves, Select All takes the whole list; there is no "Safe" filter as on the Clean up
    // tab.
    tab->selectAllButton()->click();
    EXPECT_EQ(model().selectedMoveCount(), 3);
}

TEST_F(OrganizerViewTest, JunkTabShowsItsNotes)
{
    auto page = view();
    OrganizationReport report = sampleReport(true);
    // The junk report is present but has no items: the list is hidden while the notes still show,
    // the one about the Trash before the folders that could not be read.
    report.junk->items.clear();
    report.junk->trashBytes = 1;
    report.junk->inaccessible = {QStringLiteral("Could not read ~/Library/Caches: denied")};
    show(report);
    OrganizerListTab* tab = page->junkTab();
    EXPECT_FALSE(tab->showsList());
    EXPECT_EQ(tab->notes(), (QStringList{L("Your Trash already holds %@. Empty it in Finder to free that space.",
                                            {formatFileBytes(1)}),
                                          QStringLiteral("Could not read ~/Library/Caches: denied")}));
    // A report without junk has to clear the notes of the one before it.
    show(sampleReport(false));
    EXPECT_TRUE(tab->notes().isEmpty());
    EXPECT_FALSE(tab->showsList());
}

TEST_F(OrganizerViewTest, SummaryTabShowsTheFigures)
{
    auto page = view();
    // A report with default values only: the figures must read as zeros, and the category bars
    // stay empty.
    OrganizationReport empty;
    show(empty);
    const QString zero = formatFileBytes(0);
    EXPECT_EQ(page->summaryTab()->figures(), (QStringList{QStringLiteral("0"), zero, QStringLiteral("0"), zero, zero}));
    EXPECT_TRUE(page->summaryTab()->bars()->stats().isEmpty());

    CategoryBars bars;
    bars.setStats({{FileCategory::videos, 1, 1'000'000}, {FileCategory::images, 1, 0}});
    // The largest category takes the full width of 300, and one with 0 bytes still gets 2 so that
    // its bar can be seen.
    EXPECT_EQ(bars.barWidths(300), (QList<double>{300, 2}));
}

TEST_F(OrganizerViewTest, RulesButtonOpensTheRulesSheet)
{
    auto page = view();
    EXPECT_EQ(page->rulesButton()->text(), L("Rules…"));
    // A rule exists but is turned off. The button counts enabled rules only, so it shows 0, while
    // the sheet still lists the rule.
    OrganizerRule rule = OrganizerRule::examples().first();
    rule.isEnabled = false;
    app.model->updateSettings([&](AppSettings& settings) { settings.organizerRules = {rule}; });
    EXPECT_EQ(page->rulesButton()->text(), L("Rules (%@)…", {0}));
    page->rulesButton()->click();
    ASSERT_NE(page->rulesSheet(), nullptr);
    EXPECT_EQ(page->rulesSheet()->rows().size(), 1);
    page->rulesSheet()->close();
    // The sheet is not gone the moment close() returns, so its end is awaited.
    ASSERT_TRUE(waitFor([&] { return page->rulesSheet() == nullptr; }));
}

TEST_F(OrganizerViewTest, DiskMapTilesSideListAndNavigation)
{
    // 121 children of positive size (a folder and 120 files) and one empty file.
    QList<SizeNode> children;
    // The sizes fall from 1000 to 881 with no two alike, so the order of the tiles is known in
    // advance.
    for (int i = 0; i < 120; ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        children.append(SizeNode(name, QStringLiteral("/r/") + name, 1000 - i, 1, true, FileCategory::images, {}));
    }
    children.append(SizeNode(QStringLiteral("empty"), QStringLiteral("/r/empty"), 0, 1, true, FileCategory::other, {}));
    // States 5000 bytes while its children add up to 30 * 100 = 3000, so the size text checked
    // below has to come from the node itself and not from a sum.
    SizeNode folder(QStringLiteral("sub"), QStringLiteral("/r/sub"), 5000, 30, false, FileCategory::images, {});
    for (int i = 0; i < 30; ++i)
        folder.children.append(SizeNode(QStringLiteral("g%1").arg(i), QStringLiteral("/r/sub/g%1").arg(i), 100, 1, true,
                                        FileCategory::images, {}));
    // Put first because it is the largest: the children are listed from large to small, with the
    // empty file last.
    children.prepend(folder);
    qint64 total = 0;
    for (const SizeNode& child : children)
        total += child.sizeBytes;
    // 151 files are the 120, the empty one and the 30 inside the folder.
    const SizeNode root(QStringLiteral("r"), QStringLiteral("/r"), total, 151, false, FileCategory::images, children);

    QStringList previewed;
    DiskMapView map(root, [&](const QString& path) { previewed.append(path); });
    // The map needs an area before it can lay out tiles.
    map.resize(900, 500);
    // 119 tiles and one remainder for the two smallest (the empty file gets no tile).
    ASSERT_EQ(map.tiles().size(), 120);
    EXPECT_EQ(map.tiles().last().name, L("%@ smaller items", {2}));
    EXPECT_TRUE(DiskMap::isRemainder(map.tiles().last()));
    // The folder and f0 to f117 take the 119 tiles, so f118 with 882 bytes and f119 with 881 are
    // left: 1763 together.
    EXPECT_EQ(map.tiles().last().sizeBytes, (1000 - 118) + (1000 - 119));
    EXPECT_EQ(map.tiles().last().fileCount, 2);
    // The side list counts every child, the empty one too.
    EXPECT_EQ(map.sideRows().size(), 25);
    // 122 children, less the 25 rows shown, leave 97.
    EXPECT_EQ(map.sideListMore(), L("…and %@ smaller items", {122 - 25}));

    // A remainder does nothing; a file asks for its preview; a folder zooms in.
    map.activate(map.tiles().last());
    EXPECT_TRUE(map.path().isEmpty());
    // Tile 0 is the folder, so tile 1 is f0, the largest file.
    map.activate(map.tiles()[1]);
    EXPECT_EQ(previewed, QStringList{QStringLiteral("/r/f0")});
    map.activate(map.tiles()[0]);
    EXPECT_EQ(map.current().path, QStringLiteral("/r/sub"));
    EXPECT_EQ(map.crumbs(), (QStringList{QStringLiteral("r"), QStringLiteral("sub")}));
    // The last crumb is the folder already shown, so it cannot be clicked.
    EXPECT_EQ(map.crumbsEnabled(), (QList<bool>{true, false}));
    // All 30 children fit below the tile limit, so there is no remainder here.
    EXPECT_EQ(map.tiles().size(), 30);
    EXPECT_EQ(map.sideRows().size(), 25);
    EXPECT_EQ(map.sideListMore(), L("…and %@ smaller items", {5}));
    EXPECT_EQ(map.sizeText(), Ln("%@ · %@ files", 30, {formatFileBytes(5000), 30}));

    // Hovering: a newer hover stays when the older tile reports its exit.
    const SizeNode a = map.tiles()[0];
    const SizeNode b = map.tiles()[1];
    map.hover(a);
    map.hover(b);
    // Leaving counts only for the tile that is hovered now. If it always cleared the footer,
    // moving from a to b would blank it whenever the exit came after the entry.
    map.leave(a);
    EXPECT_EQ(map.footerText(), L("File: %@ — %@", {b.name, formatFileBytes(b.sizeBytes)}));
    map.leave(b);
    EXPECT_EQ(map.footerText(), L("Click a folder to look inside. Colours show the main file type."));

    // The index -1 means the root. path() holds only the folders below it, so it is empty there.
    map.goTo(-1);
    EXPECT_TRUE(map.path().isEmpty());
    // A remainder is described like a folder, with the size and number of the files it stands for.
    map.hover(map.tiles().last());
    EXPECT_EQ(map.footerText(),
              Ln("Folder: %@ — %@ in %@ files", 2,
                 {L("%@ smaller items", {2}), formatFileBytes(map.tiles().last().sizeBytes), 2}));
}

TEST_F(OrganizerViewTest, PreviewStepsThroughTheTabsItems)
{
    auto page = view();
    show(sampleReport(false));
    page->setTab(OrganizerView::Tab::organize);
    // The items are the sources of the moves in list order, where the files still lie, and not
    // their destinations.
    EXPECT_EQ(page->previewItems(), (QStringList{QStringLiteral("/data/Downloads/a.pdf"),
                                                 QStringLiteral("/data/Downloads/b.jpg"),
                                                 QStringLiteral("/data/Downloads/c.jpg")}));
    page->setTab(OrganizerView::Tab::summary);
    EXPECT_TRUE(page->previewItems().isEmpty());

    // Real files: a text file shows its words, a missing file says so.
    const QString text = app.folder.write(QStringLiteral("home/Downloads/words.txt"), "hello words");
    FilePreviewWindow preview;
    // Takes the list to step through and the item to begin with, here the first one.
    preview.show({text, QStringLiteral("/nowhere/gone.pdf")}, text);
    ASSERT_TRUE(waitFor([&] { return preview.isLoaded(); }));
    EXPECT_EQ(preview.content().kind, FilePreviewContent::Kind::text);
    EXPECT_EQ(preview.content().text, QStringLiteral("hello words"));
    preview.step(1);
    ASSERT_TRUE(waitFor([&] { return preview.isLoaded(); }));
    EXPECT_EQ(preview.content().kind, FilePreviewContent::Kind::missing);
    // Already at the last of two items: a further step is ignored, so the position stays at 1 and
    // does not wrap round.
    preview.step(1);
    EXPECT_EQ(preview.position(), 1);
}

// A PDF shows its pages: all of them counted, the first one drawn in the
// window, scrollable through the rest; the next file replaces it.
TEST_F(OrganizerViewTest, PreviewShowsThePagesOfAPdf)
{
    const QString pdf = app.folder.file(QStringLiteral("home/Downloads/three pages.pdf"));
    QDir().mkpath(QFileInfo(pdf).path());
    {
        // The block ends the painter and then the writer, in that order, so the PDF is complete on
        // disk before the preview opens it.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Without margins the painted area is the whole sheet, so the block really begins at the
        // top edge, where the pixel check below counts on it.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int page = 0; page < 3; ++page) {
            // The first page is there as soon as painting starts. A new page before it would add
            // an empty one and make the count 4.
            if (page > 0)
                writer.newPage();
            // A black block over the upper half of every page.
            painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 2), Qt::black);
        }
    }
    const QString text = app.folder.write(QStringLiteral("home/Downloads/after.txt"), "after");
    FilePreviewWindow preview;
    preview.resize(600, 800);
    preview.show({pdf, text}, pdf);
    // Counted by a helper process, which a busy machine may start slowly.
    ASSERT_TRUE(waitFor([&] { return preview.isLoaded(); }, 20'000));
    ASSERT_EQ(preview.content().kind, FilePreviewContent::Kind::pdf);
    EXPECT_EQ(preview.content().pageCount, 3);
    PdfPagesView* view = preview.pdfView();
    // The view's own count is checked besides the loaded content, so the pages have to have
    // reached the widget.
    EXPECT_EQ(view->pageCount(), 3);
    EXPECT_TRUE(view->isVisible());
    // The first page is drawn by the PDF helper, another process: its upper
    // half turns dark once it has arrived.
    const auto firstPageDrawn = [&] {
        const QImage shot = view->viewport()->grab().toImage();
        // A quarter of the way down the first page, fitted to the width (A4),
        // below the view's margin of 8 pixels.
        const QPoint inBlock(shot.width() / 2, 8 + int((view->viewport()->width() - 16) * 297.0 / 210.0 / 4));
        // A quarter of the page is the middle of the black upper half. For a viewport 600 pixels
        // wide: 584 * 297 / 210 / 4 is about 206, plus 8 gives y = 214. The bounds are checked
        // before the pixel is read, and a gray value below 60 tells the block from the white page.
        return shot.rect().contains(inBlock) && qGray(shot.pixel(inBlock)) < 60;
    };
    EXPECT_TRUE(waitFor(firstPageDrawn, 20'000));
    // Three pages do not fit: the view scrolls.
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);

    preview.step(1);
    ASSERT_TRUE(waitFor([&] { return preview.isLoaded(); }));
    EXPECT_EQ(preview.content().kind, FilePreviewContent::Kind::text);
    // Stepping on to a text file must leave nothing of the PDF behind: no pages in the view and no
    // renderer.
    EXPECT_EQ(view->pageCount(), 0);
    EXPECT_EQ(preview.pdfRenderer(), nullptr);
}

TEST_F(OrganizerViewTest, ALongReportKeepsItsTotalsWithoutSumming)
{
    // Many rows: the list is one model row per item plus group headers, and
    // ticking one row moves the cached totals by that row only.
    constexpr int count = 20'000;
    OrganizationReport report;
    // Odd numbers get high confidence and even ones low, 10,000 of each. All share one reason, so
    // the list has a single group.
    for (int i = 0; i < count; ++i)
        report.candidates.append(candidate(QStringLiteral("/d/f%1").arg(i), 10, CleanupReason::duplicate,
                                           i % 2 ? CleanupConfidence::high : CleanupConfidence::low));
    show(report);
    auto page = view();
    OrganizerListModel* list = page->cleanupTab()->listModel();
    EXPECT_EQ(list->rowCount(), count + 1);
    // Row 0 is the header, so this ticks the first item, one of low confidence that Select All
    // would not take by itself.
    list->setChecked(1, true);
    EXPECT_EQ(model().selectedCandidateCount(), 1);
    EXPECT_EQ(model().selectedTrashBytes(), 10);
    page->cleanupTab()->selectAll();
    // The 10,000 "Safe" items join the one ticked by hand: 10,001 files of 10 bytes, or 100,010
    // bytes.
    EXPECT_EQ(model().selectedCandidateCount(), count / 2 + 1);
    EXPECT_EQ(model().selectedTrashBytes(), qint64(count / 2 + 1) * 10);
    // Unticking the same row takes off just that item and leaves the 10,000.
    list->setChecked(1, false);
    EXPECT_EQ(model().selectedCandidateCount(), count / 2);
}

} // namespace
} // namespace velmora::app
