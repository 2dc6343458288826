#pragma once

#include "Files/FileCategory.h"
#include "Files/PlannedMove.h"
#include "Files/ScannedFile.h"
#include "Organizer/CleanupCandidate.h"
#include "Organizer/JunkReport.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// Files of one category in a scan (packages left out).
struct CategoryStat {
    FileCategory category = FileCategory::other;
    qint64 count = 0;
    qint64 bytes = 0;

    FileCategory id() const { return category; }
    bool operator==(const CategoryStat&) const = default;
};

// The planned moves into one destination folder, in plan order.
struct FolderMoves {
    QString folder;
    QList<PlannedMove> moves;

    bool operator==(const FolderMoves&) const = default;
};

// Where the planned moves into one destination folder lie in the report's
// moves, in plan order.
struct FolderMoveIndexes {
    QString folder;
    QList<qsizetype> moves;
};

// The candidates of one reason, in analysis order.
struct ReasonCandidates {
    CleanupReason reason = CleanupReason::duplicate;
    QList<CleanupCandidate> items;

    bool operator==(const ReasonCandidates&) const = default;
};

// Where the candidates of one reason lie in the report's candidates, in
// analysis order.
struct ReasonCandidateIndexes {
    CleanupReason reason = CleanupReason::duplicate;
    QList<qsizetype> candidates;
};

// The result of one analysis: the scan, the planned moves, the clean-up
// candidates and, when it was measured, the junk report. Everything else is
// derived from these on each call. A plain value; every member may be called
// from any thread.
struct OrganizationReport {
    // Lines of the summary listed at most, per kind of line.
    static constexpr int maxCategoryLines = 8;
    static constexpr int maxFolderLines = 12;
    static constexpr int maxJunkExamples = 5;
    // Mount points named in the line about other disks; the rest is "…".
    static constexpr int maxOtherMountExamples = 3;

    ScanResult scan;
    QList<PlannedMove> moves;
    QList<CleanupCandidate> candidates;
    std::optional<JunkReport> junk;
    QDateTime createdAt;
    // Seconds the whole analysis took, pauses left out (the scan's own time
    // is scan.duration).
    double duration = 0;

    // Largest byte total first; equal totals in no particular order.
    QList<CategoryStat> categoryStats() const;
    // Candidate and junk bytes rated `atLeast` or higher: the space on disk
    // of the candidates (DiskSpaceTally: names of one file once) plus the
    // junk items' measured bytes.
    qint64 reclaimableBytes(CleanupConfidence atLeast) const;
    // Ascending by folder path.
    QList<FolderMoves> movesByFolder() const;
    // The same groups as indexes into `moves`: nothing is copied.
    QList<FolderMoveIndexes> moveIndexesByFolder() const;
    // In reason order; reasons without candidates left out.
    QList<ReasonCandidates> candidatesByReason() const;
    // The same groups as indexes into `candidates`: nothing is copied.
    QList<ReasonCandidateIndexes> candidateIndexesByReason() const;

    // The plain-text summary shown to the user, lines joined by "\n".
    QString summaryText() const;
    // The summary for a conversational assistant: a fixed note, the summary,
    // the largest junk items and up to `examplesPerGroup` (>= 0) files per
    // reason.
    QString modelSummary(int examplesPerGroup) const;
};

} // namespace velmora
