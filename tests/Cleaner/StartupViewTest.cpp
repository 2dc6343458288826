/*
 * Drives the startup page with a real StartupModel and StartupManager whose commands are answered
 * by fake runners, and checks what a user would see. Unit or agent files are written to a
 * temporary folder, the view is built on the model, and a scan fills the report. From then on the
 * model is the shared state: clicks in the view change it, and messages set on it appear as
 * banners. One runner can hold a change open, which lets a test inspect the page halfway through.
 */
#include "Cleaner/StartupView.h"

#include "Cleaner/StartupModel.h"
#include "Cleaner/StartupSwitch.h"
#include "Design/NoticeBanner.h"
#include "Store/Localization.h"
#include "Support/AppFixture.h"
#include "Support/PathOverride.h"
#include "Support/WaitFor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

namespace {

constexpr int patienceMs = 30000;

// systemctl answering from a table of unit states; a switch waits while
// `hold` is set, so that a test can look at the page during a change.
struct HeldSystemctl {
    // The runner holds this for its whole call. Waiting on `released` gives it up for the time of
    // the sleep, and that is what lets release() take it and clear `hold`.
    std::mutex lock;
    std::condition_variable released;
    bool hold = false;
    // Maps a unit's file name to its state word. {sync.service, enabled} is printed by
    // list-unit-files as the line "sync.service enabled".
    QHash<QString, QString> user;
    QHash<QString, QString> system;

    // The returned function captures `this`, so this object must outlive whatever keeps the
    // runner.
    CheckedCommand::Runner runner()
    {
        return [this](const QString&, const QStringList& arguments) -> CommandResult {
            std::unique_lock guard(lock);
            // A leading --user moves the verb by one place: in {--user, disable, ...} it is
            // argument 1, without the flag argument 0. value() yields an empty string for a
            // missing argument, so a short list falls through to the default answer.
            const bool isUser = arguments.value(0) == QLatin1String("--user");
            const QString verb = arguments.value(isUser ? 1 : 0);
            if (verb == QLatin1String("list-unit-files")) {
                QString out;
                const QHash<QString, QString>& states = isUser ? user : system;
                // QHash has no fixed order, so the units are printed in an arbitrary one.
                for (auto it = states.begin(); it != states.end(); ++it)
                    out += it.key() + u' ' + it.value() + u'\n';
                return {0, out, {}};
            }
            if (verb == QLatin1String("disable") || verb == QLatin1String("enable")) {
                // The condition is tested before sleeping, so with `hold` unset a switch passes
                // straight through. The table is written only after the wait, which means a held
                // change has not taken effect yet.
                released.wait(guard, [this] { return !hold; });
                user[arguments.last()] = verb == QLatin1String("enable") ? QStringLiteral("enabled")
                                                                          : QStringLiteral("disabled");
            }
            // Reads the table that enable and disable write, so a query after a change reports the
            // new state.
            if (verb == QLatin1String("is-enabled"))
                return {0, user.value(arguments.last()) + u'\n', {}};
            // Enable and disable end here as well, after updating the table, and so do verbs this
            // fake does not know.
            return {};
        };
    }
    void release()
    {
        {
            const std::lock_guard guard(lock);
            hold = false;
        }
        // Notifying after the lock is dropped lets the woken runner take it at once.
        released.notify_all();
    }
};

// `systemctl` is declared before `startup` and therefore destroyed after it, as the manager inside
// the model holds a runner that points to it.
struct ViewFixture : AppFixture {
    HeldSystemctl systemctl;
    std::unique_ptr<StartupModel> startup;

    ViewFixture()
    {
        make();
        folder.write(QStringLiteral("user/sync.service"), "[Unit]\nDescription=Sync\n");
        folder.write(QStringLiteral("user/notes.service"), "[Unit]\nDescription=Notes\n");
        folder.write(QStringLiteral("system/backup.service"), "[Unit]\nDescription=Backup\n");
        folder.write(QStringLiteral("system/old.service"), "[Unit]\nDescription=Old\n");
        StartupManager::Locations locations;
        locations.userAgentsFolder = folder.file(QStringLiteral("user"));
        // This test code puts nothing into `none` or `autostart`; the units come from the user and
        // system folders.
        locations.globalAgentsFolder = folder.file(QStringLiteral("none"));
        locations.daemonsFolder = folder.file(QStringLiteral("system"));
        locations.autostartFolder = folder.file(QStringLiteral("autostart"));
        startup = std::make_unique<StartupModel>(
            *model, StartupManager(locations, 0, systemctl.runner(), folder.file(QStringLiteral("r.json")), nullptr, log));
    }
    // A failed ASSERT leaves only this function, not the test that called it, so after a timeout
    // the test goes on and its own checks fail too.
    void scan()
    {
        startup->scan();
        ASSERT_TRUE(waitFor([&] { return startup->work().isFinished(); }, patienceMs));
    }
};

} // namespace

