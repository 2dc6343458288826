/*
 * Drives a SettingsView over a SettingsWindowModel whose settings live in a SettingsRecorder, so
 * the tests can both change settings from outside and read back what the controls wrote. Edits in
 * the view pass through the model to the recorder, while a change made directly in the recorder
 * shows only after settingsChanged() is called. The recorder, log and defaults are declared before
 * the model, and the model before the view, so each outlives what uses it.
 */
#include "Shell/SettingsView.h"

#include "Platform/UserDefaults.h"
#include "Shell/SettingsWindowModel.h"
#include "Support/SettingsRecorder.h"
#include "Support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

TEST(SettingsView, TabsFolderListAndLogLevelFollowTheModel)
{
    test::TestFolder folder;
    test::SettingsRecorder recorder;
    DiagnosticsLog log(10);
    auto defaults = UserDefaults::open(folder.file("Quenfold.json"));
    SettingsWindowModel model(recorder.access(), log, *defaults, {}, [] {});
    SettingsView view(&model);
    view.show();

    ASSERT_EQ(view.tabs()->count(), 3);
    EXPECT_EQ(view.tabs()->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(view.tabs()->tabText(2), QStringLiteral("Diagnostics"));
    EXPECT_EQ(view.languagePicker()->count(), 3);
    EXPECT_EQ(view.languagePicker()->itemText(2), QStringLiteral("Български"));

    // With no folders the list still holds one row, a hint. It has no item flags, so it cannot be
    // selected, and Remove stays disabled.
    ASSERT_EQ(view.folderList()->count(), 1);
    EXPECT_EQ(view.folderList()->item(0)->flags(), Qt::NoItemFlags) << "the hint line";
    EXPECT_FALSE(view.removeButton()->isEnabled());

    recorder.settings.authorizedDirectories = {QStringLiteral("/srv/a"), QStringLiteral("/srv/b")};
    model.settingsChanged();
    ASSERT_EQ(view.folderList()->count(), 2);
    // Row 1 is /srv/b, so removing it must leave /srv/a alone. The list then has no selection,
    // which disables Remove again.
    view.folderList()->item(1)->setSelected(true);
    EXPECT_TRUE(view.removeButton()->isEnabled());
    view.removeButton()->click();
    EXPECT_EQ(recorder.settings.authorizedDirectories, QStringList{QStringLiteral("/srv/a")});
    EXPECT_FALSE(view.removeButton()->isEnabled());

    EXPECT_EQ(view.logLevelPicker()->currentText(), QStringLiteral("Info"));
    // Emitting the signal stands in for a user's choice but does not move the combo box's current
    // index. The text "Error" checked below therefore shows that the view took the level back from
    // the changed settings.
    view.logLevelPicker()->activated(3);
    EXPECT_EQ(recorder.settings.logLevel, LogLevel::error);
    EXPECT_EQ(view.logLevelPicker()->currentText(), QStringLiteral("Error"));
}

// Without panel icons there is no panel widget to switch on: the switch is
// off and disabled, and the note says how the pinned widget is set up and
// that closing the windows quits.
TEST(SettingsView, WithoutPanelIconsTheWidgetOnlyPinsToTheDesktop)
{
    test::TestFolder folder;
    test::SettingsRecorder recorder;
    DiagnosticsLog log(10);
    auto defaults = UserDefaults::open(folder.file("Quenfold.json"));
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        // The tray flag is given at construction, so each pass needs its own model and view. The
        // test changes no setting between passes, so the switch must differ because of the flag
        // alone: enabled and checked with a tray, neither without one.
        SettingsWindowModel model(recorder.access(), log, *defaults, {}, [] {}, nullptr, tray);
        SettingsView view(&model);
        EXPECT_EQ(view.menuBarSwitch()->isEnabled(), tray);
        EXPECT_EQ(view.menuBarSwitch()->isChecked(), tray);
        EXPECT_EQ(view.widgetNote()->text(),
                  tray ? QStringLiteral("Click the sparkles icon in the panel, then the slider button to choose what "
                                        "the widget shows.")
                       : QStringLiteral("This desktop shows no panel icons: pin the widget to the desktop and press "
                                        "its slider button to choose what it shows. Closing Quenfold's windows quits "
                                        "it."));
    }
}
