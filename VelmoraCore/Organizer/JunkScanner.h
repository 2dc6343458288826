#pragma once

#include "Organizer/JunkLocations.h"
#include "Organizer/JunkReport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

class PauseGate;
struct EntryInfo;

// Measures caches, logs, device backups and developer leftovers at the fixed
// locations of a home folder and reports each as a JunkItem. It never
// deletes anything. An immutable value: `scan` runs synchronously on the
// caller's thread, and several scans may run at once.
class JunkScanner {
public:
    // What every caller passes as the smallest size worth reporting.
    static constexpr qint64 defaultMinimumBytes = 1'000'000;
    // Measuring checks for cancellation once per this many entries.
    static constexpr qint64 cancellationInterval = 2000;

    // Receives the path about to be measured, on the scanning thread.
    using Progress = std::function<void(const QString& path)>;

    // `home` is normalised; entries of the per-entry cache folder named
    // `ownBundleID` are never reported.
    JunkScanner(const QString& home, qint64 minimumBytes, std::optional<QString> ownBundleID,
                JunkLocations locations = JunkLocations::forThisSystem());

    const QString& home() const { return m_home; }
    qint64 minimumBytes() const { return m_minimumBytes; }
    const std::optional<QString>& ownBundleID() const { return m_ownBundleID; }
    const JunkLocations& locations() const { return m_locations; }

    // Throws only ToolError::cancelled (at the gate, per entry, or while
    // measuring); no partial report is returned then.
    JunkReport scan(const std::stop_token& stop = {}, const PauseGate* pause = nullptr,
                    const Progress& progress = {}) const;

    // The container folders, then the single locations, under home, in
    // table order: the only places junk may be removed from.
    QStringList allowedLocations() const;

    // Bytes allocated on disk by a file, or by every regular file below a
    // folder (hidden ones included; links and folders add nothing; a file
    // with several hard links in the tree counts once). Unreadable parts
    // count 0. Throws ToolError::cancelled.
    static qint64 allocatedSize(const QString& path, const std::stop_token& stop = {});
    // The same bytes with the number of regular files they come from (a
    // file itself counts 1, anything else at `path` 0).
    struct AllocatedSize {
        qint64 bytes = 0;
        qint64 files = 0;
    };
    static AllocatedSize measure(const QString& path, const std::stop_token& stop = {});
    // "com.google.Chrome" -> "google Chrome": a well-known leading domain
    // piece is dropped from reverse-domain names of three or more pieces.
    static QString prettyName(const QString& name);

    bool operator==(const JunkScanner&) const = default;

private:
    std::optional<JunkItem> classify(const QString& name, const QString& path, const JunkContainer& container,
                                     const std::stop_token& stop) const;
    // `info` is the entry at `path` as looked at once, absent when it could not be.
    std::optional<JunkItem> cacheEntry(const QString& name, const QString& path, const std::optional<EntryInfo>& info,
                                       const std::stop_token& stop) const;
    static JunkItem deviceBackup(const QString& path, const std::optional<EntryInfo>& info,
                                 const std::stop_token& stop);
    void scanContainer(const JunkContainer& container, const std::stop_token& stop, const PauseGate* pause,
                       const Progress& progress, QList<JunkItem>& items, QStringList& inaccessible) const;

    QString m_home;
    qint64 m_minimumBytes;
    std::optional<QString> m_ownBundleID;
    JunkLocations m_locations;
};

} // namespace velmora
