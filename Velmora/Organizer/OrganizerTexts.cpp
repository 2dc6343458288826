/*
 * Builds the Organizer page's display strings from counts, byte sizes, paths and an analysis
 * report. The functions keep no state, so a caller asks again whenever the values change. The
 * confirmations bundle title, message, button text and a destructive flag, which OrganizerView
 * hands on to its dialog.
 */
#include "Organizer/OrganizerTexts.h"

#include "Files/ScannedFile.h"
#include "Organizer/JunkItem.h"
#include "Organizer/OrganizationReport.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

namespace velmora::app::OrganizerTexts {

// The position of a caption is the index of its tab, so junk must stay last: 12 moves, 3
// candidates and no junk report give four captions, and OrganizerView hides the fifth tab.
QStringList tabCaptions(const OrganizationReport& report)
{
    QStringList captions = {L("Summary"), L("Disk map"), L("Organize (%@)", {report.moves.size()}),
                            L("Clean up (%@)", {report.candidates.size()})};
    if (report.junk)
        captions.append(L("Junk & caches (%@)", {formatFileBytes(report.junk->totalBytes())}));
    return captions;
}

QString chipText(const QString& path, const QString& home)
{
    // Only an exact match counts as home; with home /home/a, the path /home/a/Docs goes on to the
    // tilde form.
    if (path == home)
        return L("Home folder");
    return DirectoryAuthorizer::abbreviateTilde(path);
}

QString chipToolTip(bool isOn)
{
    return isOn ? L("Included — click to leave out") : L("Left out — click to include");
}

QString rulesButton(const QList<OrganizerRule>& rules)
{
    if (rules.isEmpty())
        return L("Rules…");
    // Disabled rules are not counted: three rules with one disabled give 2, and rules that are all
    // disabled give 0 rather than the bare caption.
    qsizetype enabled = 0;
    for (const OrganizerRule& rule : rules)
        enabled += rule.isEnabled ? 1 : 0;
    return L("Rules (%@)…", {enabled});
}

QString selectionSummary(qsizetype count, qint64 bytes)
{
    return L("%@ selected · %@", {count, formatFileBytes(bytes)});
}

QString groupCount(qsizetype count, qint64 bytes)
{
    // QString::number ignores the locale, so 1200 appears without a group separator.
    return QString::number(count) + QStringLiteral(" · ") + formatFileBytes(bytes);
}

// Not destructive, so the confirming button keeps its normal colour.
Confirmation moves(qsizetype count)
{
    return {Ln("Move %@ files?", count, {count}),
            L("Files will be moved into category folders as listed. Nothing is overwritten, and you can undo this "
              "afterwards."),
            Ln("Move %@ Files", count, {count}), false};
}

Confirmation trashCandidates(qsizetype count, qint64 bytes)
{
    return {Ln("Move %@ files to the Trash?", count, {count}),
            L("Each file is checked again first (unchanged since the analysis; for duplicates, the kept copy must "
              "still exist and be identical). Files go to the Trash and can be restored until you empty it."),
            L("Move to Trash (%@)", {formatFileBytes(bytes)}), true};
}

Confirmation trashFile(const ScannedFile& file)
{
    return {L("Move “%@” to the Trash?", {file.name()}),
            L("%@\n%@. You can restore it from the Trash until you empty it.",
              {DirectoryAuthorizer::abbreviateTilde(file.path()), formatFileBytes(file.sizeBytes)}),
            L("Move to Trash"), true};
}

Confirmation trashJunk(const QList<JunkItem>& items)
{
    qint64 bytes = 0;
    for (const JunkItem& item : items)
        bytes += item.sizeBytes;
    // first() is reached only with exactly one item; an empty list would take the second text with
    // 0.
    const QString title = items.size() == 1 ? L("Move “%@” to the Trash?", {items.first().title})
                                            : L("Move %@ items to the Trash?", {items.size()});
    return {title,
            L("Quit the apps these caches belong to first. Items go to the Trash and can be restored until you empty "
              "it; the space is freed when you empty the Trash."),
            L("Move to Trash (%@)", {formatFileBytes(bytes)}), true};
}

} // namespace velmora::app::OrganizerTexts
