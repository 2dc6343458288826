/*
 * Builds the Sections menu from a fixed table. sectionEntries gives the order, shortcuts and
 * separators, and makeSectionsMenu turns each row into an action that sets the model's selection.
 * Two further actions follow: one resets the onboarding flag in the settings, the other runs the
 * caller's callback.
 */
#include "Shell/SectionsMenu.h"

#include "AppModel/AppModel.h"
#include "Design/Feature.h"
#include "Store/Localization.h"

#include <QAction>
#include <QMenu>

namespace velmora::app {

QList<SectionEntry> sectionEntries()
{
    // Command becomes Ctrl and Option becomes Alt on this desktop.
    return {
        {SidebarItem::home, QKeySequence(QStringLiteral("Ctrl+Shift+H"))},
        {SidebarItem::organizer, QKeySequence(QStringLiteral("Ctrl+Alt+0"))},
        {SidebarItem::cleaner, QKeySequence(QStringLiteral("Ctrl+Alt+8"))},
        {SidebarItem::uninstaller, QKeySequence(QStringLiteral("Ctrl+Alt+U"))},
        {SidebarItem::mail, QKeySequence(QStringLiteral("Ctrl+Alt+9"))},
        {SidebarItem::startup, {}},
        {SidebarItem::browsers, {}},
        {SidebarItem::insights, QKeySequence(QStringLiteral("Ctrl+Alt+5")), true},
        {SidebarItem::stats, QKeySequence(QStringLiteral("Ctrl+Alt+S"))},
        {SidebarItem::diskHealth, QKeySequence(QStringLiteral("Ctrl+Alt+6"))},
        {SidebarItem::network, QKeySequence(QStringLiteral("Ctrl+Alt+N"))},
        {SidebarItem::alerts, {}},
        {SidebarItem::report, {}},
        {SidebarItem::activity, QKeySequence(QStringLiteral("Ctrl+Alt+1")), true},
        {SidebarItem::diagnostics, QKeySequence(QStringLiteral("Ctrl+Alt+4"))},
    };
}

QMenu* makeSectionsMenu(AppModel& model, std::function<void()> pinWidget, QWidget* parent)
{
    auto* menu = new QMenu(L("Sections"), parent);
    for (const SectionEntry& entry : sectionEntries()) {
        // The separator goes above its own entry, so the two flagged rows, insights and activity,
        // split the fifteen tools into groups of seven, six and two.
        if (entry.separatorBefore)
            menu->addSeparator();
        QAction* action = menu->addAction(title(featureOf(entry.item)));
        action->setShortcut(entry.shortcut);
        // Copied by value because entry refers into a temporary list that is gone after the loop,
        // long before the action is triggered.
        const SidebarItem item = entry.item;
        // The model is also the context object, so Qt drops the connection when the model is
        // destroyed and the captured reference is not used afterwards.
        QObject::connect(action, &QAction::triggered, &model, [&model, item] { model.setSelection(item); });
    }
    menu->addSeparator();
    QAction* welcome = menu->addAction(L("Show Welcome Guide"));
    QObject::connect(welcome, &QAction::triggered, &model, [&model] {
        model.updateSettings([](AppSettings& settings) { settings.hasCompletedOnboarding = false; });
    });
    QAction* pin = menu->addAction(L("Pin the Widget to the Desktop"));
    pin->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+W")));
    // Calling an empty std::function throws, so pinWidget must hold a target.
    QObject::connect(pin, &QAction::triggered, menu, [pinWidget = std::move(pinWidget)] { pinWidget(); });
    return menu;
}

} // namespace velmora::app
