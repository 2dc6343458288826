#pragma once

#include "Design/SidebarItem.h"
#include "Store/EnumText.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>

namespace velmora::app {

// The catalogue of the application's tools: the one source of each tool's
// name, description, symbol and gradient. Texts are looked up on every read,
// so they follow the interface language.
enum class Feature {
    home,
    organizer,
    cleaner,
    uninstaller,
    mail,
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

QString title(Feature feature);
QString subtitle(Feature feature);
// The symbol name drawn for the tool (see SymbolIcon).
QString symbol(Feature feature);
// The gradient: [0] the lighter colour (top-leading), [1] the darker one
// (bottom-trailing), also used alone for shadows and tints.
std::array<QColor, 2> colors(Feature feature);

// The catalogue entry of a navigation value: the tool of the same name.
Feature featureOf(SidebarItem item);

} // namespace velmora::app

namespace velmora {
template <>
QList<app::Feature> allCases<app::Feature>();
} // namespace velmora
