/*
 * Checks the sidebar's sections, titles, folding and highlight. The view works on an AppFixture's
 * model and defaults: a selection made in the model moves the highlight, a row picked in the view
 * changes the model's selection, and the fold state of the Advanced section is kept in the
 * defaults. The tests act on one side and read the other. The fixture is declared before the view,
 * which uses it until it is destroyed.
 */
#include "Support/AppFixture.h"

#include "Shell/SidebarView.h"
#include "Store/Localization.h"

#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;

namespace {

// Reads the titles from top to bottom, so comparing the result checks the order of the rows as
// well as their names.
QStringList rowTitles(QTreeWidgetItem* section)
{
    QStringList titles;
    for (int i = 0; i < section->childCount(); ++i)
        titles.append(section->child(i)->text(0));
    return titles;
}

} // namespace

TEST(SidebarView, ListsTheToolsInThreeSectionsWithoutHome)
{
    AppFixture f;
    SidebarView sidebar(f.make(), *f.defaults);
    ASSERT_EQ(sidebar.list()->topLevelItemCount(), 3);
    EXPECT_EQ(rowTitles(sidebar.section(QStringLiteral("Tools"))),
              (QStringList{"Organize Files", "Free Up Space", "Uninstall Apps", "Clean Up Mail", "Startup Programs",
                           "Clean Browsers"}));
    EXPECT_EQ(rowTitles(sidebar.section(QStringLiteral("Health"))),
              (QStringList{"Insights", "Stats", "Disk Health", "Network", "Alerts", "Monthly Report"}));
    EXPECT_EQ(rowTitles(sidebar.section(QStringLiteral("Advanced"))), (QStringList{"Activity Log", "Diagnostics"}));
    // An item without a row gives a null pointer, so only items known to be listed may be
    // dereferenced, as on the next line.
    EXPECT_EQ(sidebar.row(SidebarItem::home), nullptr);
    EXPECT_EQ(sidebar.row(SidebarItem::network)->toolTip(0), subtitle(Feature::network));
    EXPECT_EQ(sidebar.settingsButton()->text(), QStringLiteral("Settings"));
    EXPECT_EQ(sidebar.settingsButton()->toolTip(), QStringLiteral("Open Settings (Ctrl+,)"));
}

TEST(SidebarView, AdvancedStartsFoldedAndRemembersItsFoldState)
{
    AppFixture f;
    AppModel& model = f.make();
    {
        // The inner scope destroys this view before another is built over the same defaults, which
        // stands for a relaunch.
        SidebarView sidebar(model, *f.defaults);
        EXPECT_FALSE(sidebar.showAdvanced());
        EXPECT_FALSE(sidebar.section(QStringLiteral("Advanced"))->isExpanded());
        EXPECT_TRUE(sidebar.section(QStringLiteral("Tools"))->isExpanded());
        // Opening a tool of the section from elsewhere does not unfold it.
        model.setSelection(SidebarItem::diagnostics);
        EXPECT_FALSE(sidebar.showAdvanced());
        // The highlight is reported even while the row is hidden in its folded section.
        EXPECT_EQ(sidebar.highlighted(), SidebarItem::diagnostics);

        // The signal is emitted by hand in place of a mouse click on the section's heading. One
        // click unfolds the section and stores the new state at once.
        emit sidebar.list()->itemClicked(sidebar.section(QStringLiteral("Advanced")), 0);
        EXPECT_TRUE(sidebar.showAdvanced());
        EXPECT_EQ(f.defaults->value(QStringLiteral("sidebar.showAdvanced")), QVariant(true));
    }
    SidebarView relaunched(model, *f.defaults);
    EXPECT_TRUE(relaunched.showAdvanced());
    // The setter has to store the state just as a click does.
    relaunched.setShowAdvanced(false);
    EXPECT_EQ(f.defaults->value(QStringLiteral("sidebar.showAdvanced")), QVariant(false));
}

TEST(SidebarView, KeepsTheHighlightAndTheSelectionInStep)
{
    AppFixture f;
    AppModel& model = f.make();
    SidebarView sidebar(model, *f.defaults);
    EXPECT_EQ(sidebar.highlighted(), std::nullopt) << "home has no row";

    model.setSelection(SidebarItem::mail);
    EXPECT_EQ(sidebar.highlighted(), SidebarItem::mail);
    // Index 3 is the fourth row, after organizing, freeing up space and uninstalling.
    EXPECT_EQ(sidebar.section(QStringLiteral("Tools"))->indexOfChild(sidebar.row(SidebarItem::mail)), 3);

    model.setSelection(std::nullopt);
    EXPECT_EQ(sidebar.highlighted(), std::nullopt);
    // Stats is selected first so that there is a highlight to clear. Going to home straight from
    // no selection would prove nothing.
    model.setSelection(SidebarItem::stats);
    model.setSelection(SidebarItem::home);
    EXPECT_EQ(sidebar.highlighted(), std::nullopt);

    // A click on a row selects its tool.
    sidebar.list()->setCurrentItem(sidebar.row(SidebarItem::uninstaller));
    // Making a row current is enough to change the model, with no click signal needed. The second
    // row lies in another section, so the link is not tied to Tools.
    EXPECT_EQ(model.selection(), SidebarItem::uninstaller);
    sidebar.list()->setCurrentItem(sidebar.row(SidebarItem::report));
    EXPECT_EQ(model.selection(), SidebarItem::report);
}

TEST(SidebarView, SettingsButtonAsksForTheSettingsWindow)
{
    AppFixture f;
    SidebarView sidebar(f.make(), *f.defaults);
    int asked = 0;
    // The view passes the click on as a signal; the counter would also reveal a button connected
    // twice.
    QObject::connect(&sidebar, &SidebarView::settingsRequested, [&asked] { ++asked; });
    sidebar.settingsButton()->click();
    EXPECT_EQ(asked, 1);
}

TEST(SidebarView, ShowsBulgarianTitles)
{
    AppFixture f;
    AppModel& model = f.make();
    // The language is loaded before the view is built, so that its titles are created in
    // Bulgarian.
    Localization::loadLanguage(QStringLiteral("bg"));
    SidebarView sidebar(model, *f.defaults);
    // The titles are copied while Bulgarian is loaded and compared after English is back, which
    // later tests depend on.
    const QString tools = sidebar.section(QStringLiteral("Tools"))->text(0);
    const QString organizer = sidebar.row(SidebarItem::organizer)->text(0);
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(tools, QStringLiteral("Инструменти"));
    EXPECT_EQ(organizer, QStringLiteral("Подреждане на файлове"));
}
