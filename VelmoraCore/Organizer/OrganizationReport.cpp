/*
 * Derives the groupings, totals and texts of an analysis report from its stored scan, moves,
 * candidates and junk, changing none of them. Moves and candidates are first grouped as positions
 * in the stored lists; the methods that return copies expand those positions, so both forms agree
 * in order and content. The plain summary is built line by line from these groupings, and the
 * assistant's text wraps that same summary with a note and examples. Nothing is cached, so each
 * call walks the lists again, and positions handed out hold only while the list they point into is
 * unchanged.
 */
#include "Organizer/OrganizationReport.h"

#include "Files/DiskSpace.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <QMap>

#include <algorithm>

namespace velmora {

namespace {

// The label is placed inside a line, after a dash or comma, hence the lower case. QString::toLower
// does not depend on the system locale.
QString lowerLabel(CleanupConfidence confidence)
{
    return label(confidence).toLower();
}

// A plain sum, 0 for an empty list; junk sizes do not go through DiskSpaceTally as the candidates'
// do.
qint64 itemBytes(const QList<JunkItem>& items)
{
    qint64 total = 0;
    for (const JunkItem& item : items)
        total += item.sizeBytes;
    return total;
}

// Called only when junk was measured, so a summary with this heading and no groups means nothing
// was found, while a summary without the heading means junk was not measured.
void appendJunkLines(const JunkReport& junk, QStringList& lines)
{
    lines.append(QString());
    lines.append(L("CACHES, LOGS AND BACKUPS"));
    const QList<JunkGroup> groups = junk.byKind();
    // The first item's rating stands for the whole group, which requires that byKind() returns no
    // empty group.
    for (const JunkGroup& group : groups) {
        lines.append(Ln("• %@: %@ item(s), %@ — %@", group.items.size(),
                        {title(group.kind), group.items.size(), formatFileBytes(itemBytes(group.items)),
                         lowerLabel(group.items.first().confidence)}));
    }
    if (groups.isEmpty())
        lines.append(L("No significant caches or backups were found."));
    for (const QString& message : junk.inaccessible)
        lines.append(QStringLiteral("⚠︎ ") + message);
    // The Trash is only mentioned: reclaimableBytes adds up the junk items and leaves these bytes
    // out.
    if (junk.trashBytes > 0)
        lines.append(L("The Trash already holds %@; empty it in Finder to free that space.",
                       {formatFileBytes(junk.trashBytes)}));
}

} // namespace

// Because packages are skipped, the counts can add up to less than the item count in the summary's
// first line, which is the size of scan.files.
QList<CategoryStat> OrganizationReport::categoryStats() const
{
    QMap<FileCategory, CategoryStat> byCategory;
    for (const ScannedFile& file : scan.files) {
        if (file.isPackage)
            continue;
        // The first file of a category creates a zeroed entry here; later ones add to it.
        CategoryStat& stat = byCategory[file.category];
        stat.category = file.category;
        stat.count += 1;
        stat.bytes += file.sizeBytes;
    }
    QList<CategoryStat> stats = byCategory.values();
    // The map yields its values in category order and the stable sort keeps that order for equal
    // totals, but the header promises callers nothing about ties.
    std::stable_sort(stats.begin(), stats.end(),
                     [](const CategoryStat& a, const CategoryStat& b) { return a.bytes > b.bytes; });
    return stats;
}

// The threshold is cumulative. With separate files of 10 MB high, 5 MB medium and 2 MB low and no
// junk, asking for high gives 10 MB, medium 15 MB and low 17 MB.
qint64 OrganizationReport::reclaimableBytes(CleanupConfidence atLeast) const
{
    DiskSpaceTally space;
    // One tally must see the candidates of all reasons together, or a file whose names fall under
    // two reasons would be counted twice.
    for (const CleanupCandidate& candidate : candidates) {
        if (candidate.confidence >= atLeast)
            space.add(candidate.space());
    }
    qint64 total = space.bytes();
    if (junk) {
        for (const JunkItem& item : junk->items) {
            if (item.confidence >= atLeast)
                total += item.sizeBytes;
        }
    }
    return total;
}

// Expands the index groups into copies, which stay usable after the report has changed or gone.
QList<FolderMoves> OrganizationReport::movesByFolder() const
{
    QList<FolderMoves> groups;
    for (const FolderMoveIndexes& folder : moveIndexesByFolder()) {
        FolderMoves group{folder.folder, {}};
        group.moves.reserve(folder.moves.size());
        for (const qsizetype index : folder.moves)
            group.moves.append(moves[index]);
        groups.append(std::move(group));
    }
    return groups;
}

QList<FolderMoveIndexes> OrganizationReport::moveIndexesByFolder() const
{
    // QMap orders its keys by code point, as the folders are to be listed.
    QMap<QString, QList<qsizetype>> byFolder;
    // Walking the moves in ascending index keeps plan order within each folder: moves into B, A, B
    // give A with index 1 and B with indexes 0 and 2.
    for (qsizetype index = 0; index < moves.size(); ++index)
        byFolder[moves[index].destinationFolder()].append(index);
    QList<FolderMoveIndexes> groups;
    groups.reserve(byFolder.size());
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it)
        groups.append(FolderMoveIndexes{it.key(), it.value()});
    return groups;
}

