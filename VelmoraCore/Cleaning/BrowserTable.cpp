/*
 * Holds the fixed lists of places where browsers keep their data, one table for macOS and one for
 * freedesktop systems. Small builder functions expand short names into locations that start with a
 * slash and still lack the home folder, which BrowserCleaner puts in front later. Nothing here
 * checks whether a location exists. Each table is built on first use and shared from then on.
 */
#include "Cleaning/BrowserTable.h"

namespace velmora {

namespace {

// Both prefixes end with a slash, so names are appended to them without one.
const QString applicationSupport = QStringLiteral("/Library/Application Support/");
const QString libraryCaches = QStringLiteral("/Library/Caches/");

// Builds a row with one data folder and any number of cache folders: "Google/Chrome" as data
// becomes "/Library/Application Support/Google/Chrome", and each cache name goes below
// "/Library/Caches/".
ChromiumBrowser macBrowser(const char* id, const char* name, const char* bundleID, const char* data,
                           const QStringList& caches)
{
    ChromiumBrowser row{QString::fromUtf8(id), QString::fromUtf8(name), {QString::fromUtf8(bundleID)},
                        {applicationSupport + QString::fromUtf8(data)}, {}};
    for (const QString& cache : caches)
        row.cacheFolders.append(libraryCaches + cache);
    return row;
}

// The names under which one browser is installed as an ordinary package, a Flatpak and a Snap.
// dataName may have several levels, such as "BraveSoftware/Brave-Browser".
struct LinuxInstalls {
    const char* dataName;  // under ~/.config and ~/.cache
    const char* flatpakID; // under ~/.var/app
    const char* snapName;  // under ~/snap, empty for none
};

// `processNames` fills the place that holds bundle identifiers on macOS, so the running check can
// treat both tables alike.
ChromiumBrowser linuxBrowser(const char* id, const char* name, const LinuxInstalls& installs,
                             const QStringList& processNames)
{
    const QString data = QString::fromUtf8(installs.dataName);
    const QString flatpak = QStringLiteral("/.var/app/") + QString::fromUtf8(installs.flatpakID);
    // The ordinary and the Flatpak locations are always added, as those that do not exist are
    // dropped when browsers are located. For Chrome the Flatpak data folder becomes
    // "/.var/app/com.google.Chrome/config/google-chrome".
    ChromiumBrowser row{QString::fromUtf8(id), QString::fromUtf8(name), processNames,
                        {QStringLiteral("/.config/") + data, flatpak + QStringLiteral("/config/") + data},
                        {QStringLiteral("/.cache/") + data, flatpak + QStringLiteral("/cache/") + data}};
    // An empty name means no Snap locations; without this test the path would become
    // "/snap//current". For "brave" the data folder is
    // "/snap/brave/current/.config/BraveSoftware/Brave-Browser".
    if (*installs.snapName != '\0') {
        const QString snap = QStringLiteral("/snap/") + QString::fromUtf8(installs.snapName) + QStringLiteral("/current");
        row.dataFolders.append(snap + QStringLiteral("/.config/") + data);
        row.cacheFolders.append(snap + QStringLiteral("/.cache/") + data);
    }
    return row;
}

} // namespace

const BrowserTable& BrowserTable::macOS()
{
    // A local static is initialised once even when several threads call at the same time, and the
    // returned reference stays valid until the program ends.
    static const BrowserTable table = [] {
        BrowserTable t;
        t.includesSafari = true;
        t.chromium = {
            macBrowser("chrome", "Google Chrome", "com.google.Chrome", "Google/Chrome",
                       {QStringLiteral("Google/Chrome"), QStringLiteral("com.google.Chrome")}),
            macBrowser("edge", "Microsoft Edge", "com.microsoft.edgemac", "Microsoft Edge",
                       {QStringLiteral("Microsoft Edge"), QStringLiteral("com.microsoft.edgemac")}),
            macBrowser("brave", "Brave", "com.brave.Browser", "BraveSoftware/Brave-Browser",
                       {QStringLiteral("BraveSoftware/Brave-Browser"), QStringLiteral("com.brave.Browser")}),
            macBrowser("opera", "Opera", "com.operasoftware.Opera", "com.operasoftware.Opera",
                       {QStringLiteral("com.operasoftware.Opera")}),
            macBrowser("vivaldi", "Vivaldi", "com.vivaldi.Vivaldi", "Vivaldi",
                       {QStringLiteral("Vivaldi"), QStringLiteral("com.vivaldi.Vivaldi")}),
            macBrowser("arc", "Arc", "company.thebrowser.Browser", "Arc/User Data",
                       {QStringLiteral("Arc"), QStringLiteral("company.thebrowser.Browser")}),
        };
        // The three lists are, in order, the bundle identifiers, the folders that contain profiles
        // and the cache folders.
        t.firefox = {{QStringLiteral("org.mozilla.firefox")},
                     {applicationSupport + QStringLiteral("Firefox/Profiles")},
                     {libraryCaches + QStringLiteral("Firefox")}};
        return t;
    }();
    return table;
}

const BrowserTable& BrowserTable::freedesktop()
{
    static const BrowserTable table = [] {
        BrowserTable t;
        // Built apart from the other rows because its Snap folders are added by hand; the empty
        // Snap name keeps linuxBrowser from adding the usual ones.
        ChromiumBrowser chromium = linuxBrowser("chromium", "Chromium", {"chromium", "org.chromium.Chromium", ""},
                                                {QStringLiteral("chromium")});
        // The Chromium Snap keeps its data outside its versioned folder.
        chromium.dataFolders.append(QStringLiteral("/snap/chromium/common/chromium"));
        chromium.cacheFolders.append(QStringLiteral("/snap/chromium/common/.cache/chromium"));
        t.chromium = {
            linuxBrowser("chrome", "Google Chrome", {"google-chrome", "com.google.Chrome", ""},
                         {QStringLiteral("chrome")}),
            chromium,
            linuxBrowser("edge", "Microsoft Edge", {"microsoft-edge", "com.microsoft.Edge", ""},
                         {QStringLiteral("msedge")}),
            linuxBrowser("brave", "Brave", {"BraveSoftware/Brave-Browser", "com.brave.Browser", "brave"},
                         {QStringLiteral("brave")}),
            linuxBrowser("opera", "Opera", {"opera", "com.opera.Opera", "opera"}, {QStringLiteral("opera")}),
            linuxBrowser("vivaldi", "Vivaldi", {"vivaldi", "com.vivaldi.Vivaldi", "vivaldi"},
                         {QStringLiteral("vivaldi-bin")}),
        };
        const QString flatpak = QStringLiteral("/.var/app/org.mozilla.firefox");
        // The entry with configHome follows XDG_CONFIG_HOME when it is resolved; the others are
        // always taken below the home folder. Several process names are listed because any one of
        // them running makes Firefox count as open.
        t.firefox = {
            {QStringLiteral("firefox"), QStringLiteral("firefox-esr"), QStringLiteral("firefox-bin")},
            {QStringLiteral("/.mozilla/firefox"), configHome + QStringLiteral("/mozilla/firefox"),
             flatpak + QStringLiteral("/.mozilla/firefox"), QStringLiteral("/snap/firefox/common/.mozilla/firefox")},
            {QStringLiteral("/.cache/mozilla/firefox"), flatpak + QStringLiteral("/cache/mozilla/firefox"),
             QStringLiteral("/snap/firefox/common/.cache/mozilla/firefox")},
        };
        return t;
    }();
    return table;
}

// The table a BrowserCleaner gets when its caller passes none. It always picks the freedesktop
// one, so the macOS table has to be passed explicitly.
const BrowserTable& BrowserTable::forThisSystem()
{
    return freedesktop();
}

} // namespace velmora
