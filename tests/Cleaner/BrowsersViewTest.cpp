/*
 * Shows a real BrowsersView on top of a BrowserModel and checks which page, buttons, notes and
 * dialogs it offers in each state. Clicks and ticks go through the widgets and are then looked up
 * in the model; scans and settings are changed underneath, and the view must follow. The trash
 * moves nothing and the running browsers are given by name, so no real browser is touched. Scans
 * and removals finish later, so the tests wait for the model to become idle before they read the
 * results.
 */
#include "Cleaner/BrowsersView.h"

#include "Cleaner/BrowserModel.h"
#include "Design/MessageDialog.h"
#include "Design/NoticeBanner.h"
#include "Platform/FileTrashing.h"
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

namespace {

constexpr int patienceMs = 30000;

// Reports success for any path and leaves the file where it is, so removals in these tests do not
// fail.
class NoTrash final : public FileTrashing {
public:
    std::optional<QString> trash(const QString&) const override { return std::nullopt; }
};

struct ViewFixture : AppFixture {
    std::unique_ptr<BrowserModel> browsers;
    std::unique_ptr<BrowsersView> view;

    // Names in running are treated as open browsers. With homeAllowed false, Downloads alone is
    // authorized, so the browser folders are out of reach.
    explicit ViewFixture(bool homeAllowed = true, QStringList running = {})
    {
        AppSettings settings;
        settings.authorizedDirectories = {homeAllowed ? folder.home() : folder.home() + QStringLiteral("/Downloads")};
        storeSettings(settings);
        make();
        BrowserCleaner cleaner(folder.home(), std::make_shared<NoTrash>(),
                               [running](const QStringList& names) {
                                   // A browser may go by several process names; one match is
                                   // enough to call it open.
                                   return std::any_of(names.begin(), names.end(),
                                                      [&](const QString& name) { return running.contains(name); });
                               },
                               BrowserTable::freedesktop());
        browsers = std::make_unique<BrowserModel>(*model, std::move(cleaner));
    }
    // The view uses the browser model, so it goes first. Both use the app model of the AppFixture
    // base, which is destroyed after this body.
    ~ViewFixture()
    {
        view.reset();
        browsers.reset();
    }

    // The window is really shown, because isVisible() is false for any child of a hidden window
    // and the button checks would mean nothing.
    BrowsersView& show()
    {
        view = std::make_unique<BrowsersView>(*browsers, *model);
        view->resize(900, 700);
        view->show();
        return *view;
    }

    void file(const QString& relative) const { folder.write(QStringLiteral("home/") + relative, QByteArray(3000, 'v')); }

    void scan()
    {
        browsers->scan();
        ASSERT_TRUE(waitFor([&] { return !browsers->isBusy(); }, patienceMs));
    }
};

} // namespace

TEST(BrowsersViewTest, WithoutTheHomeFolderTheScanIsNotOffered)
{
    ViewFixture f(false);
    BrowsersView& view = f.show();
    EXPECT_EQ(view.page(), BrowsersView::Page::notAllowed);
    EXPECT_FALSE(view.scanButton()->isVisible());

    // Authorizing the home folder must change the open view by itself; the new page is expected at
    // once, without a rescan or a wait.
    f.model->updateSettings([&](AppSettings& settings) { settings.authorizedDirectories = {f.folder.home()}; });
    EXPECT_EQ(view.page(), BrowsersView::Page::intro);
    EXPECT_TRUE(view.scanButton()->isVisible());
    EXPECT_EQ(view.scanButton()->text(), QStringLiteral("Scan Browsers"));
}

