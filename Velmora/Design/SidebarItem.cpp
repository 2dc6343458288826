/*
 * Lists the sidebar values in the order the enum declares them; a new value must be added here by
 * hand.
 */
#include "Design/SidebarItem.h"

namespace velmora {

template <>
QList<app::SidebarItem> allCases<app::SidebarItem>()
{
    using S = app::SidebarItem;
    return {S::home, S::organizer, S::mail, S::cleaner, S::uninstaller, S::startup, S::browsers, S::insights,
            S::stats, S::diskHealth, S::network, S::alerts, S::report, S::activity, S::diagnostics};
}

} // namespace velmora