TEST(StartupView, IntroThenDaemonsOnly)
{
    // Only the system table is filled. The two user units have files but no state, and the report
    // has no section for them.
    ViewFixture f;
    f.systemctl.system = {{QStringLiteral("backup.service"), QStringLiteral("enabled")},
                          {QStringLiteral("old.service"), QStringLiteral("disabled")}};
    StartupView view(*f.startup);
    EXPECT_EQ(view.page(), StartupView::Page::intro);
    EXPECT_EQ(view.scanButton()->text(), L("Show Startup Programs"));
    EXPECT_TRUE(view.scanButton()->isEnabled());

    f.scan();
    EXPECT_EQ(view.page(), StartupView::Page::report);
    EXPECT_EQ(view.scanButton()->text(), L("Refresh"));
    const QString systemTitle = L("System services (only an administrator can change these)");
    EXPECT_EQ(view.sectionTitles(), QStringList{systemTitle});
    EXPECT_EQ(view.rowCount(systemTitle), 2);
    // Dividers stand between rows, so two rows have one.
    EXPECT_EQ(view.dividerCount(systemTitle), 1);
    EXPECT_EQ(view.tileValues(), (QStringList{"1", "1"}));
    ASSERT_TRUE(view.stateText("systemDaemon:backup.service"));
    EXPECT_EQ(view.stateText("systemDaemon:backup.service")->text(), L("On"));
    EXPECT_EQ(view.stateText("systemDaemon:old.service")->text(), L("Off"));
    // A system service shows its state as text and gets no switch.
    EXPECT_EQ(view.switchFor("systemDaemon:backup.service"), nullptr);
    EXPECT_EQ(view.problemText(), nullptr);
    ASSERT_TRUE(view.loginItemsButton());
    EXPECT_FALSE(view.loginItemsButton()->isHidden());
}

// With neither the desktop's autostart settings nor an application that
// opens folders, the button says so instead of doing nothing.
TEST(StartupView, LoginItemsSayWhenNothingCanOpenThem)
{
    ViewFixture f;
    // Both overrides must last until the click below. With an empty folder on PATH and an empty
    // data folder, neither a program nor a desktop entry can be found.
    const PathOverride path(f.folder.mkdir(QStringLiteral("bin")));
    const EnvOverride dataDirs("XDG_DATA_DIRS", f.folder.mkdir(QStringLiteral("usr/share")));
    StartupView view(*f.startup);
    f.scan();
    ASSERT_TRUE(view.loginItemsButton());
    ASSERT_TRUE(view.loginItemsFailure());
    // The failure label exists before anything has failed; the click only reveals it.
    EXPECT_TRUE(view.loginItemsFailure()->isHidden());
    view.loginItemsButton()->click();
    EXPECT_FALSE(view.loginItemsFailure()->isHidden());
    EXPECT_EQ(view.loginItemsFailure()->text(), QStringLiteral("No file manager is installed to open ~/.config/autostart."));
}