TEST(BrowsersViewTest, ResultsShowOpenBrowsersAndNotes)
{
    ViewFixture f(true, {QStringLiteral("chrome")});
    f.file(QStringLiteral(".cache/google-chrome/a"));
    f.file(QStringLiteral(".config/google-chrome/Default/Cookies"));
    f.file(QStringLiteral(".cache/mozilla/firefox/p/b"));
    f.file(QStringLiteral(".mozilla/firefox/p/cookies.sqlite"));
    BrowsersView& view = f.show();
    // Started directly and not through f.scan(), which would wait until the measuring page is
    // gone.
    f.browsers->scan();
    EXPECT_EQ(view.page(), BrowsersView::Page::measuring);
    EXPECT_FALSE(view.scanButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !f.browsers->isBusy(); }, patienceMs));

    EXPECT_EQ(view.page(), BrowsersView::Page::results);
    EXPECT_EQ(view.scanButton()->text(), QStringLiteral("Scan Again"));
    EXPECT_TRUE(view.scanButton()->isEnabled());
    EXPECT_EQ(view.cardNotes(QStringLiteral("chrome")),
              QStringList{QStringLiteral("Google Chrome is open. Close it, then scan again.")});
    // The box of an open browser is locked but keeps its tick, so the choice is still there once
    // the browser is closed.
    EXPECT_FALSE(view.checkBox(QStringLiteral("chrome:cache"))->isEnabled());
    EXPECT_TRUE(view.checkBox(QStringLiteral("chrome:cache"))->isChecked());
    EXPECT_EQ(view.cardNotes(QStringLiteral("firefox")),
              QStringList{QStringLiteral(
                  "Firefox keeps history and bookmarks in the same file, so clear the history inside Firefox.")});
    // Firefox gets no history box at all; the note above takes its place.
    EXPECT_EQ(view.checkBox(QStringLiteral("firefox:history")), nullptr);
    EXPECT_TRUE(view.checkBox(QStringLiteral("firefox:cache"))->isChecked());
    EXPECT_FALSE(view.checkBox(QStringLiteral("firefox:cookies"))->isChecked());
    EXPECT_TRUE(view.cleanButton()->isEnabled());

    // Only the open browser's data chosen: nothing to clean.
    view.checkBox(QStringLiteral("firefox:cache"))->setChecked(false);
    // The untick has reached the model. chrome:cache is still chosen, but it belongs to an open
    // browser and does not keep the clean button enabled.
    EXPECT_FALSE(f.browsers->selected().contains(QStringLiteral("firefox:cache")));
    EXPECT_FALSE(view.cleanButton()->isEnabled());
}

TEST(BrowsersViewTest, TheConfirmationNamesPersonalData)
{
    ViewFixture f;
    f.file(QStringLiteral(".cache/google-chrome/a"));
    f.file(QStringLiteral(".config/google-chrome/Default/History"));
    BrowsersView& view = f.show();
    f.scan();

    // The history was found but is not chosen by default, so this first dialog has the harmless
    // text about the cache.
    view.cleanButton()->click();
    ASSERT_NE(view.confirmation(), nullptr);
    EXPECT_EQ(view.confirmation()->title(), QStringLiteral("Move the chosen browser data to the Trash?"));
    EXPECT_EQ(view.confirmation()->message(),
              QStringLiteral("The browsers rebuild their cache as you browse. You stay signed in."));
    view.confirmation()->button(QStringLiteral("Cancel"))->click();
    // The dialog may take a turn of the event loop to go away. After Cancel no removal may have
    // started.
    ASSERT_TRUE(waitFor([&] { return view.confirmation() == nullptr; }));
    EXPECT_FALSE(f.browsers->isBusy());

    // One personal item is enough to switch the message, even with the cache still chosen beside
    // it.
    view.checkBox(QStringLiteral("chrome:history"))->setChecked(true);
    view.cleanButton()->click();
    ASSERT_NE(view.confirmation(), nullptr);
    EXPECT_EQ(view.confirmation()->message(),
              QStringLiteral("You chose cookies or history. Removing cookies signs you out of most websites. "
                             "Bookmarks and saved passwords stay."));
    // A removal that finishes before its continuation is attached is
    // published at once, so the busy state is caught as it is announced.
    bool sawBusy = false;
    QObject::connect(f.browsers.get(), &BrowserModel::changed, [&] { sawBusy = sawBusy || f.browsers->isBusy(); });
    view.confirmation()->button(QStringLiteral("Move to Trash"))->click();
    EXPECT_TRUE(sawBusy);
    // Being idle is not enough, as it may be true before the result is recorded; the activity
    // version goes to 1 with the finished removal.
    ASSERT_TRUE(waitFor([&] { return !f.browsers->isBusy() && f.model->activityVersion() == 1; }, patienceMs));
    ASSERT_NE(view.messageBanner(), nullptr);
    EXPECT_TRUE(view.messageBanner()->text().startsWith(QStringLiteral("Moved ")));
    EXPECT_EQ(view.errorBanner(), nullptr);
    // Dismissing the banner clears the message in the model too, so it does not come back when the
    // view is refreshed.
    view.messageBanner()->dismissButton()->click();
    EXPECT_EQ(f.browsers->message(), std::nullopt);
}

TEST(BrowsersViewTest, NoBrowsersFound)
{
    ViewFixture f;
    BrowsersView& view = f.show();
    EXPECT_EQ(view.page(), BrowsersView::Page::intro);
    // A scan that finds nothing still leads to the results page, where a label takes the place of
    // the browser cards.
    f.scan();
    EXPECT_EQ(view.page(), BrowsersView::Page::results);
    ASSERT_NE(view.noBrowsersLabel(), nullptr);
    EXPECT_EQ(view.noBrowsersLabel()->text(), QStringLiteral("No browsers found."));
    EXPECT_EQ(view.chosenLabel()->text(), QStringLiteral("Zero KB chosen"));
    EXPECT_FALSE(view.cleanButton()->isEnabled());
}
