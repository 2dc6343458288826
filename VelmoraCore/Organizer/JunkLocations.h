#pragma once

#include "Organizer/CleanupConfidence.h"
#include "Organizer/JunkKind.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// A folder whose every entry is one junk item. Without a kind, each entry is
// classified by its name as a browser, package-manager or app cache.
struct JunkContainer {
    QString relativePath; // under the home folder, starting with "/"
    std::optional<JunkKind> kind;

    bool operator==(const JunkContainer&) const = default;
};

// A folder that is one junk item as a whole. Title and detail are English
// keys, passed through L when an item is made.
struct JunkSingleLocation {
    QString relativePath; // under the home folder, starting with "/"
    JunkKind kind = JunkKind::appCache;
    QString titleKey;
    CleanupConfidence confidence = CleanupConfidence::low;
    QString detailKey;

    bool operator==(const JunkSingleLocation&) const = default;
};

// Where caches, logs, backups and developer leftovers live under a home
// folder, and how entries of the per-application cache folder are told
// apart. The junk scanner measures these places and the executor removes
// junk only inside them. Immutable tables made once on first use (safe under
// concurrent first use); copies are cheap.
struct JunkLocations {
    QList<JunkContainer> containers;
    QList<JunkSingleLocation> singles;
    // Names in the per-entry cache folder (exact, case-sensitive).
    QSet<QString> browserCacheNames;
    QSet<QString> packageManagerCacheNames;
    QSet<QString> skippedCacheNames;
    QStringList skippedCachePrefixes;
    // The Trash the report measures, under the home folder and starting with
    // "/"; empty for the user's freedesktop home Trash, which follows
    // $XDG_DATA_HOME wherever it points (Directories::homeTrash()).
    QString trashRelativePath;

    // Where the Trash of this layout lies for the home folder `home`.
    QString trashPath(const QString& home) const;

    // The layout of a Mac home folder ("~/Library/Caches", "~/.Trash", …).
    static const JunkLocations& macOS();
    // The same roles in a freedesktop home folder: "~/.cache" per entry, the
    // npm and Gradle caches, and the Trash of the freedesktop Trash
    // specification.
    static const JunkLocations& freedesktop();
    // The table of the system this program runs on.
    static const JunkLocations& forThisSystem();

    bool operator==(const JunkLocations&) const = default;
};

} // namespace velmora
