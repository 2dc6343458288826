/*
 * Builds the sections menu on a fixture's AppModel, finds actions by their visible title and
 * triggers them, then checks the effect on the model. Navigation entries change the model's
 * selection, the welcome entry changes a stored setting, and the pin entry calls the function
 * handed to makeSectionsMenu. The menu gets no parent, so a unique_ptr owns it and destroys it
 * before the fixture.
 */
#include "Support/AppFixture.h"

#include "Shell/SectionsMenu.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;

namespace {

// Compares the whole text, so a changed title gives null, which callers must check before use.
// Only the menu's own actions are searched, not those of submenus.
QAction* actionTitled(QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

} // namespace

TEST(SectionsMenu, ShortcutsAndSelections)
{
    struct Case {
        const char* title;
        // An empty string makes an empty QKeySequence, so such a case asserts that the action has
        // no shortcut.
        const char* shortcut; // empty: none
        SidebarItem item;
    };
    const Case cases[] = {
        {"Home", "Ctrl+Shift+H", SidebarItem::home},
        {"Organize Files", "Ctrl+Alt+0", SidebarItem::organizer},
        {"Free Up Space", "Ctrl+Alt+8", SidebarItem::cleaner},
        {"Uninstall Apps", "Ctrl+Alt+U", SidebarItem::uninstaller},
        {"Clean Up Mail", "Ctrl+Alt+9", SidebarItem::mail},
        {"Startup Programs", "", SidebarItem::startup},
        {"Clean Browsers", "", SidebarItem::browsers},
        {"Insights", "Ctrl+Alt+5", SidebarItem::insights},
        {"Stats", "Ctrl+Alt+S", SidebarItem::stats},
        {"Disk Health", "Ctrl+Alt+6", SidebarItem::diskHealth},
        {"Network", "Ctrl+Alt+N", SidebarItem::network},
        {"Alerts", "", SidebarItem::alerts},
        {"Monthly Report", "", SidebarItem::report},
        {"Activity Log", "Ctrl+Alt+1", SidebarItem::activity},
        {"Diagnostics", "Ctrl+Alt+4", SidebarItem::diagnostics},
    };
    AppFixture f;
    AppModel& model = f.make();
    std::unique_ptr<QMenu> menu(makeSectionsMenu(model, [] {}, nullptr));
    EXPECT_EQ(menu->title(), QStringLiteral("Sections"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QAction* action = actionTitled(*menu, QString::fromLatin1(c.title));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut)));
        // Starts from a different section each time, so an action that does nothing cannot pass:
        // the Home case starts from alerts, the others from home.
        model.setSelection(c.item == SidebarItem::home ? SidebarItem::alerts : SidebarItem::home);
        action->trigger();
        EXPECT_EQ(model.selection(), c.item);
    }
    // Separators after the tools and after the health screens and the log pages.
    int separators = 0;
    for (QAction* action : menu->actions())
        separators += action->isSeparator() ? 1 : 0;
    EXPECT_EQ(separators, 3);
}

TEST(SectionsMenu, WelcomeGuideClearsOnboardingAndPinRunsItsCommand)
{
    AppFixture f;
    AppModel& model = f.make();
    // Set to true first, so that the false read below can only come from the triggered action.
    model.updateSettings([](AppSettings& settings) { settings.hasCompletedOnboarding = true; });
    int pinned = 0;
    std::unique_ptr<QMenu> menu(makeSectionsMenu(model, [&pinned] { ++pinned; }, nullptr));

    QAction* welcome = actionTitled(*menu, QStringLiteral("Show Welcome Guide"));
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->shortcut().isEmpty());
    welcome->trigger();
    EXPECT_FALSE(model.settings().hasCompletedOnboarding);
    // A second store loading from the same defaults shows that the change was written there and is
    // not only held by the model.
    EXPECT_FALSE(SettingsStore(*f.defaults, f.log).load().hasCompletedOnboarding);

    QAction* pin = actionTitled(*menu, QStringLiteral("Pin the Widget to the Desktop"));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+W")));
    // A counter rather than a flag, so a command that runs twice for one trigger fails too.
    pin->trigger();
    EXPECT_EQ(pinned, 1);
}
