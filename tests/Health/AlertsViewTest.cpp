/*
 * Drives the alerts screen through its own widgets and checks what it shows before the first
 * check, with no alerts, with several, with notifications refused, after login switch clicks and
 * for three panel icon states. What the screen will find or read is set up first: the probe gets
 * its alerts, or the watch or panel icon is replaced, and only then does a test build the view
 * with show(). A check is then run or a button clicked, and the widgets are compared with the
 * state of the model and the watch behind them.
 */
#include "Health/AlertsView.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Health/AlertsFixture.h"
#include "Store/Localization.h"
#include "Support/PathOverride.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

using test::alert;
using test::PathOverride;
using test::waitFor;

class AlertsViewTest : public test::AlertsFixture {
protected:
    std::unique_ptr<AlertsView> view;

    void TearDown() override
    {
        // The view was built on the fixture's models, so it goes before the base class tears down;
        // the other order could leave it pointing at objects already gone.
        view.reset();
        AlertsFixture::TearDown();
    }

    AlertsView& show()
    {
        // The new view is complete before the assignment destroys an earlier one, so for a moment
        // two views share the same models. The returned reference lasts until the next show() or
        // TearDown().
        view = std::make_unique<AlertsView>(*app.model, *model, *watch);
        view->resize(900, 700);
        view->show();
        return *view;
    }

    void finishCheck()
    {
        runCheck();
        // One pass of the event loop delivers what the check left queued, so callers can read the
        // widgets straight away.
        QCoreApplication::processEvents();
    }
};

