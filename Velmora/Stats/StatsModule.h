#pragma once

#include "Store/EnumText.h"

#include <QColor>
#include <QString>

class QWidget;

namespace velmora::app {

// The nine pages of the statistics screen, in list order; stored by raw
// value under "stats.module".
enum class StatsModule { cpu, gpu, ram, disk, sensors, network, battery, bluetooth, clock };

QString toRaw(StatsModule module);
QString title(StatsModule module);
QString subtitle(StatsModule module);
// The name of the badge's symbol icon.
QString symbolName(StatsModule module);
// The page's accent colour, handed to every widget of the page.
QColor accent(StatsModule module);

// The statistics screens' colours.
namespace StatsPalette {
QColor mint();
QColor violet();
QColor amber();
QColor coral();
QColor sky();
QColor lime();
QColor rose();
QColor gold(); // the brand gold
QColor network();
QColor bluetooth();
} // namespace StatsPalette

// The accent of the module on show, handed down the widget tree: a page sets
// it on itself and every widget given no colour of its own takes the nearest
// one above it (mint when none is set).
void setStatsAccent(QWidget* widget, const QColor& accent);
QColor statsAccent(const QWidget* widget);

} // namespace velmora::app

namespace velmora {
template <>
QList<app::StatsModule> allCases<app::StatsModule>();
} // namespace velmora
