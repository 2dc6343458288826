#pragma once

#include "Store/EnumText.h"

#include <QList>

namespace velmora::app {

// The navigation value of the main window (`AppModel::selection`). Same names
// as Feature but its own order (mail before cleaner and uninstaller);
// featureOf (Design/Feature.h) gives each value's catalogue entry.
enum class SidebarItem {
    home,
    organizer,
    mail,
    cleaner,
    uninstaller,
    startup,
    browsers,
    insights,
    stats,
    diskHealth,
    network,
    alerts,
    report,
    activity,
    diagnostics,
};

} // namespace velmora::app

namespace velmora {
template <>
QList<app::SidebarItem> allCases<app::SidebarItem>();
} // namespace velmora