TEST_F(AlertsViewTest, CheckingUntilTheFirstCheckThenAllGood)
{
    AlertsView& screen = show();
    EXPECT_TRUE(screen.statusCard()->isVisible());
    // The text says "Checking…" before any check has started; the enabled button is what tells
    // this state from a running check.
    EXPECT_EQ(screen.statusText()->text(), QStringLiteral("Checking…"));
    EXPECT_EQ(screen.statusSymbol()->symbol(), QStringLiteral("clock"));
    EXPECT_TRUE(screen.checkButton()->isEnabled());

    // While a check runs, "Check Now" is disabled.
    probe.hold();
    // The probe is already held when the click starts the check, so the check cannot end before
    // the three expectations below have looked at it.
    screen.checkButton()->click();
    EXPECT_TRUE(model->isChecking());
    EXPECT_FALSE(screen.checkButton()->isEnabled());
    EXPECT_EQ(screen.statusText()->text(), QStringLiteral("Checking…"));
    probe.release();
    ASSERT_TRUE(waitFor([&] { return model->work().isFinished(); }));

    EXPECT_TRUE(screen.checkButton()->isEnabled());
    EXPECT_TRUE(screen.statusCard()->isVisible());
    EXPECT_EQ(screen.statusText()->text(), QStringLiteral("All good: nothing needs your attention."));
    EXPECT_EQ(screen.statusSymbol()->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(screen.statusSymbol()->tint(), SystemColor::green());
    EXPECT_TRUE(screen.alertRows().isEmpty());
}

TEST_F(AlertsViewTest, OneCardPerAlertWithItsSymbolAndItsScreen)
{
    // Rows are later compared by index, so this order matters. The two warnings have different
    // targets, which shows that the target and not the severity picks the screen to open.
    probe.set({alert("disk-full", HealthSeverity::critical, HealthAlert::Target::freeUpSpace),
               alert("disk-health", HealthSeverity::warning, HealthAlert::Target::diskHealth),
               alert("battery", HealthSeverity::warning, HealthAlert::Target::stats)});
    AlertsView& screen = show();
    finishCheck();
    // The status card stands in for the list only while there are no alerts.
    EXPECT_FALSE(screen.statusCard()->isVisible());

    struct Case {
        const char* title;
        const char* symbol;
        QColor colour;
        SidebarItem opens;
    } cases[] = {
        {"Title of disk-full", "exclamationmark.octagon.fill", SystemColor::red(), SidebarItem::cleaner},
        {"Title of disk-health", "exclamationmark.triangle.fill", SystemColor::orange(), SidebarItem::diskHealth},
        {"Title of battery", "exclamationmark.triangle.fill", SystemColor::orange(), SidebarItem::stats},
    };
    // An ASSERT, because the loop below indexes three rows and must not run past a shorter list.
    ASSERT_EQ(screen.alertRows().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        const AlertsView::AlertRow& row = screen.alertRows()[i];
        EXPECT_EQ(row.title->text(), QString::fromUtf8(c.title));
        EXPECT_TRUE(row.body->text().startsWith(QStringLiteral("Body of ")));
        EXPECT_EQ(row.symbol->symbol(), QString::fromLatin1(c.symbol));
        // A matching name alone does not prove that the icon set knows the symbol, so it is looked
        // up as well.
        EXPECT_TRUE(SymbolIcon::isAvailable(row.symbol->symbol()));
        EXPECT_EQ(row.symbol->tint(), c.colour);
        // Going back to the alerts screen before each click means a button that does nothing
        // leaves this selection in place and fails, instead of passing on what an earlier row
        // opened.
        app.model->setSelection(SidebarItem::alerts);
        row.open->click();
        EXPECT_EQ(app.model->selection(), c.opens);
    }

    // Switched off, the alerts stay on screen and later checks still refresh them.
    screen.enabledSwitch()->click();
    EXPECT_FALSE(model->enabled());
    EXPECT_EQ(defaults().value(QStringLiteral("alerts.enabled")), QVariant(false));
    EXPECT_EQ(screen.alertRows().size(), 3);
    // Going from three alerts to one shows that a check replaces the rows: merging them would
    // leave three.
    probe.set({alert("battery", HealthSeverity::warning, HealthAlert::Target::stats)});
    finishCheck();
    ASSERT_EQ(screen.alertRows().size(), 1);
    EXPECT_EQ(screen.alertRows()[0].title->text(), QStringLiteral("Title of battery"));
    // The check that just ran must not turn the switch back on.
    EXPECT_FALSE(screen.enabledSwitch()->isChecked());

    // Switched on again, a check starts at once.
    screen.enabledSwitch()->click();
    EXPECT_TRUE(model->isChecking());
    EXPECT_FALSE(screen.checkButton()->isEnabled());
    // The click started a real check; waiting for it here keeps it from running on into
    // TearDown().
    ASSERT_TRUE(waitFor([&] { return model->work().isFinished(); }));
}

TEST_F(AlertsViewTest, TheNotificationsOffRowOnlyWhenRefused)
{
    // Programs are looked up in an empty folder while the override lives, so a settings program on
    // the machine running the test cannot make the link appear.
    const QString bin = app.folder.mkdir(QStringLiteral("bin"));
    const PathOverride path(bin);

    // Undecided: the service has not answered yet.
    makeWatch(false);
    AlertsView& screen = show();
    // The permission has three states: no value, true and false. Only false may show the row, so
    // both other states are checked first.
    ASSERT_FALSE(watch->notificationsAllowed().has_value());
    EXPECT_FALSE(screen.notificationsOffRow()->isVisible());

    // Allowed.
    ASSERT_TRUE(waitFor([&] { return watch->notificationsAllowed().has_value(); }));
    EXPECT_EQ(watch->notificationsAllowed(), true);
    EXPECT_FALSE(screen.notificationsOffRow()->isVisible());

    // Refused: no notification server answers. Without a settings program
    // installed there is no page to open, and the link is hidden.
    server.reset();
    watch->requestNotificationPermission();
    // An empty optional is not equal to false, so this waits for a real refusal and does not pass
    // merely because no answer has come.
    ASSERT_TRUE(waitFor([&] { return watch->notificationsAllowed() == false; }));
    EXPECT_TRUE(screen.notificationsOffRow()->isVisible());
    EXPECT_FALSE(screen.notificationSettingsButton()->isVisible());

    app.folder.writeScript(QStringLiteral("bin/gnome-control-center"), "exit 0\n");
    // Permission is still refused; the new request gives the view its occasion to find the program
    // that has just appeared.
    watch->requestNotificationPermission();
    ASSERT_TRUE(waitFor([&] { return screen.notificationSettingsButton()->isVisible(); }));
    EXPECT_EQ(screen.notificationSettingsButton()->text(), QStringLiteral("Open Notification Settings"));
}

TEST_F(AlertsViewTest, TheLoginSwitchFollowsTheAutostartEntry)
{
    AlertsView& screen = show();
    EXPECT_FALSE(screen.loginSwitch()->isChecked());
    screen.loginSwitch()->click();
    EXPECT_EQ(watch->loginItemStatus(), AutostartEntry::Status::enabled);
    EXPECT_TRUE(screen.loginSwitch()->isChecked());
    // The file is checked beside the reported status, so the switch must really write and remove
    // the entry. It lies under the test folder's home.
    EXPECT_TRUE(QFile::exists(app.folder.home() + QStringLiteral("/.config/autostart/quenfold.desktop")));
    screen.loginSwitch()->click();
    EXPECT_EQ(watch->loginItemStatus(), AutostartEntry::Status::notRegistered);
    EXPECT_FALSE(QFile::exists(app.folder.home() + QStringLiteral("/.config/autostart/quenfold.desktop")));
}

// What closing the window does depends on the panel icon this run has.
TEST_F(AlertsViewTest, TheNoteSaysWhetherClosingTheWindowQuits)
{
    const struct {
        PanelIcon icon;
        const char* note;
    } cases[] = {
        {PanelIcon::shown,
         "Notifications arrive only while Quenfold is running. It keeps running in the menu bar after you close its "
         "window, so turn this on to always get them. The same warning repeats at most every 3 days."},
        {PanelIcon::turnedOff,
         "Notifications arrive only while Quenfold is running. With its panel widget turned off, closing Quenfold's "
         "windows quits it, so turn this on to get them after every login. The same warning repeats at most every 3 "
         "days."},
        {PanelIcon::unavailable,
         "Notifications arrive only while Quenfold is running. This desktop shows no panel icons, so closing "
         "Quenfold's windows quits it: turn this on to get them after every login. The same warning repeats at "
         "most every 3 days."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.icon));
        model->setPanelIcon(c.icon);
        // Each case sets the panel icon first and then replaces the view, so it checks the note a
        // newly built view starts with.
        const AlertsView& screen = show();
        EXPECT_EQ(screen.runningNote()->text(), L(c.note));
    }
}

} // namespace
} // namespace velmora::app
