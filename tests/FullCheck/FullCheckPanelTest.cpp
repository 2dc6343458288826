/*
 * Puts a FullCheckPanel over a real FullCheckModel and reads back the cards, headline, lines and
 * labels it shows. One test starts an actual run and stops it at the health step by holding the
 * probe; the others hand the model a made-up Result through setResult() and expect the panel to
 * have followed by the time that call returns. make() has to come first in a test, since it builds
 * the application, the check and the panel. Lines are found by their SidebarItem, which is also
 * the tool that their button opens.
 */
#include "FullCheck/FullCheckPanel.h"

#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/FittedLabel.h"
#include "Health/AlertsFixture.h"
#include "Store/ByteCountFormatter.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;
using Step = FullCheckModel::Step;

namespace {

class FullCheckPanelTest : public ::testing::Test {
protected:
    AppFixture f;
    FixtureProbe probe;
    // The panel as the home screen holds it: a child, hidden by itself.
    std::unique_ptr<QWidget> host;
    // Owned by host through the Qt parent link. Null until make() has run.
    FullCheckPanel* panel = nullptr;

    // The panel over an application whose authorised folders are `folders`.
    FullCheckModel& make(const QStringList& folders)
    {
        // The probe, the alerts switch and the folders are all in place before f.make() builds the
        // application. With alerts stored as off, a check still publishes what it finds but posts
        // no notification, as AlertsModelTest shows.
        f.health.alerts = probe.probe();
        f.defaults->setValue(QString::fromLatin1(AlertsModel::enabledKey), false);
        AppSettings settings;
        settings.authorizedDirectories = folders;
        f.storeSettings(settings);
        f.make();
        FullCheckModel& check = f.tools->fullCheck();
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        panel = new FullCheckPanel(*f.model, check, host.get());
        layout->addWidget(panel);
        // The stretch takes the spare height of the 900 pixel host, which the panel would
        // otherwise be given.
        layout->addStretch(1);
        host->resize(640, 900);
        // isVisible() is true for a child widget only when its ancestors are shown too, so the
        // visibility tests depend on this call.
        host->show();
        return check;
    }

    // Titles in panel order, without the hidden ones. isVisibleTo(panel) ignores whether the panel
    // itself is on screen.
    QStringList lineTitles() const
    {
        QStringList titles;
        for (const FullCheckPanel::Line& line : panel->lines()) {
            if (line.title->isVisibleTo(panel))
                titles.append(line.title->text());
        }
        return titles;
    }

    // Finds a line whether it is shown or hidden, and gives null when no line has the item. The
    // pointer leads into the panel's own list, so look the line up again after a new result.
    const FullCheckPanel::Line* line(SidebarItem item) const
    {
        for (const FullCheckPanel::Line& line : panel->lines()) {
            if (line.item == item)
                return &line;
        }
        return nullptr;
    }

    // Deletes the panel along with its host while the model and the check it was built on still
    // exist.
    void TearDown() override { host.reset(); }
};

} // namespace

