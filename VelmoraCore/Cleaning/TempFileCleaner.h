#pragma once

#include "Cleaning/TempFileReport.h"
#include "Files/FileScanner.h"
#include "Files/RecentChange.h"
#include "Organizer/JunkScanner.h"
#include "Organizer/OrganizerItemOutcome.h"
#include "Store/DirectoryAuthorizer.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class DiagnosticsLog;
class FileTrashing;
class PauseGate;

// Finds leftover temporary files, unfinished downloads, lock and swap files,
// Finder and Windows leftovers, old logs and rebuildable developer caches by
// their names and ages inside the authorised folders, and moves chosen ones
// to the Trash after checking each again. It never deletes anything, never
// follows a symbolic link, never looks below a protected path and offers
// only entries of the current user that are old enough for their kind.
//
// A value built for one operation from its inputs; `scan` and `moveToTrash`
// run synchronously on the calling thread, and several cleaners may run at
// once (they share only the read-only name tables).
class TempFileCleaner {
public:
    struct Options {
        // Minimum age of temporary files, unfinished downloads, lock and swap files.
        double recentAge = double(kRecentChangeSeconds);
        // Minimum age of logs.
        double logAge = 1'209'600;
        // The scan stops once this many items are offered.
        qint64 maxItems = 50'000;

        bool operator==(const Options&) const = default;
    };

    // What the name rules say of one entry.
    struct Match {
        TempFileKind kind = TempFileKind::temporaryFile;
        QString reason; // through L
        CleanupConfidence confidence = CleanupConfidence::low;

        bool operator==(const Match&) const = default;
    };

    // The verdict on one path: offered (with its item), or why not.
    class Evaluation {
    public:
        enum class Kind { offered, tooRecent, notOwned, noMatch };

        static Evaluation offered(TempFileItem item) { return {Kind::offered, std::move(item)}; }
        static Evaluation tooRecent() { return {Kind::tooRecent, std::nullopt}; }
        static Evaluation notOwned() { return {Kind::notOwned, std::nullopt}; }
        static Evaluation noMatch() { return {Kind::noMatch, std::nullopt}; }

        Kind kind() const { return m_kind; }
        // Present exactly for `offered`.
        const std::optional<TempFileItem>& item() const { return m_item; }

        bool operator==(const Evaluation&) const = default;

    private:
        Evaluation(Kind kind, std::optional<TempFileItem> item) : m_kind(kind), m_item(std::move(item)) {}

        Kind m_kind;
        std::optional<TempFileItem> m_item;
    };

    // (folder path, items offered so far); called on the scanning thread for
    // folders only, at most once per progressIntervalMs (the first always).
    using Progress = std::function<void(const QString& folder, qint64 found)>;

    static constexpr int progressIntervalMs = 200;
    static constexpr qint64 officeLockMaxBytes = 4096;

    // `home` is normalised; absent `protectedPaths` selects
    // FileScanner::defaultProtectedPaths of the normalised home. Touches no file.
    TempFileCleaner(DirectoryAuthorizer authorizer, Options options, const QString& home,
                    std::optional<QStringList> protectedPaths, std::shared_ptr<const FileTrashing> trasher,
                    DiagnosticsLog& log);

    const DirectoryAuthorizer& authorizer() const { return m_authorizer; }
    const Options& options() const { return m_options; }
    // Only its protected paths are used.
    const FileScanner& protection() const { return m_protection; }

    // Folder names (exact) that are rebuildable caches, to their labels.
    static const QMap<QString, QString>& cacheFolderNames();
    // File names (exact) that are rebuildable caches, to their labels.
    static const QMap<QString, QString>& cacheFileNames();
    // Folders the walk never enters (exact names).
    static const QSet<QString>& skippedFolderNames();

    // The name rules for an entry `name` inside the folder `parent`; only the
    // Office lock rule reads `sizeBytes`.
    static std::optional<Match> match(const QString& name, const QString& parent, bool isDirectory,
                                      qint64 sizeBytes);
    // Allocated bytes and number of regular files below a folder (hidden and
    // package contents included, links not followed); (0, 0) when it cannot
    // be read. Never cancelled.
    static JunkScanner::AllocatedSize measure(const QString& folder);

    // The verdict on the entry at `path` (its own status, links not followed)
    // at the time `now`.
    Evaluation evaluate(const QString& path, const QDateTime& now) const;

    // Walks the outermost authorised roots. Throws ToolError: noAuthorizedDirectories
    // (before reading anything) or cancelled (per entry and while paused).
    TempFileReport scan(const QDateTime& now, const PauseGate* pause = nullptr, const Progress& progress = {},
                        const std::stop_token& stop = {}) const;

    // Called with an item's path after its last look, right before it goes
    // to the Trash. For tests that change the disk at that moment.
    using BeforeChange = std::function<void(const QString& path)>;
    void setBeforeChange(BeforeChange hook) { m_beforeChange = std::move(hook); }

    // Re-checks each item just before it acts (canonical and authorised path,
    // not protected, offered again by the same rule, unchanged since the
    // scan), then moves it from its folder opened below its authorised
    // folder (FolderTrash): an item whose folder or self became a link or a
    // mount point, or that is another file now, is skipped with that reason.
    // One outcome per item, in input order, each with the item's own path;
    // never throws. A stop request makes every item not yet reached "cancelled".
    QList<OrganizerItemOutcome> moveToTrash(const QList<TempFileItem>& items, const QDateTime& now,
                                            const std::stop_token& stop = {}) const;

private:
    class Walk;

    DirectoryAuthorizer m_authorizer;
    Options m_options;
    FileScanner m_protection;
    std::shared_ptr<const FileTrashing> m_trasher;
    DiagnosticsLog* m_log;
    BeforeChange m_beforeChange;
};

// The skip reasons of the temporary-file removal (English keys of L).
namespace TempFileSkipReason {
inline constexpr auto outsideAuthorized = "outside the authorized folders";
inline constexpr auto noLongerSafe = "no longer a safe temporary item (changed, in use or gone)";
inline constexpr auto changedSinceScan = "changed since the scan";
} // namespace TempFileSkipReason

} // namespace velmora
