#pragma once

#include "System/SystemSnapshot.h"

#include <QList>
#include <QString>

#include <mutex>

namespace velmora {

// The health checks kept in one JSON file ("health-history.json" in the data
// folder): an array of snapshots, oldest first, at most 600, written
// atomically. Holds no copy in memory: every call reads the file afresh.
// Safe from any thread; one mutex makes each call atomic for this store.
class HealthHistoryStore {
public:
    static constexpr qsizetype maximumCount = 600;
    static constexpr auto fileName = "health-history.json";
    // Where an undecodable history is kept before an append replaces it.
    static constexpr auto damagedSuffix = ".damaged";

    explicit HealthHistoryStore(QString path);
    HealthHistoryStore(const HealthHistoryStore&) = delete;
    HealthHistoryStore& operator=(const HealthHistoryStore&) = delete;

    // The file in the data folder beside the activity database.
    static QString defaultURL();
    const QString& url() const { return m_path; }

    // The stored history; empty for a missing, unreadable or undecodable
    // file. Never throws.
    QList<SystemSnapshot> load() const;

    // Appends `snapshot` unless it is dated less than `minimumInterval`
    // seconds after the newest stored one (earlier dates included) within
    // the same boot; keeps the newest 600 and returns the history as it now
    // stands. A file that cannot be decoded is first kept beside it as
    // "health-history.json.damaged". Throws PlatformError or EncodingError;
    // the file is then unchanged: so when the file is there but cannot be
    // read (no permission, an I/O error), nothing is written over it, and
    // when the disk is full.
    QList<SystemSnapshot> append(const SystemSnapshot& snapshot, double minimumInterval);

private:
    // The stored history and whether the file held something undecodable.
    // Throws PlatformError when the file is there but cannot be read.
    QList<SystemSnapshot> read(bool* damaged) const;

    QString m_path;
    mutable std::mutex m_mutex; // guards every read and write of the file
};

} // namespace velmora
