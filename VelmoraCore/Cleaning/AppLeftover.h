#pragma once

#include "Store/EnumText.h"

#include <QList>
#include <QString>

namespace velmora {

// One file or folder an application keeps in the user's data folders (the
// Library on macOS). Keyed by `path`.
struct AppLeftover {
    // The kinds in the order the uninstaller groups them.
    enum class Kind {
        applicationSupport,
        caches,
        preferences,
        savedState,
        containers,
        groupContainers,
        logs,
        webData,
        cookies,
        launchAgents,
        scripts,
    };

    QString path;
    Kind kind = Kind::applicationSupport;
    qint64 sizeBytes = 0;
    // Found only by the application's name, not its identifier.
    bool matchedByName = false;
    // The identifier it belongs to.
    QString owner;

    const QString& id() const { return path; }
    bool operator==(const AppLeftover&) const = default;
};

// The case names ("applicationSupport", …).
QString toRaw(AppLeftover::Kind kind);
template <>
QList<AppLeftover::Kind> allCases<AppLeftover::Kind>();
// The group heading ("App data", …), through L.
QString title(AppLeftover::Kind kind);

// The leftovers of one application that is no longer installed, largest
// first; every item's owner is `bundleID`.
struct OrphanGroup {
    QString bundleID;
    QList<AppLeftover> items;

    qint64 totalBytes() const;
    const QString& id() const { return bundleID; }
    bool operator==(const OrphanGroup&) const = default;
};

} // namespace velmora
