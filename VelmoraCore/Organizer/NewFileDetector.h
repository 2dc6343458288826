#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// Decides which files of a watched folder are new: loose, visible, complete
// regular files whose name was not there at the previous look and whose
// contents have not changed for the settle time. Remembers the names seen
// per folder. A plain value; its owner (the folder watcher) calls it from
// one thread at a time.
class NewFileDetector {
public:
    // Name of each loose file to its last modification (UTC).
    using Listing = QHash<QString, QDateTime>;

    static constexpr double defaultSettleSeconds = 5.0;

    explicit NewFileDetector(double settleSeconds = defaultSettleSeconds);

    double settleSeconds() const { return m_settleSeconds; }
    void setSettleSeconds(double seconds) { m_settleSeconds = seconds; }

    // The folder's known names become `names`.
    void setBaseline(const QString& folder, const QSet<QString>& names);
    QSet<QString> known(const QString& folder) const { return m_known.value(folder); }

    // The new names of `entries` at `now`, in ascending order, reported once
    // each: the known names become the old ones still listed plus the new
    // ones. Without a listing (the folder could not be read this time)
    // nothing is new and the known names stay as they were.
    QStringList newFiles(const QString& folder, const std::optional<Listing>& entries, const QDateTime& now);

    // Whether `entries` holds a file that is neither known nor ignored, that
    // is one that has not settled yet.
    bool hasUnsettled(const QString& folder, const Listing& entries) const;

    // Hidden names and partial downloads are never reported.
    static bool isIgnored(const QString& name);

    // The loose files directly in `folder`: regular files only (no folders,
    // packages or links), hidden ones left out. Absent when the folder cannot
    // be read. Never throws.
    static std::optional<Listing> looseFiles(const QString& folder);

private:
    QHash<QString, QSet<QString>> m_known;
    double m_settleSeconds;
};

} // namespace velmora
