/*
 * Keeps the stored name and title of each clean-up reason in one constant table, which the text
 * lookups index by the enum's value and allCases() walks from top to bottom. The rows must
 * therefore follow the enum's declared order, or a reason would get another's texts and position()
 * would disagree with allCases().
 */
#include "Organizer/CleanupReason.h"

#include "Store/Localization.h"

namespace velmora {

namespace {

struct ReasonInfo {
    CleanupReason reason;
    const char* raw;
    const char* title;
};

// Indexed by the enum's value; the titles carry typographic quotes and
// ellipses on purpose, they are the translation keys.
constexpr ReasonInfo kReasons[] = {
    {CleanupReason::duplicate, "duplicate", "Exact duplicates"},
    {CleanupReason::similarImage, "similarImage", "Similar photos (same picture, other size or format)"},
    {CleanupReason::numberedCopy, "numberedCopy", "Numbered copies (“(1)”, “copy”)"},
    {CleanupReason::partialDownload, "partialDownload", "Unfinished downloads"},
    {CleanupReason::officeLockFile, "officeLockFile", "Leftover Office lock files"},
    {CleanupReason::emptyFile, "emptyFile", "Empty files"},
    {CleanupReason::oldInstaller, "oldInstaller", "Old installers (.dmg, .pkg, …)"},
    {CleanupReason::extractedArchive, "extractedArchive", "Archives already extracted"},
    {CleanupReason::oldArchiveInDownloads, "oldArchiveInDownloads", "Old archives in Downloads (.zip, .rar, …)"},
    {CleanupReason::staleDownload, "staleDownload", "Downloads not used for a long time"},
    {CleanupReason::unwatchedVideo, "unwatchedVideo", "Large videos not watched recently"},
    {CleanupReason::largeUnused, "largeUnused", "Large files not used for over a year"},
};

const ReasonInfo& info(CleanupReason reason)
{
    // The reason must be a declared case: emptyFile has the value 5 and so reads the sixth row.
    return kReasons[int(reason)];
}

} // namespace

QString toRaw(CleanupReason reason)
{
    // The raw names are plain ASCII, so Latin-1 decoding keeps them exact.
    return QString::fromLatin1(info(reason).raw);
}

template <>
QList<CleanupReason> allCases<CleanupReason>()
{
    QList<CleanupReason> out;
    for (const ReasonInfo& entry : kReasons)
        out.append(entry.reason);
    return out;
}

QString title(CleanupReason reason)
{
    return L(info(reason).title);
}

int position(CleanupReason reason)
{
    // Needs no search, since value and row agree: oldInstaller is 6 here and at index 6 of
    // allCases().
    return int(reason);
}

} // namespace velmora
