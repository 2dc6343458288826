#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// One installed application the user may uninstall: a macOS bundle, or on
// Linux an AppImage or a desktop entry of the user. Keyed by `path` (as
// found, links not resolved).
struct InstalledApp {
    QString name;
    // The bundle identifier; on Linux the desktop file id (the entry's file
    // name without ".desktop"), or an AppImage's own file name. Never empty.
    QString bundleID;
    std::optional<QString> version;
    QString path;
    bool isAppStore = false;
    // Absent: never opened as far as the system knows.
    std::optional<QDateTime> lastUsed;
    // Why it must not be uninstalled, already translated.
    std::optional<QString> protectedReason;
    // Linux: the Icon key of its desktop entry (a theme name or a path);
    // empty when it has none.
    QString iconName;

    const QString& id() const { return path; }
    bool operator==(const InstalledApp&) const = default;
};

} // namespace velmora