TEST(StartupView, ChangingRowShowsTheSpinnerAndLocksTheOtherSwitches)
{
    ViewFixture f;
    f.systemctl.user = {{QStringLiteral("sync.service"), QStringLiteral("enabled")},
                        {QStringLiteral("notes.service"), QStringLiteral("enabled")}};
    StartupView view(*f.startup);
    f.scan();
    const QString background = L("Programs running in the background");
    EXPECT_EQ(view.sectionTitles(), QStringList{background});
    EXPECT_EQ(view.dividerCount(background), 1);
    StartupSwitch* sync = view.switchFor("userAgent:sync.service");
    ASSERT_TRUE(sync);
    EXPECT_TRUE(sync->isChecked());

    // Set before the click, so that the disable command blocks and the page stays in the middle of
    // the change.
    f.systemctl.hold = true;
    sync->click();
    // Checked without waiting: the row must change within the click itself.
    EXPECT_TRUE(view.showsSpinner("userAgent:sync.service"));
    // The spinner takes the switch's place, so `sync` is not used again; later checks look the
    // switch up afresh.
    EXPECT_EQ(view.switchFor("userAgent:sync.service"), nullptr);
    ASSERT_TRUE(view.switchFor("userAgent:notes.service"));
    EXPECT_FALSE(view.switchFor("userAgent:notes.service")->isEnabled());
    // The header button stays usable while only a change runs.
    EXPECT_TRUE(view.scanButton()->isEnabled());
    f.systemctl.release();
    ASSERT_TRUE(waitFor([&] { return !f.startup->changing(); }, patienceMs));

    EXPECT_FALSE(view.showsSpinner("userAgent:sync.service"));
    ASSERT_TRUE(view.switchFor("userAgent:sync.service"));
    EXPECT_FALSE(view.switchFor("userAgent:sync.service")->isChecked());
    EXPECT_TRUE(view.switchFor("userAgent:notes.service")->isEnabled());
    ASSERT_TRUE(view.messageBanner());
    EXPECT_EQ(view.messageBanner()->text(),
              L("%@ will no longer start with your computer. You can turn it back on here any time.", {"Sync"}));
    // Both programs were on; now notes is on and sync is off.
    EXPECT_EQ(view.tileValues(), (QStringList{"1", "1"}));

    // Dismissing the success banner leaves the error banner.
    f.startup->setErrorMessage(QStringLiteral("Something failed"));
    ASSERT_TRUE(view.errorBanner());
    f.startup->setMessage(std::nullopt);
    EXPECT_FALSE(view.messageBanner());
    ASSERT_TRUE(view.errorBanner());
    EXPECT_EQ(view.errorBanner()->text(), QStringLiteral("Something failed"));

    // Refresh lists afresh: the banners of earlier changes go.
    f.startup->setMessage(QStringLiteral("Sync will start with your computer again."));
    ASSERT_TRUE(view.messageBanner());
    view.scanButton()->click();
    EXPECT_FALSE(view.messageBanner());
    EXPECT_FALSE(view.errorBanner());
    // The refresh must end before the next message is set, or the running scan could interfere
    // with it.
    ASSERT_TRUE(waitFor([&] { return f.startup->work().isFinished(); }, patienceMs));
    // Leaving the page dismisses them too.
    f.startup->setMessage(QStringLiteral("Sync will start with your computer again."));
    // Qt sends a hide event only to a widget that was visible, so the view has to be shown first.
    view.show();
    view.hide();
    // The message is gone from the model itself, not just from the page.
    EXPECT_EQ(f.startup->message(), std::nullopt);
    EXPECT_FALSE(view.messageBanner());
}

TEST(StartupView, LoginItemProblemCard)
{
    AppFixture f;
    f.make();
    f.folder.write(QStringLiteral("home/Library/LaunchAgents/net.sample.sync.plist"),
                   "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key>"
                   "<string>net.sample.sync</string></dict></plist>");
    StartupModel startup(*f.model,
                         StartupManager(StartupManager::Locations::macOS(f.folder.home()), 501,
                                        [](const QString& program, const QStringList&) {
                                            return program == QLatin1String("/usr/bin/osascript")
                                                ? CommandResult{1, {}, QStringLiteral("(-1743)")}
                                                : CommandResult{};
                                        },
                                        f.folder.file(QStringLiteral("r.json")), nullptr, f.log));
    StartupView view(startup);
    startup.scan();
    ASSERT_TRUE(waitFor([&] { return startup.work().isFinished(); }, patienceMs));
    ASSERT_TRUE(view.problemText());
    EXPECT_EQ(view.problemText()->text(), StartupError::automationDenied().errorDescription());
    // No automation permission exists here, so its button is left out.
    EXPECT_EQ(view.automationButton(), nullptr);
    EXPECT_EQ(view.sectionTitles(), QStringList{L("Programs running in the background")});
}
