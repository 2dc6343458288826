/*
 * Maps each kind of browser data to its raw name, title and explanation, and lists the kinds in
 * the order in which a scan walks them.
 */
#include "Cleaning/BrowserDataKind.h"

#include "Store/Localization.h"

namespace velmora {

QString toRaw(BrowserDataKind kind)
{
    // Without a default branch, compilers can warn when a new kind is not handled. The empty
    // string after the switch is reached only by a value outside the enumerators.
    switch (kind) {
    case BrowserDataKind::cache:
        return QStringLiteral("cache");
    case BrowserDataKind::cookies:
        return QStringLiteral("cookies");
    case BrowserDataKind::history:
        return QStringLiteral("history");
    }
    return {};
}

template <>
QList<BrowserDataKind> allCases<BrowserDataKind>()
{
    // BrowserCleaner::scan loops over this list, so a kind left out here would not be measured or
    // reported.
    return {BrowserDataKind::cache, BrowserDataKind::cookies, BrowserDataKind::history};
}

QString title(BrowserDataKind kind)
{
    switch (kind) {
    case BrowserDataKind::cache:
        return L("Cache");
    case BrowserDataKind::cookies:
        return L("Cookies");
    case BrowserDataKind::history:
        return L("History");
    }
    return {};
}

QString explanation(BrowserDataKind kind)
{
    switch (kind) {
    case BrowserDataKind::cache:
        return L("Saved copies of web pages. Safe to remove: you stay signed in and pages load again as you browse.");
    case BrowserDataKind::cookies:
        return L("You will be signed out of most websites and will have to sign in again.");
    case BrowserDataKind::history:
        return L("The list of pages you visited. Bookmarks and saved passwords stay.");
    }
    return {};
}

} // namespace velmora
