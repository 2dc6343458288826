#include "Shell/Screens.h"

#include "Activity/ActivityView.h"
#include "AppModel/AppModel.h"
#include "Cleaner/BrowsersView.h"
#include "Cleaner/CleanerView.h"
#include "Cleaner/StartupView.h"
#include "Design/Feature.h"
#include "Diagnostics/DiagnosticsView.h"
#include "Health/AlertsView.h"
#include "Health/DiskHealthView.h"
#include "Health/InsightsView.h"
#include "Mail/MailView.h"
#include "Network/NetworkView.h"
#include "Organizer/OrganizerView.h"
#include "Report/ReportView.h"
#include "Shell/HomeView.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsView.h"
#include "Uninstaller/UninstallerView.h"

namespace velmora::app {

QWidget* makeScreen(AppModel& model, std::optional<SidebarItem> selection, QWidget* parent)
{
    switch (selection.value_or(SidebarItem::home)) {
    case SidebarItem::home: return HomeView::create(model, parent);
    case SidebarItem::organizer: return OrganizerView::create(model, parent);
    case SidebarItem::cleaner: return CleanerView::create(model, parent);
    case SidebarItem::mail: return MailView::create(model, parent);
    case SidebarItem::report: return ReportView::create(model, parent);
    case SidebarItem::activity: return ActivityView::create(model, parent);
    case SidebarItem::diagnostics: return DiagnosticsView::create(model, parent);
    case SidebarItem::browsers: return BrowsersView::create(model, parent);
    case SidebarItem::uninstaller: return UninstallerView::create(model, parent);
    case SidebarItem::startup: return StartupView::create(model, parent);
    case SidebarItem::stats: return new StatsView(model, model.stats(), parent);
    case SidebarItem::diskHealth: return DiskHealthView::create(model, parent);
    case SidebarItem::alerts: return AlertsView::create(model, parent);
    case SidebarItem::insights: return InsightsView::create(model, parent);
    case SidebarItem::network: return NetworkView::create(model, parent);
    }
    return HomeView::create(model, parent);
}

} // namespace velmora::app
