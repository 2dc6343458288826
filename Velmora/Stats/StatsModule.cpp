/*
 * Gives each statistics page its stored key, texts, icon name and colour, and passes the colour on
 * show down the widget tree. The lookups are switches without a default case, so a compiler that
 * warns about unhandled enumerators points at each one when a page is added; the return after a
 * switch only serves a value outside the enum. setStatsAccent() leaves the colour on a widget as a
 * property, and statsAccent() climbs from any widget to the nearest one that has it.
 */
#include "Stats/StatsModule.h"

#include "Design/Brand.h"
#include "Store/Localization.h"

#include <QWidget>

namespace velmora {

// Written out by hand, and nothing checks it against the enum: a new page has to be added here as
// well as in the switches below.
template <>
QList<app::StatsModule> allCases<app::StatsModule>()
{
    using M = app::StatsModule;
    return {M::cpu, M::gpu, M::ram, M::disk, M::sensors, M::network, M::battery, M::bluetooth, M::clock};
}

namespace app {

// StatsModel saves these texts in the settings and reads them back at its next construction, so
// they must not be translated or changed, or an earlier choice is lost and the processor page
// opens instead.
QString toRaw(StatsModule module)
{
    switch (module) {
    case StatsModule::cpu: return QStringLiteral("cpu");
    case StatsModule::gpu: return QStringLiteral("gpu");
    case StatsModule::ram: return QStringLiteral("ram");
    case StatsModule::disk: return QStringLiteral("disk");
    case StatsModule::sensors: return QStringLiteral("sensors");
    case StatsModule::network: return QStringLiteral("network");
    case StatsModule::battery: return QStringLiteral("battery");
    case StatsModule::bluetooth: return QStringLiteral("bluetooth");
    case StatsModule::clock: return QStringLiteral("clock");
    }
    return {};
}

// Display text only, looked up through L() on each call; toRaw() is the one to store or compare.
QString title(StatsModule module)
{
    switch (module) {
    case StatsModule::cpu: return L("CPU");
    case StatsModule::gpu: return L("GPU");
    case StatsModule::ram: return L("RAM");
    case StatsModule::disk: return L("Disk");
    case StatsModule::sensors: return L("Sensors");
    case StatsModule::network: return L("Network");
    case StatsModule::battery: return L("Battery");
    case StatsModule::bluetooth: return L("Bluetooth");
    case StatsModule::clock: return L("Clock");
    }
    return {};
}

QString subtitle(StatsModule module)
{
    switch (module) {
    case StatsModule::cpu: return L("Processor load, cores, frequency and the busiest apps");
    case StatsModule::gpu: return L("Graphics load, frequency and power");
    case StatsModule::ram: return L("How much memory is used and by what");
    case StatsModule::disk: return L("Free space and how fast the disks work");
    case StatsModule::sensors: return L("Temperatures inside your Mac");
    case StatsModule::network: return L("Live internet traffic and connection details");
    case StatsModule::battery: return L("Charge, power use and battery health");
    case StatsModule::bluetooth: return L("Connected devices and their batteries");
    case StatsModule::clock: return L("Local time, world clocks and uptime");
    }
    return {};
}

// The names are SF Symbols names. Some match toRaw(), such as "cpu", but the two are not
// interchangeable: the ram page's icon is "memorychip".
QString symbolName(StatsModule module)
{
    switch (module) {
    case StatsModule::cpu: return QStringLiteral("cpu");
    case StatsModule::gpu: return QStringLiteral("cube.transparent");
    case StatsModule::ram: return QStringLiteral("memorychip");
    case StatsModule::disk: return QStringLiteral("internaldrive");
    case StatsModule::sensors: return QStringLiteral("thermometer.medium");
    case StatsModule::network: return QStringLiteral("network");
    case StatsModule::battery: return QStringLiteral("battery.75percent");
    case StatsModule::bluetooth: return QStringLiteral("dot.radiowaves.left.and.right");
    case StatsModule::clock: return QStringLiteral("clock");
    }
    return {};
}

namespace StatsPalette {
// Also the fallback of both statsAccent() and accent(), so changing it recolours more than the
// processor page.
QColor mint() { return QColor(45, 212, 191); }
QColor violet() { return QColor(139, 92, 246); }
QColor amber() { return QColor(245, 158, 11); }
QColor coral() { return QColor(244, 63, 94); }
QColor sky() { return QColor(56, 189, 248); }
QColor lime() { return QColor(132, 204, 22); }
QColor rose() { return QColor(236, 72, 153); }
QColor gold() { return Brand::gold; }
QColor network() { return QColor(34, 211, 238); }
QColor bluetooth() { return QColor(99, 102, 241); }
} // namespace StatsPalette

namespace {
// Shared by the setter and the lookup below, which find each other only through this name. It is a
// dynamic property, so widgets need not declare it.
constexpr auto accentProperty = "statsAccent";
} // namespace

// Only stores the colour and does not ask for a repaint; a widget sees the change the next time it
// calls statsAccent().
void setStatsAccent(QWidget* widget, const QColor& accent)
{
    widget->setProperty(accentProperty, accent);
}

QColor statsAccent(const QWidget* widget)
{
    // The widget itself comes first, then its parents. For a label in a panel on the graphics
    // page, label and panel have no property, so the page's violet is found. A null widget skips
    // the loop and gets mint.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(accentProperty);
        // This tests whether the property is set, not whether the colour is valid, so a widget
        // given an empty QColor still ends the search with it.
        if (value.isValid())
            return value.value<QColor>();
    }
    return StatsPalette::mint();
}

QColor accent(StatsModule module)
{
    switch (module) {
    case StatsModule::cpu: return StatsPalette::mint();
    case StatsModule::gpu: return StatsPalette::violet();
    case StatsModule::ram: return StatsPalette::amber();
    case StatsModule::disk: return StatsPalette::sky();
    case StatsModule::sensors: return StatsPalette::coral();
    case StatsModule::network: return StatsPalette::network();
    case StatsModule::battery: return StatsPalette::lime();
    case StatsModule::bluetooth: return StatsPalette::bluetooth();
    case StatsModule::clock: return StatsPalette::gold();
    }
    return StatsPalette::mint();
}

} // namespace app

} // namespace velmora
