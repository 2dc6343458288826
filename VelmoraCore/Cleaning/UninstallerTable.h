#pragma once

#include "Cleaning/AppLeftover.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora {

// A folder whose direct entries may be an application's leftovers.
struct LeftoverLocation {
    QString folder; // relative to the uninstaller's data root
    AppLeftover::Kind kind = AppLeftover::Kind::applicationSupport;

    bool operator==(const LeftoverLocation&) const = default;
};

// What the uninstaller searches on one system: where applications are, what
// form they take, where their leftovers lie and which names never identify
// one. Immutable tables made once on first use; copies are cheap.
struct UninstallerTable {
    enum class Edition {
        macOS,       // ".app" bundles with Contents/Info.plist; leftovers in ~/Library
        freedesktop, // AppImages and the user's desktop entries; leftovers in the XDG folders
    };

    Edition edition = Edition::macOS;
    // Home-relative ("/Applications" under the home folder) unless marked
    // absolute by a leading "//" ("//Applications" is /Applications).
    QStringList applicationFolders;
    // The folder the leftover locations are relative to, home-relative.
    QString dataRoot;
    QList<LeftoverLocation> locations;
    // Linux: the user's desktop entries folder, home-relative; the leftover
    // row with this folder follows $XDG_DATA_HOME like the entries do.
    QString entriesFolder;
    // Lower-case names never matched by application name.
    QSet<QString> sharedNames;
    // Lower-case identifier beginnings that never form orphan groups.
    QStringList excludedPrefixes;
    // Removed from entry names, in order, before an identifier is read.
    QStringList suffixes;

    static const UninstallerTable& macOS();
    static const UninstallerTable& freedesktop();
    static const UninstallerTable& forThisSystem();

    bool operator==(const UninstallerTable&) const = default;
};

} // namespace velmora
