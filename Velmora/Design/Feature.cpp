/*
 * Keeps the texts, symbol and colours of the tools in one switch and hands them out through small
 * accessors. Each accessor asks for the whole entry again and converts the part it needs: texts go
 * through the localization lookup, colours become QColor values. Nothing is cached and there is no
 * shared state, so the calls can come in any order. A separate list gives the tools for iteration,
 * and another switch leads from a navigation value to its tool.
 */
#include "Design/Feature.h"

#include "Store/Localization.h"

namespace velmora {

// Written out by hand in the order of the enum. A new tool has to be added here as well, since the
// compiler does not notice a value missing from a list.
template <>
QList<app::Feature> allCases<app::Feature>()
{
    using F = app::Feature;
    return {F::home, F::organizer, F::cleaner, F::uninstaller, F::mail, F::startup, F::browsers, F::insights,
            F::stats, F::diskHealth, F::network, F::alerts, F::report, F::activity, F::diagnostics};
}

namespace app {

namespace {

// One catalogue entry. The pointers refer to string literals, which live as long as the program,
// so an entry can be returned and copied by value.
struct FeatureInfo {
    const char* title;
    // Like the title, the untranslated English text that is handed to L().
    const char* subtitle;
    const char* symbol;
    // Written as 0xRRGGBB with the alpha byte left at zero; colors() turns it into an opaque
    // colour.
    QRgb light;
    QRgb dark;
};

FeatureInfo info(Feature feature)
{
    // There is no default case, so a compiler that checks switches over enums can report a tool
    // without an entry.
    switch (feature) {
    case Feature::home:
        return {"Home", "Everything Quenfold can do, in one place.", "house.fill", 0x2A3A7A, 0x141C3F};
    case Feature::organizer:
        return {"Organize Files", "Sort messy folders into tidy ones and find duplicates.", "folder.fill", 0x5AB0FF,
                0x2563EB};
    case Feature::cleaner:
        return {"Free Up Space", "Find temporary files, caches and old logs you don't need.", "sparkles", 0x3FE0BE,
                0x0E9F8A};
    case Feature::uninstaller:
        return {"Uninstall Apps", "Remove apps completely, with the files they leave behind.", "xmark.app.fill",
                0xFF8A80, 0xD32F2F};
    case Feature::mail:
        return {"Clean Up Mail", "Group your e-mails so you can clear out the clutter in a few clicks.",
                "envelope.fill", 0xFFAE6B, 0xF0642E};
    case Feature::startup:
        return {"Startup Programs", "See what starts with your computer and turn off what you don't need.", "power",
                0xB79CFF, 0x6D3FE0};
    case Feature::browsers:
        return {"Clean Browsers", "Clear the cache, cookies and history of your browsers.", "safari.fill", 0x7FD4FF,
                0x1E88E5};
    case Feature::insights:
        return {"Insights", "Spots problems early by comparing how your Mac behaves day to day.", "waveform.path.ecg",
                0xFF8AA6, 0xE0245E};
    case Feature::stats:
        return {"Stats", "Live CPU, GPU, memory, disk, sensor, network, battery and Bluetooth statistics.",
                "chart.xyaxis.line", 0xFFC46B, 0xE67E22};
    case Feature::diskHealth:
        return {"Disk Health", "SMART status, temperature, wear and early warnings for your disks.",
                "internaldrive.fill", 0x6EE7A0, 0x16A34A};
    case Feature::network:
        return {"Network", "Speed test, DNS checks, connections and what uses the internet.", "wifi", 0x70D6FF,
                0x0077B6};
    case Feature::alerts:
        return {"Alerts", "A notification when the disk is nearly full, has a problem, or the battery is worn.",
                "bell.badge.fill", 0xFFD36B, 0xE09A12};
    case Feature::report:
        return {"Monthly Report", "How much space you cleaned up, month by month.", "chart.bar.doc.horizontal.fill",
                0x8EE6C4, 0x12996F};
    case Feature::activity:
        return {"Activity Log", "Every change Quenfold made, with its result.", "list.bullet.rectangle.fill",
                0xA3ACBC, 0x6B7385};
    case Feature::diagnostics:
        return {"Diagnostics", "Technical details for troubleshooting.", "stethoscope", 0xA3ACBC, 0x6B7385};
    }
    // Reaching this point is undefined behaviour, so a number from outside must be checked before
    // it is cast to Feature.
    Q_UNREACHABLE();
}

} // namespace

QString title(Feature feature)
{
    return L(info(feature).title);
}

QString subtitle(Feature feature)
{
    return L(info(feature).subtitle);
}

QString symbol(Feature feature)
{
    // The symbol is an identifier and not a text to read, so it skips the translation.
    return QString::fromLatin1(info(feature).symbol);
}

std::array<QColor, 2> colors(Feature feature)
{
    const FeatureInfo i = info(feature);
    // QColor::fromRgb ignores the alpha byte, so 0x2A3A7A becomes red 42, green 58, blue 122 at
    // full opacity.
    return {QColor::fromRgb(i.light), QColor::fromRgb(i.dark)};
}

// Matches the values by name and not by number, so the two enums may be ordered differently.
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

} // namespace app
} // namespace velmora
