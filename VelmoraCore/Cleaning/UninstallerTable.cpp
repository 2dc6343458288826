/*
 * Builds the two tables that tell the uninstaller where applications and their leftovers lie and
 * which names to leave alone. Each table is a function-local static filled by a lambda, so the
 * first call builds it, even with several threads calling, and later calls return the same object.
 * The freedesktop table starts from the macOS name lists and adds its own; forThisSystem returns
 * it without a run-time test. The lists are namespace-level constants, so a static initialiser in
 * another source file must not ask for a table: it could run before they exist.
 */
#include "Cleaning/UninstallerTable.h"

namespace velmora {

namespace {

using Kind = AppLeftover::Kind;

const QSet<QString> macSharedNames = {
    QStringLiteral("apple"),     QStringLiteral("google"),        QStringLiteral("microsoft"), QStringLiteral("adobe"),
    QStringLiteral("mozilla"),   QStringLiteral("jetbrains"),     QStringLiteral("crashreporter"),
    QStringLiteral("com.apple"),
};

// The closing dot limits a match to whole name parts: "com.apple." fits "com.apple.mail" but not
// "com.applepie.app". The "group." form needs its own entry because a test of the beginning would
// not find "com.apple." further in.
const QStringList macExcludedPrefixes = {QStringLiteral("com.apple."), QStringLiteral("group.com.apple."),
                                         QStringLiteral("systemgroup."), QStringLiteral("org.cups."),
                                         QStringLiteral("com.openssh.")};

// With ".plist" removed, "com.example.app.plist" reads as the identifier "com.example.app".
const QStringList macSuffixes = {QStringLiteral(".plist"), QStringLiteral(".savedState"),
                                 QStringLiteral(".binarycookies"), QStringLiteral(".sfl2"), QStringLiteral(".sfl3")};

} // namespace

const UninstallerTable& UninstallerTable::macOS()
{
    static const UninstallerTable table = [] {
        UninstallerTable t;
        t.edition = Edition::macOS;
        t.applicationFolders = {QStringLiteral("//Applications"), QStringLiteral("/Applications")};
        // Together with a row below this gives the folder to search, for example Caches in Library
        // under the home folder.
        t.dataRoot = QStringLiteral("/Library");
        // Only direct entries of a row's folder are considered, so Preferences/ByHost needs a row
        // besides Preferences.
        t.locations = {
            {QStringLiteral("Application Support"), Kind::applicationSupport},
            {QStringLiteral("Caches"), Kind::caches},
            {QStringLiteral("Preferences"), Kind::preferences},
            {QStringLiteral("Preferences/ByHost"), Kind::preferences},
            {QStringLiteral("Saved Application State"), Kind::savedState},
            {QStringLiteral("Containers"), Kind::containers},
            {QStringLiteral("Group Containers"), Kind::groupContainers},
            {QStringLiteral("Logs"), Kind::logs},
            {QStringLiteral("HTTPStorages"), Kind::webData},
            {QStringLiteral("WebKit"), Kind::webData},
            {QStringLiteral("Cookies"), Kind::cookies},
            {QStringLiteral("LaunchAgents"), Kind::launchAgents},
            {QStringLiteral("Application Scripts"), Kind::scripts},
        };
        t.sharedNames = macSharedNames;
        t.excludedPrefixes = macExcludedPrefixes;
        t.suffixes = macSuffixes;
        return t;
    }();
    return table;
}

const UninstallerTable& UninstallerTable::freedesktop()
{
    static const UninstallerTable table = [] {
        UninstallerTable t;
        t.edition = Edition::freedesktop;
        t.applicationFolders = {QStringLiteral("/Applications"), QStringLiteral("/AppImages"),
                                QStringLiteral("/.local/bin")};
        t.dataRoot = QString();
        // The same text has to stand in one of the rows below, since that row is recognised by
        // this folder.
        t.entriesFolder = QStringLiteral(".local/share/applications");
        // Some rows lie inside others: .local/share/applications in .local/share, and
        // .config/autostart in .config. The outer row meets the inner folder as one of its
        // entries, which is why "applications" and "autostart" join the shared names below.
        t.locations = {
            {QStringLiteral(".config"), Kind::applicationSupport},
            {QStringLiteral(".local/share"), Kind::applicationSupport},
            {QStringLiteral(".local/share/applications"), Kind::applicationSupport},
            {QStringLiteral(".cache"), Kind::caches},
            {QStringLiteral(".local/state"), Kind::savedState},
            {QStringLiteral(".var/app"), Kind::containers},
            {QStringLiteral(".config/autostart"), Kind::launchAgents},
        };
        // A copy of the set; the inserts below detach it and leave the macOS names as they were.
        t.sharedNames = macSharedNames;
        // The rows' own folders and the desktop's shared data never belong to one application.
        for (const char* name : {"applications", "autostart", "systemd", "flatpak", "trash", "icons", "fonts", "mime",
                                 "keyrings", "dconf", "recently-used.xbel", "gtk-3.0", "gtk-4.0", "pulse",
                                 "fontconfig", "menus", "desktop-directories", "sounds", "themes", "user-dirs.dirs",
                                 "mimeapps.list"})
            t.sharedNames.insert(QString::fromLatin1(name));
        t.excludedPrefixes = macExcludedPrefixes;
        t.excludedPrefixes << QStringLiteral("org.freedesktop.") << QStringLiteral("org.gtk.")
                           << QStringLiteral("ca.desrt.");
        t.suffixes = macSuffixes;
        // Makes "org.example.App.desktop" read as "org.example.App".
        t.suffixes << QStringLiteral(".desktop");
        return t;
    }();
    return table;
}

const UninstallerTable& UninstallerTable::forThisSystem()
{
    return freedesktop();
}

} // namespace velmora