QList<ReasonCandidates> OrganizationReport::candidatesByReason() const
{
    QList<ReasonCandidates> groups;
    for (const ReasonCandidateIndexes& reason : candidateIndexesByReason()) {
        ReasonCandidates group{reason.reason, {}};
        group.items.reserve(reason.candidates.size());
        for (const qsizetype index : reason.candidates)
            group.items.append(candidates[index]);
        groups.append(std::move(group));
    }
    return groups;
}

QList<ReasonCandidateIndexes> OrganizationReport::candidateIndexesByReason() const
{
    // One pass, each candidate put under its reason.
    const QList<CleanupReason> reasons = allCases<CleanupReason>();
    QList<ReasonCandidateIndexes> byReason;
    byReason.reserve(reasons.size());
    // An empty group per reason, made up front, fixes the order of the result whatever order the
    // candidates come in.
    for (CleanupReason reason : reasons)
        byReason.append(ReasonCandidateIndexes{reason, {}});
    for (qsizetype index = 0; index < candidates.size(); ++index) {
        for (ReasonCandidateIndexes& group : byReason) {
            // A reason appears once in the list, so the search ends at its group. A reason missing
            // from allCases would leave its candidates out of the result without any error.
            if (group.reason == candidates[index].reason) {
                group.candidates.append(index);
                break;
            }
        }
    }
    // summaryText reads the first candidate of each group, so empty groups must not get through.
    byReason.removeIf([](const ReasonCandidateIndexes& group) { return group.candidates.isEmpty(); });
    return byReason;
}