// A run shows the steps as they go and Cancel; its end shows the results.
TEST_F(FullCheckPanelTest, ProgressFollowsTheRunAndGivesWayToTheResults)
{
    FullCheckModel& check = make({});
    EXPECT_FALSE(panel->isVisible());

    // Held before the start: the health step then blocks in the probe, and the run cannot finish
    // while the marks are being read.
    probe.hold();
    check.start();
    ASSERT_TRUE(waitFor([&] { return check.current() == Step::health; }, 60000));
    EXPECT_TRUE(panel->progressCard()->isVisible());
    EXPECT_FALSE(panel->resultsCard()->isVisible());
    EXPECT_EQ(panel->mark(Step::startup), FullCheckPanel::Mark::done);
    EXPECT_EQ(panel->mark(Step::health), FullCheckPanel::Mark::running);
    EXPECT_EQ(panel->mark(Step::junk), FullCheckPanel::Mark::waiting); // skipped: no folders
    EXPECT_EQ(panel->stepTitle(Step::junk)->text(), QStringLiteral("Junk and caches"));

    // The click marks the run as cancelled while the probe is still blocked. Without the release()
    // that follows, the pool thread would go on waiting in the probe.
    panel->cancelButton()->click();
    EXPECT_TRUE(check.isCancelled());
    probe.release();
    ASSERT_TRUE(waitFor([&] { return !check.isRunning(); }, 60000));
    EXPECT_FALSE(panel->progressCard()->isVisible());
    EXPECT_TRUE(panel->resultsCard()->isVisible());
    EXPECT_EQ(panel->headline()->text(), QStringLiteral("The check was cancelled"));

    // Closing discards the result as well as hiding the panel.
    panel->closeButton()->click();
    EXPECT_FALSE(check.result().has_value());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(FullCheckPanelTest, HeadlineFollowsCancelledAndTheTotal)
{
    // A folder is authorised so that the browsers line is there and all five titles can be
    // expected.
    FullCheckModel& check = make({f.folder.home()});
    struct Case {
        const char* name;
        FullCheckModel::Result result;
        QString headline;
    };
    // Being cancelled wins over whatever was found: the 5 MB of browser data must not reach the
    // headline.
    FullCheckModel::Result cancelled;
    cancelled.cancelled = true;
    cancelled.browserBytes = 5'000'000;
    // One byte is the smallest amount that counts as something to free.
    FullCheckModel::Result oneByte;
    oneByte.duplicateBytes = 1;
    // Nothing safe, but caches to look at: the headline says how much.
    FullCheckModel::Result toCheck;
    toCheck.checkFirstBytes = 100'000'000;
    toCheck.checkFirstCount = 3;
    const QList<Case> cases = {
        {"cancelled", cancelled, QStringLiteral("The check was cancelled")},
        {"nothing", FullCheckModel::Result(), QStringLiteral("Nothing to clean up")},
        {"only to check first", toCheck, QStringLiteral("Nothing safe to clean up · 100 MB to check first")},
        {"one byte", oneByte, QStringLiteral("You can safely free up ") + formatFileBytes(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check.setResult(c.result);
        ASSERT_NE(panel->headline(), nullptr);
        EXPECT_EQ(panel->headline()->text(), c.headline);
        // The caption only with something to free; the lines always.
        EXPECT_EQ(panel->closingCaption() != nullptr, c.result.totalBytes() >= 1);
        EXPECT_EQ(lineTitles(), (QStringList{QStringLiteral("Junk and caches"), QStringLiteral("Duplicate files"),
                                             QStringLiteral("Browsers"), QStringLiteral("Startup programs"),
                                             QStringLiteral("Disk and battery")}));
        EXPECT_EQ(panel->skippedNotice(), nullptr);
    }
    // The model still holds the last case of the loop, so the order of the cases matters here: 1
    // byte in 0 duplicate files, and nothing for browsers or junk.
    EXPECT_EQ(line(SidebarItem::browsers)->value->text(), formatFileBytes(0) + QStringLiteral(" more in their caches"));
    EXPECT_EQ(line(SidebarItem::organizer)->value->text(), formatFileBytes(1) + QStringLiteral(" · 0 files"));

    // The junk line says what is safe and what is there to check first.
    EXPECT_EQ(line(SidebarItem::cleaner)->value->text(), QStringLiteral("Zero KB · 0 items"));
    // Once there are bytes to check first, the junk line drops its item count and shows the two
    // amounts instead.
    check.setResult(toCheck);
    EXPECT_EQ(line(SidebarItem::cleaner)->value->text(), QStringLiteral("Zero KB safe · 100 MB to check first"));
    // With 2 MB of safe junk the headline counts just that; the 100 MB to check first moves out of
    // it and stays in the junk line.
    toCheck.junkBytes = 2'000'000;
    toCheck.junkCount = 4;
    check.setResult(toCheck);
    EXPECT_EQ(panel->headline()->text(), QStringLiteral("You can safely free up 2 MB"));
    EXPECT_EQ(line(SidebarItem::cleaner)->value->text(), QStringLiteral("2 MB safe · 100 MB to check first"));
}

// Skipped folders: the notice with its button replaces the junk and
// duplicate lines; the browsers line follows the folders at every redraw.
TEST_F(FullCheckPanelTest, SkippedFoldersNoticeAndTheBrowsersLine)
{
    FullCheckModel& check = make({});
    FullCheckModel::Result skipped;
    skipped.skippedFolders = true;
    skipped.startupOn = 3;
    check.setResult(skipped);
    ASSERT_NE(panel->skippedNotice(), nullptr);
    EXPECT_TRUE(panel->skippedNotice()->isVisible());
    ASSERT_NE(panel->addAllFoldersButton(), nullptr);
    EXPECT_EQ(lineTitles(), (QStringList{QStringLiteral("Startup programs"), QStringLiteral("Disk and battery")}));
    EXPECT_EQ(line(SidebarItem::startup)->value->text(), QStringLiteral("3 start with your computer"));

    // No new result is set here. The settings change alone brings the browsers line in, while junk
    // and duplicates stay out because the result still says that the folders were skipped.
    f.model->updateSettings([&](AppSettings& settings) { settings.authorizedDirectories = {f.folder.home()}; });
    EXPECT_EQ(lineTitles(), (QStringList{QStringLiteral("Browsers"), QStringLiteral("Startup programs"),
                                         QStringLiteral("Disk and battery")}));
}

TEST_F(FullCheckPanelTest, AlertLineWarnsInOrangeOrSaysAllGood)
{
    FullCheckModel& check = make({});
    FullCheckModel::Result withAlert;
    // The line has room for one title: the warning, which is also first in the list, is shown and
    // the info alert is not.
    withAlert.alerts = {alert("disk-low", HealthSeverity::warning), alert("battery", HealthSeverity::info)};
    check.setResult(withAlert);
    const FullCheckPanel::Line* health = line(SidebarItem::alerts);
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->value->text(), QStringLiteral("Title of disk-low"));
    EXPECT_TRUE(health->warn);
    EXPECT_EQ(health->value->palette().color(QPalette::WindowText), SystemColor::orange());

    check.setResult(FullCheckModel::Result());
    // Looked up again, because the new result may have replaced the line found before.
    health = line(SidebarItem::alerts);
    EXPECT_EQ(health->value->text(), QStringLiteral("All good"));
    EXPECT_FALSE(health->warn);
    EXPECT_EQ(health->value->palette().color(QPalette::WindowText),
              panel->palette().color(QPalette::PlaceholderText));
}

// "Open" selects the line's tool and leaves the card in place.
TEST_F(FullCheckPanelTest, OpenSelectsTheToolAndKeepsTheCard)
{
    FullCheckModel& check = make({f.folder.home()});
    check.setResult(FullCheckModel::Result());
    const QList<SidebarItem> items = {SidebarItem::cleaner, SidebarItem::organizer, SidebarItem::browsers,
                                      SidebarItem::startup, SidebarItem::alerts};
    // The result has to survive each click, or the next line would no longer be there to open.
    for (SidebarItem item : items) {
        const FullCheckPanel::Line* row = line(item);
        ASSERT_NE(row, nullptr);
        row->open->click();
        EXPECT_EQ(f.model->selection(), item);
        EXPECT_TRUE(check.result().has_value());
        EXPECT_TRUE(panel->resultsCard()->isVisible());
    }
}

// A long problem wraps onto more lines instead of being cut.
TEST_F(FullCheckPanelTest, LongProblemWraps)
{
    FullCheckModel& check = make({});
    FullCheckModel::Result failed;
    // 10 characters plus 30 times 26 makes 790, far too many for one line in a host 640 pixels
    // wide.
    failed.problems = {QStringLiteral("Browsers: ") +
                       QString(QStringLiteral("could not read the folder ")).repeated(30)};
    check.setResult(failed);
    ASSERT_EQ(panel->problemLabels().size(), 1);
    QLabel* problem = panel->problemLabels().first();
    EXPECT_EQ(problem->text(), failed.problems.first());
    EXPECT_TRUE(problem->wordWrap());
    EXPECT_EQ(problem->palette().color(QPalette::WindowText), SystemColor::orange());
    // The label gets its final height when the layout is next worked out, so the test waits for at
    // least three text lines before it looks at the width.
    EXPECT_TRUE(waitFor([&] { return problem->height() >= 3 * problem->fontMetrics().height(); }));
    EXPECT_LE(problem->width(), panel->width());
}
