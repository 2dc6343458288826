#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// Locations in the tables below are relative to the home folder and begin
// with "/", or begin with BrowserTable::configHome for the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config).

// A browser built on the Chromium engine. Every existing data folder holds
// profiles ("Default", "Profile N"); the cache folders are removed whole.
struct ChromiumBrowser {
    QString id;
    QString name;
    // What the running check matches: bundle identifiers on macOS,
    // executable names on Linux.
    QStringList bundleIDs;
    // One per install (native, Flatpak, Snap), in the order they are searched.
    QStringList dataFolders;
    QStringList cacheFolders;

    bool operator==(const ChromiumBrowser&) const = default;
};

// Firefox: every entry of a profiles folder is a profile; its history shares
// a file with the bookmarks and is never offered.
struct FirefoxBrowser {
    QStringList bundleIDs;
    QStringList profileFolders;
    QStringList cacheFolders;

    bool operator==(const FirefoxBrowser&) const = default;
};

// Which browsers the cleaner knows and where each keeps its data. Immutable
// tables made once on first use; copies are cheap.
struct BrowserTable {
    static inline const QString configHome = QStringLiteral("$XDG_CONFIG_HOME");

    // Safari (macOS only), at its fixed places under ~/Library.
    bool includesSafari = false;
    QList<ChromiumBrowser> chromium;
    FirefoxBrowser firefox;

    // The browsers of a Mac home folder, under ~/Library.
    static const BrowserTable& macOS();
    // The browsers of a Linux home folder: native, Flatpak and Snap installs
    // of one browser form one row.
    static const BrowserTable& freedesktop();
    // The table of the system this program runs on.
    static const BrowserTable& forThisSystem();

    bool operator==(const BrowserTable&) const = default;
};

} // namespace velmora
