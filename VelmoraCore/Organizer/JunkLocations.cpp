/*
 * Builds the tables that say where junk lies under a home folder and which cache names belong to
 * which group. The freedesktop table starts as a copy of the macOS one, then replaces the places,
 * extends the name sets and clears the Trash path. That empty path makes trashPath() ask
 * Directories instead of joining strings, and forThisSystem() picks the freedesktop table.
 */
#include "Organizer/JunkLocations.h"

#include "Platform/Directories.h"

namespace velmora {

namespace {

// Shared by both tables. Title and detail stay untranslated keys because the tables are built
// once; text translated here would keep the language of the first use.
JunkSingleLocation npmCache()
{
    return {QStringLiteral("/.npm/_cacache"), JunkKind::packageManagerCache, QStringLiteral("npm cache"),
            CleanupConfidence::high,
            QStringLiteral("Downloaded npm packages; npm downloads them again when needed.")};
}

JunkSingleLocation gradleCaches()
{
    // Medium rather than high confidence, unlike the npm cache.
    return {QStringLiteral("/.gradle/caches"), JunkKind::packageManagerCache, QStringLiteral("Gradle caches"),
            CleanupConfidence::medium, QStringLiteral("Gradle build caches; rebuilt on the next build.")};
}

// Holds both display-style names and bundle identifiers, since a cache folder may carry either.
// Comparison is exact, so each spelling needs its own entry.
const QSet<QString>& macBrowserCacheNames()
{
    static const QSet<QString> names = {
        QStringLiteral("Google"),
        QStringLiteral("com.google.Chrome"),
        QStringLiteral("Firefox"),
        QStringLiteral("org.mozilla.firefox"),
        QStringLiteral("BraveSoftware"),
        QStringLiteral("com.brave.Browser"),
        QStringLiteral("com.microsoft.edgemac"),
        QStringLiteral("Microsoft Edge"),
        QStringLiteral("com.operasoftware.Opera"),
        QStringLiteral("com.vivaldi.Vivaldi"),
        QStringLiteral("company.thebrowser.Browser"),
    };
    return names;
}

const QSet<QString>& macPackageManagerCacheNames()
{
    static const QSet<QString> names = {
        QStringLiteral("Homebrew"), QStringLiteral("pip"),  QStringLiteral("Yarn"),     QStringLiteral("CocoaPods"),
        QStringLiteral("pnpm"),     QStringLiteral("go-build"), QStringLiteral("node-gyp"), QStringLiteral("ms-playwright"),
    };
    return names;
}

} // namespace

const JunkLocations& JunkLocations::macOS()
{
    static const JunkLocations table = [] {
        JunkLocations t;
        // Only the general cache folder has no kind, so its entries are sorted by the name sets
        // below; entries of the other containers take the container's kind.
        t.containers = {
            {QStringLiteral("/Library/Caches"), std::nullopt},
            {QStringLiteral("/Library/Logs"), JunkKind::logs},
            {QStringLiteral("/Library/Application Support/MobileSync/Backup"), JunkKind::iosBackup},
            {QStringLiteral("/Library/Developer/Xcode/iOS DeviceSupport"), JunkKind::developerCache},
            {QStringLiteral("/Library/Developer/Xcode/Archives"), JunkKind::xcodeArchive},
        };
        t.singles = {
            {QStringLiteral("/Library/Developer/Xcode/DerivedData"), JunkKind::developerCache,
             QStringLiteral("Xcode DerivedData"), CleanupConfidence::high,
             QStringLiteral("Build products and indexes; Xcode recreates them when needed.")},
            {QStringLiteral("/Library/Developer/CoreSimulator/Caches"), JunkKind::developerCache,
             QStringLiteral("iOS Simulator caches"), CleanupConfidence::high,
             QStringLiteral("Simulator caches; recreated automatically.")},
            npmCache(),
            gradleCaches(),
        };
        t.browserCacheNames = macBrowserCacheNames();
        t.packageManagerCacheNames = macPackageManagerCacheNames();
        // The skipped names and prefixes are not replaced in freedesktop(), so they hold for both
        // layouts.
        t.skippedCacheNames = {QStringLiteral("CloudKit"), QStringLiteral("FamilyCircle")};
        t.skippedCachePrefixes = {QStringLiteral("com.apple.")};
        t.trashRelativePath = QStringLiteral("/.Trash");
        return t;
    }();
    return table;
}

const JunkLocations& JunkLocations::freedesktop()
{
    static const JunkLocations table = [] {
        // A copy, so the changes below leave the macOS table as it is. Calling macOS() builds that
        // table first if nobody has used it yet.
        JunkLocations t = macOS();
        // Logs, device backups and Xcode have no counterpart in a Linux home.
        t.containers = {{QStringLiteral("/.cache"), std::nullopt}};
        // Assigned, not added: the Xcode and simulator places drop out, while the two shared
        // caches stay.
        t.singles = {npmCache(), gradleCaches()};
        // Added to the inherited names, so a folder called "Firefox" still counts as a browser
        // cache here.
        t.browserCacheNames += {
            QStringLiteral("google-chrome"),  QStringLiteral("google-chrome-beta"),
            QStringLiteral("google-chrome-unstable"), QStringLiteral("chromium"),
            QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-beta"),
            QStringLiteral("microsoft-edge-dev"), QStringLiteral("opera"),
            QStringLiteral("vivaldi"),        QStringLiteral("mozilla"),
        };
        // "pip" and "go-build" come from the macOS set. "yarn" is listed beside the inherited
        // "Yarn" because case matters.
        t.packageManagerCacheNames += {
            QStringLiteral("pypoetry"), QStringLiteral("pipenv"),   QStringLiteral("yarn"),
            QStringLiteral("composer"), QStringLiteral("deno"),     QStringLiteral("uv"),
        };
        // The Trash that SystemTrash fills, not a second spelling of it.
        t.trashRelativePath.clear();
        return t;
    }();
    return table;
}

QString JunkLocations::trashPath(const QString& home) const
{
    // For the macOS table, "/home/u" gives "/home/u/.Trash"; the relative part brings its own
    // slash, so `home` should not end in one. With an empty relative path, `home` is not used at
    // all.
    return trashRelativePath.isEmpty() ? Directories::homeTrash() : home + trashRelativePath;
}

const JunkLocations& JunkLocations::forThisSystem()
{
    // Callers that use this function follow the layout chosen here; the macOS table is reached
    // only by asking for it by name.
    return freedesktop();
}

} // namespace velmora
