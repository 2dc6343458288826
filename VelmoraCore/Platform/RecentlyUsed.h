#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// Answers "when was this file last opened" from the desktop's list of
// recently used files (the freedesktop bookmark file
// $XDG_DATA_HOME/recently-used.xbel that GTK and KDE programs write).
// An immutable index once made: safe to query from any thread.
class RecentlyUsed {
public:
    // GTK trims the list to a few thousand entries; a larger file is not read.
    static constexpr qint64 maximumBytes = 32LL * 1024 * 1024;

    // Reads `xbelPath`; a missing or unreadable file, or one that SmallFile
    // does not read (no regular file, larger than maximumBytes), gives an
    // empty index, a malformed one keeps the entries read before the fault.
    explicit RecentlyUsed(const QString& xbelPath);

    // $XDG_DATA_HOME/recently-used.xbel (~/.local/share when unset).
    static QString defaultPath();

    // The newer of the entry's "visited" and "modified" times for exactly
    // this local path; absent when the path has no entry.
    std::optional<QDateTime> lastUsed(const QString& path) const;

    int count() const { return int(m_lastUsed.size()); }

private:
    QHash<QString, QDateTime> m_lastUsed; // local path -> newest use (UTC)
};

// A last-used lookup over the default bookmark file, read once on the first
// call (not when made). The returned callable may be called from any thread.
std::function<std::optional<QDateTime>(const QString&)> recentlyUsedLookup();

} // namespace velmora
