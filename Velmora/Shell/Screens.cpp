/*
 * Turns a sidebar selection into a newly built screen widget, passing on the models that screen
 * takes from ToolModels. Some screens are constructed directly and others go through their own
 * static create, but the caller's parent is handed on in both cases and the result comes back as a
 * plain QWidget pointer.
 */
#include "Shell/Screens.h"

#include "Activity/ActivityView.h"
#include "AppModel/AppModel.h"
#include "Cleaner/BrowsersView.h"
#include "Cleaner/CleanerView.h"
#include "Cleaner/StartupView.h"
#include "Diagnostics/DiagnosticsView.h"
#include "Health/AlertsView.h"
#include "Health/DiskHealthView.h"
#include "Health/InsightsView.h"
#include "Mail/MailView.h"
#include "Network/NetworkView.h"
#include "Organizer/OrganizerView.h"
#include "Report/ReportView.h"
#include "Shell/HomeView.h"
#include "Shell/ToolModels.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsView.h"
#include "Uninstaller/UninstallerView.h"

namespace velmora::app {

QWidget* makeScreen(ToolModels& tools, std::optional<SidebarItem> selection, QWidget* parent)
{
    AppModel& app = tools.app();
    // An empty selection becomes home before the switch, so it takes the same branch as an
    // explicit home. There is no default label, which lets compiler warnings point at an
    // enumerator that has no case.
    switch (selection.value_or(SidebarItem::home)) {
    case SidebarItem::home: return HomeView::create(tools, parent);
    case SidebarItem::organizer: return new OrganizerView(tools.organizer(), app, parent);
    case SidebarItem::cleaner: return new CleanerView(tools.cleaner(), app, parent);
    case SidebarItem::mail: return new MailView(tools.mail(), app, parent);
    case SidebarItem::report: return ReportView::create(app, parent);
    case SidebarItem::activity: return ActivityView::create(app, parent);
    case SidebarItem::diagnostics: return DiagnosticsView::create(app, parent);
    case SidebarItem::browsers: return new BrowsersView(tools.browsers(), app, parent);
    case SidebarItem::uninstaller: return new UninstallerView(tools.uninstaller(), parent);
    case SidebarItem::startup: return new StartupView(tools.startup(), parent);
    case SidebarItem::stats: return new StatsView(app, tools.stats(), parent);
    case SidebarItem::diskHealth: return DiskHealthView::create(tools.diskHealth(), parent);
    case SidebarItem::alerts: return new AlertsView(app, tools.alerts(), app.watch(), parent);
    case SidebarItem::insights: return new InsightsView(tools.health(), parent);
    case SidebarItem::network: return new NetworkView(tools.network(), parent);
    }
    // Reached only for a value that matches no case; without this return the function would run
    // off its end, which is undefined behaviour.
    return HomeView::create(tools, parent);
}

} // namespace velmora::app