QString OrganizationReport::summaryText() const
{
    QStringList lines;
    // This is the time of the whole analysis, not scan.duration.
    lines.append(Ln("Scanned %@ items (%@) in %@ in %@ s.", scan.files.size(),
                    {scan.files.size(), formatFileBytes(scan.totalBytes()), scan.roots.join(QStringLiteral(", ")),
                     formatDecimal(duration, 1)}));
    if (scan.reachedFileLimit)
        lines.append(L("⚠︎ The file limit was reached, so this analysis is partial."));
    if (scan.unreadableCount > 0)
        lines.append(Ln("⚠︎ %@ location(s) could not be read (permission denied); they were skipped.",
                        scan.unreadableCount, {scan.unreadableCount}));
    // The count covers all the skipped folders, the examples only the first three: five mounts
    // give "5", three names and "…", while exactly three give no "…".
    if (!scan.otherMountsSkipped.isEmpty()) {
        QStringList shown = scan.otherMountsSkipped.mid(0, maxOtherMountExamples);
        if (scan.otherMountsSkipped.size() > maxOtherMountExamples)
            shown.append(QStringLiteral("…"));
        lines.append(Ln("⚠︎ %@ folder(s) on another disk or mount were not scanned (%@). Add such a folder itself to "
                        "include it.",
                        scan.otherMountsSkipped.size(), {scan.otherMountsSkipped.size(), shown.join(QStringLiteral(", "))}));
    }
    if (!scan.projectFolders.isEmpty())
        lines.append(Ln("%@ software project folder(s) were kept intact and not reorganized.",
                        scan.projectFolders.size(), {scan.projectFolders.size()}));

    lines.append(QString());
    lines.append(L("WHAT IS THERE"));
    const QList<CategoryStat> stats = categoryStats();
    // The largest categories come first, so the cut drops the smallest ones, and no line tells of
    // them. With fewer than eight, mid returns what there is.
    for (const CategoryStat& stat : stats.mid(0, maxCategoryLines)) {
        lines.append(Ln("• %@: %@ file(s), %@", stat.count,
                        {FileCategories::label(stat.category), stat.count, formatFileBytes(stat.bytes)}));
    }

    lines.append(QString());
    lines.append(L("PLANNED ORGANIZATION"));
    if (moves.isEmpty()) {
        lines.append(L("No loose files to sort — the top level of the scanned folders is already tidy."));
    } else {
        const QList<FolderMoves> folders = movesByFolder();
        lines.append(
            Ln("%@ loose file(s) would be moved into %@ folder(s):", moves.size(), {moves.size(), folders.size()}));
        // The line above counts all folders, while this list stops at the first twelve by path: 15
        // folders are announced as 15 and 12 are listed.
        for (const FolderMoves& folder : folders.mid(0, maxFolderLines))
            lines.append(Ln("• %@ ← %@ file(s)", folder.moves.size(), {folder.folder, folder.moves.size()}));
        lines.append(L("Files already inside your own subfolders are not moved."));
    }

    lines.append(QString());
    lines.append(L("FILES YOU COULD DELETE"));
    if (candidates.isEmpty()) {
        lines.append(L("Nothing obvious to delete was found."));
    } else {
        for (const ReasonCandidateIndexes& group : candidateIndexesByReason()) {
            // Each reason has its own tally, so these lines can add up to more than the totals
            // below, where a file named under two reasons counts once.
            const qint64 bytes = DiskSpaceTally::of(group.candidates,
                                                    [this](qsizetype index) { return candidates[index].space(); });
            // The rating shown is that of the group's first candidate.
            lines.append(Ln("• %@: %@ file(s), %@ — %@", group.candidates.size(),
                            {title(group.reason), group.candidates.size(), formatFileBytes(bytes),
                             lowerLabel(candidates[group.candidates.first()].confidence)}));
        }
        // Each figure includes the one before it, so they must not be added together. Measured
        // junk is part of all three.
        lines.append(L("Space you could free: %@ safe, %@ including probably-safe, %@ including files to review.",
                       {formatFileBytes(reclaimableBytes(CleanupConfidence::high)),
                        formatFileBytes(reclaimableBytes(CleanupConfidence::medium)),
                        formatFileBytes(reclaimableBytes(CleanupConfidence::low))}));
    }

    if (junk)
        appendJunkLines(*junk, lines);

    lines.append(QString());
    lines.append(L("Nothing has been moved or deleted. Deleting only moves files to the Trash."));
    return lines.join(u'\n');
}

QString OrganizationReport::modelSummary(int examplesPerGroup) const
{
    // mid takes a length of -1 as "to the end", so a negative value would list whole groups. With
    // 0 no file is named and the "more" line gives the full group size.
    examplesPerGroup = std::max(examplesPerGroup, 0);
    QString text = QStringLiteral("NOTE: Nothing was moved or deleted. The user applies changes in the Organizer "
                                  "screen; the assistant cannot move or delete files.\n\n");
    text += summaryText();

    if (junk && !junk->items.isEmpty()) {
        text += QStringLiteral("\n\nLARGEST CACHES AND BACKUPS");
        // Takes the first five items as stored; nothing is sorted here, so the heading relies on
        // the items being held largest first.
        for (const JunkItem& item : junk->items.mid(0, maxJunkExamples)) {
            text += QStringLiteral("\n- ") + item.title + QStringLiteral(" — ") + title(item.kind)
                + QStringLiteral(", ") + lowerLabel(item.confidence) + QStringLiteral(", ")
                + formatFileBytes(item.sizeBytes);
        }
    }

    if (!candidates.isEmpty()) {
        text += QStringLiteral("\n\nFILES THE USER COULD DELETE (tell the user about these)");
        for (const ReasonCandidates& group : candidatesByReason()) {
            // Each line gives the candidate's own allocated bytes, so two names of one file both
            // show its size although the totals count it once.
            for (const CleanupCandidate& candidate : group.items.mid(0, examplesPerGroup)) {
                text += QStringLiteral("\n- ") + candidate.file.name() + QStringLiteral(" — ") + title(group.reason)
                    + QStringLiteral(", ") + lowerLabel(candidate.confidence) + QStringLiteral(", ")
                    + formatFileBytes(candidate.space().allocatedBytes) + QStringLiteral(": ") + candidate.detail;
            }
            // With 7 candidates and 3 examples the line says 4 more; when the examples cover the
            // group it is left out.
            if (group.items.size() > examplesPerGroup) {
                text += QStringLiteral("\n  …and ") + QString::number(group.items.size() - examplesPerGroup)
                    + QStringLiteral(" more ") + title(group.reason).toLower();
            }
        }
    }
    return text;
}

} // namespace velmora
