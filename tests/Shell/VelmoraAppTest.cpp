/*
 * Builds the application object on a scratch defaults file, a scratch database and fixture health
 * readings, then checks its panel icon, widget window, main window and settings window. Stored
 * choices are written before the object is built, since they are meant to act at launch. A
 * relaunch is played by destroying the object and building another on the same file. The rule for
 * reading the panel switch is also checked alone, over a table of stored values.
 */
#include "AppModel/AppModel.h"
#include "Platform/UserDefaults.h"
#include "Shell/DesktopWidgetWindow.h"
#include "Shell/MainWindow.h"
#include "Shell/SettingsView.h"
#include "Shell/SettingsWindow.h"
#include "Shell/SettingsWindowModel.h"
#include "Shell/VelmoraApp.h"
#include "Shell/WidgetPanel.h"
#include "Store/DiagnosticsLog.h"
#include "Support/FixtureHealth.h"
#include "Support/TestEnv.h"

#include <QApplication>
#include <QTabWidget>
#include <QMenuBar>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

// Only a real Boolean false turns the widget off. The text "false" and the number 0 would both
// become false through QVariant::toBool(), so the type has to be looked at before the value.
TEST(VelmoraApp, TheTrayWidgetIsWantedUnlessFalseIsStored)
{
    struct Case {
        const char* name;
        QVariant stored; // invalid: absent
        bool wanted;
    };
    const Case cases[] = {
        {"absent", QVariant(), true},
        {"true", QVariant(true), true},
        {"false", QVariant(false), false},
        {"text false", QVariant(QStringLiteral("false")), true},
        {"number 0", QVariant(0), true},
    };
    test::TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a file of its own, such as "number 0.json", so no value carries over
        // from the case before.
        auto defaults = UserDefaults::open(folder.file(QString::fromLatin1(c.name) + QStringLiteral(".json")));
        if (c.stored.isValid())
            defaults->setValue(QStringLiteral("widget.menuBar"), c.stored);
        // Forces the value into the file; without it the second QSettings could open a file that
        // does not hold it yet.
        defaults->sync();
        // Read back from the file, as at launch.
        auto reread = UserDefaults::open(defaults->fileName());
        EXPECT_EQ(SettingsWindowModel::menuBarWidgetWanted(*reread), c.wanted);
    }
}

// A widget on the desktop at quit is there again at the next launch, read
// from the same defaults file; one taken off the desktop stays off.
TEST(VelmoraApp, APinnedWidgetComesBackAfterARestart)
{
    test::TestFolder folder;
    DiagnosticsLog log(DiagnosticsLog::sharedCapacity, LogLevel::info, false);
    const QString file = folder.file(QStringLiteral("defaults.json"));
    const QString database = folder.file(QStringLiteral("data/assistant.sqlite"));
    // Each call opens the defaults file again, so only what was saved passes from one launch to
    // the next. The final false stands for a desktop without panel icons, which is why the icon is
    // reported as unavailable.
    const auto launch = [&] {
        return std::make_unique<VelmoraApp>(UserDefaults::open(file), database, log, NetworkEndpoints{},
                                            test::fixtureHealth(), nullptr, false);
    };
    {
        auto shell = launch();
        EXPECT_EQ(shell->panelIcon(), PanelIcon::unavailable);
        EXPECT_EQ(shell->widgetWindow(), nullptr);
        // The shell is destroyed right after this with the widget still pinned. Closing down must
        // not count as taking it off the desktop.
        shell->pinWidget();
    }
    {
        auto shell = launch();
        ASSERT_NE(shell->widgetWindow(), nullptr);
        EXPECT_TRUE(shell->widgetWindow()->isVisible());
        // On a pinned widget this button unpins: the window hides, and the next launch has to find
        // that stored.
        shell->widgetWindow()->panel()->pinButton()->click();
        EXPECT_FALSE(shell->widgetWindow()->isVisible());
    }
    {
        auto shell = launch();
        // The window is not built at all here, which is more than being hidden.
        EXPECT_EQ(shell->widgetWindow(), nullptr);
    }
}

