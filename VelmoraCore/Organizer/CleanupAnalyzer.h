#pragma once

#include "Files/ScannedFile.h"
#include "Organizer/CleanupCandidate.h"
#include "Platform/UserFolders.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

class PauseGate;

// What the analyzer looks for and its thresholds; the defaults are the
// analysis screen's. Declared outside the class so it can be a default
// argument of its members.
struct CleanupAnalyzerOptions {
    bool findDuplicates = true;
    qint64 installerAgeDays = 14;
    qint64 staleDownloadDays = 180;
    qint64 largeFileBytes = 524'288'000; // 500 MiB
    qint64 largeUnusedDays = 365;
    bool findSimilarImages = true;
    qint64 oldArchiveDays = 90;
    qint64 unwatchedVideoBytes = 209'715'200; // 200 MiB
    qint64 unwatchedVideoDays = 180;

    bool operator==(const CleanupAnalyzerOptions&) const = default;
};

// Turns the scanned files of one analysis into the ordered list of clean-up
// candidates: exact duplicates, numbered copies and similar photos first,
// then one chain of single-file rules per file, one candidate per path.
// A value: several analyses may use one analyzer at once. Every age is
// measured from `now`; "last used" comes from the injected lookup.
class CleanupAnalyzer {
public:
    // When a file was last opened; absent when unknown. Must be safe to call
    // from any thread.
    using LastUsedLookup = std::function<std::optional<QDateTime>(const QString& path)>;
    // (checked bytes, total bytes) of the duplicate pass.
    using ByteProgress = std::function<void(qint64 checked, qint64 total)>;
    // (images done, images total) of the similar-photo pass.
    using ImageProgress = std::function<void(int done, int total)>;
    // Called with a file's path after the duplicate pass printed its leading
    // page and before it hashes it, on one of the pass's hashing threads.
    // For tests that change a file at that moment.
    using BeforeHash = std::function<void(const QString& path)>;

    static constexpr int kMaxSimilarImages = 4000;
    static constexpr int kMaxImageDistance = 5;
    static constexpr qint64 kPartialHashBytes = 65536;

    using Options = CleanupAnalyzerOptions;

    // `home` and the user's folders are normalised here; absent `folders`
    // selects UserFolders::of(home) (the Downloads of the "in Downloads"
    // rules, the Desktop and Downloads a kept duplicate avoids).
    CleanupAnalyzer(const QString& home, const QDateTime& now, LastUsedLookup lastUsedDate,
                    const std::optional<UserFolders>& folders = std::nullopt);

    // The lookup used when none is injected: the desktop's recently used list.
    static LastUsedLookup defaultLastUsedDate();

    // Lower-case extensions (no dot) of unfinished downloads.
    static const QSet<QString>& partialDownloadExtensions();

    // `files` in scan order. An unfinished download or Office lock file
    // changed less than kRecentChangeSeconds (Files/RecentChange.h) before
    // `now`, or after it, may still be in use: nothing offers it. Throws
    // ToolError::cancelled when `stop` is requested inside a finder; nothing
    // found so far is returned then.
    QList<CleanupCandidate> analyze(const QList<ScannedFile>& files, const Options& options = {},
                                    std::stop_token stop = {}, const PauseGate* pause = nullptr,
                                    const ByteProgress& progress = {}, const ImageProgress& imageProgress = {}) const;

    // Files with identical contents (equal size, equal SHA-256 of the first
    // 64 KiB, equal SHA-256 of the whole file); one copy of each set stays,
    // every other copy becomes a `duplicate` candidate. Names of one file
    // (hard links, or one file reached twice) are never duplicates of each
    // other, and a file with more than one name is never offered, since
    // trashing one name frees nothing. A file that changed between the print
    // of its leading page and the end of its hash (another file at its name,
    // or another size or change time) is neither offered nor kept: what was
    // compared is not what it holds. `files` must hold no packages.
    // Throws ToolError::cancelled only.
    QList<CleanupCandidate> findDuplicates(const QList<ScannedFile>& files, std::stop_token stop = {},
                                           const PauseGate* pause = nullptr, const ByteProgress& progress = {}) const;

    // Streaming SHA-256 of a regular file, or of its first `limit` bytes, as
    // 64 lower-case hex characters. Throws ToolError::permissionDenied when
    // the path cannot be opened as a regular file, ToolError::ioError when
    // reading fails. Safe from any thread.
    static QString sha256(const QString& path, std::optional<qint64> limit = std::nullopt);

    void setBeforeHash(BeforeHash hook) { m_beforeHash = std::move(hook); }

    const QString& home() const { return m_home; }
    const UserFolders& userFolders() const { return m_userFolders; }
    const QDateTime& now() const { return m_now; }

private:
    QString m_home;
    UserFolders m_userFolders;
    QDateTime m_now;
    LastUsedLookup m_lastUsedDate;
    BeforeHash m_beforeHash;
};

} // namespace velmora
