#include "Shell/Screens.h"

#include "Shell/Activity/ActivityView.h"
#include "Shell/Diagnostics/DiagnosticsView.h"
#include "Shell/Feature.h"
#include "Shell/HomeView.h"
#include "Shell/PlaceholderScreen.h"
#include "Shell/Report/ReportView.h"

namespace velmora::app {

namespace {

Feature featureOf(SidebarItem item)
{
    switch (item) {
    case SidebarItem::home: return Feature::home;
    case SidebarItem::organizer: return Feature::organizer;
    case SidebarItem::mail: return Feature::mail;
    case SidebarItem::cleaner: return Feature::cleaner;
    case SidebarItem::uninstaller: return Feature::uninstaller;
    case SidebarItem::startup: return Feature::startup;
    case SidebarItem::browsers: return Feature::browsers;
    case SidebarItem::insights: return Feature::insights;
    case SidebarItem::stats: return Feature::stats;
    case SidebarItem::diskHealth: return Feature::diskHealth;
    case SidebarItem::network: return Feature::network;
    case SidebarItem::alerts: return Feature::alerts;
    case SidebarItem::report: return Feature::report;
    case SidebarItem::activity: return Feature::activity;
    case SidebarItem::diagnostics: return Feature::diagnostics;
    }
    Q_UNREACHABLE();
}

} // namespace

QWidget* makeScreen(AppModel& model, std::optional<SidebarItem> selection, QWidget* parent)
{
    switch (selection.value_or(SidebarItem::home)) {
    case SidebarItem::home: return HomeView::create(model, parent);
    case SidebarItem::report: return ReportView::create(model, parent);
    case SidebarItem::activity: return ActivityView::create(model, parent);
    case SidebarItem::diagnostics: return DiagnosticsView::create(model, parent);
    default: break;
    }
    // Each tool's own screen takes its case here as it arrives.
    return new PlaceholderScreen(featureOf(selection.value_or(SidebarItem::home)), parent);
}

} // namespace velmora::app
