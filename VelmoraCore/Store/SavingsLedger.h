#pragma once

#include "Store/SavingsEntry.h"

#include <QList>
#include <QString>

#include <mutex>

namespace velmora {

// The record of space freed, kept in "savings.json" (a compact JSON array of
// SavingsEntry objects, oldest first, at most kMaximumEntries). The
// application owns one ledger per file; its calls are safe from any thread and
// run one at a time. Two ledgers on one file do not coordinate.
class SavingsLedger {
public:
    static constexpr int kMaximumEntries = 5000;
    static constexpr auto kFileName = "savings.json";

    // "savings.json" in the application data folder. Creates nothing.
    static QString defaultPath();

    explicit SavingsLedger(QString path);
    SavingsLedger(const SavingsLedger&) = delete;
    SavingsLedger& operator=(const SavingsLedger&) = delete;

    const QString& path() const { return m_path; }

    // Every recorded entry, oldest first; empty when there is no file (none is
    // created). Throws PlatformError when the file cannot be read and
    // DecodingError when it is damaged; nothing is ever rewritten to recover.
    QList<SavingsEntry> load() const;

    // Appends `entry` and keeps the newest kMaximumEntries by position. An
    // entry of fewer than 1 byte is ignored: nothing is read or written.
    // Throws what load throws (the entry is then not recorded and the file is
    // left as it was), EncodingError for a date the file cannot hold, and
    // PlatformError when the file cannot be written.
    void record(const SavingsEntry& entry);

private:
    QList<SavingsEntry> loadLocked() const;

    const QString m_path;
    mutable std::mutex m_mutex; // held for the whole of each load and record
};

} // namespace velmora