// A desktop with panel icons: the icon is shown unless the user turned the
// panel widget off.
TEST(VelmoraApp, ThePanelIconFollowsTheTrayAndTheSwitch)
{
    test::TestFolder folder;
    DiagnosticsLog log(DiagnosticsLog::sharedCapacity, LogLevel::info, false);
    auto defaults = UserDefaults::open(folder.file(QStringLiteral("defaults.json")));
    // Has to be written now, because the defaults are moved into the shell below and the local
    // pointer is empty afterwards.
    defaults->setValue(QStringLiteral("widget.menuBar"), false);
    VelmoraApp shell(std::move(defaults), folder.file(QStringLiteral("data/assistant.sqlite")), log,
                     NetworkEndpoints{}, test::fixtureHealth(), nullptr, true);
    // The final true says that the desktop has panel icons, so the user's switch alone decides,
    // and the state is turnedOff and not unavailable.
    EXPECT_EQ(shell.panelIcon(), PanelIcon::turnedOff);
    EXPECT_EQ(shell.trayIcon(), nullptr);
}

TEST(VelmoraApp, BuildsTheWindowsAndPinsOneWidgetWindow)
{
    test::TestFolder folder;
    DiagnosticsLog log(DiagnosticsLog::sharedCapacity, LogLevel::info, false);
    auto defaults = UserDefaults::open(folder.file(QStringLiteral("defaults.json")));
    // With the panel icon off, keepsRunning() further down depends on the open windows alone.
    defaults->setValue(QStringLiteral("widget.menuBar"), false);
    VelmoraApp shell(std::move(defaults), folder.file(QStringLiteral("data/assistant.sqlite")), log, NetworkEndpoints{},
                     test::fixtureHealth());

    EXPECT_EQ(shell.mainWindow().objectName(), QStringLiteral("main"));
    EXPECT_EQ(shell.trayIcon(), nullptr);
    QStringList menus;
    for (QAction* action : shell.mainWindow().menuBar()->actions())
        menus.append(action->text());
    EXPECT_TRUE(menus.contains(QStringLiteral("Sections")));

    // The widget window is created by the first pin, not at launch.
    EXPECT_EQ(shell.widgetWindow(), nullptr);
    shell.pinWidget();
    DesktopWidgetWindow* first = shell.widgetWindow();
    ASSERT_NE(first, nullptr);
    // Pinning again must reuse the window; a second one would leave two widgets on the desktop.
    shell.pinWidget();
    EXPECT_EQ(shell.widgetWindow(), first);
    EXPECT_EQ(first->objectName(), QStringLiteral("widget"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Quenfold Widget"));
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(first->isVisible());

    // The panel's open button shows home in the main window; its pin button unpins.
    shell.model().setSelection(SidebarItem::stats);
    // Stats was selected just before, so the change to home can only come from this button.
    first->panel()->openButton()->click();
    EXPECT_EQ(shell.model().selection(), SidebarItem::home);
    EXPECT_TRUE(shell.mainWindow().isVisible());
    // Without a tray icon, the application runs while any of its windows shows.
    shell.mainWindow().close();
    // The main window is closed but the widget still shows, so the application goes on. Once the
    // widget is unpinned as well, nothing is left to keep it running.
    EXPECT_TRUE(shell.keepsRunning());
    first->panel()->pinButton()->click();
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(shell.keepsRunning());

    // Moved to a position of its own, so that the centre check below does not succeed merely
    // because both windows opened at a default place.
    shell.mainWindow().move(140, 90);
    shell.showMainWindow();
    shell.showSettings();
    SettingsWindow* settings = shell.settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->size(), QSize(620, 520));
    // Centred over the main window.
    EXPECT_EQ(settings->geometry().center(), shell.mainWindow().geometry().center());
    EXPECT_EQ(settings->tabs()->count(), 3);
    // "Pin the Widget to the Desktop" brings the one widget window back.
    emit settings->view().pinWidget();
    // Unpinning only hid the window, so the pointer taken earlier is still valid and the same
    // window returns.
    EXPECT_EQ(shell.widgetWindow(), first);
    EXPECT_TRUE(first->isVisible());
    // A screen's "Change…" link opens the same settings window.
    settings->close();
    shell.model().requestSettingsWindow();
    // Closing hides the settings window without deleting it; otherwise this pointer would dangle
    // and a request would have to build a new one.
    EXPECT_EQ(shell.settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());
}
