/*
 * Turns the cleaner's counts, byte totals and kinds into the words and symbol names its screen
 * shows. The functions keep no state: a text or pattern goes through L or Ln at the moment of the
 * call, and a byte total is made into text by formatFileBytes before it is filled in. The two
 * symbol overloads map an enum value to an icon name, which CleanerView hands on to its cards.
 */
#include "Cleaner/CleanerTexts.h"

#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"

namespace velmora::app::CleanerTexts {

QString checkFirst()
{
    return L("check first");
}

QString checkFirstHelp()
{
    return L("Not selected automatically: it may still be useful. Look at it before removing.");
}

QString showInFileManager()
{
    return L("Show in Finder");
}

QString partlySelected()
{
    return L("partly selected");
}

QString junkGroupNote()
{
    return L("In your Library folder. Apps rebuild these when needed; quit an app before removing its cache.");
}

// The count goes in twice: on its own for Ln, and in the list as the value for the first %@. The
// second %@ takes a size that is already text.
QString groupCount(qint64 items, qint64 bytes)
{
    return Ln("%@ item(s) · %@", items, {items, formatFileBytes(bytes)});
}

QString moreRows(qint64 hidden)
{
    return L("…and %@ more (included when the whole group is selected)", {hidden});
}

QString foundSoFar(qint64 found)
{
    return L("%@ found so far", {found});
}

QString movingItems(qint64 count)
{
    return Ln("Moving %@ item(s) to the Trash…", count, {count});
}

QString selectedSummary(qint64 count, qint64 bytes)
{
    return L("%@ selected · %@", {count, formatFileBytes(bytes)});
}

// Each remark depends on its own argument alone, and a count below 1 adds nothing. For example,
// remarks(3, 0, 1, false) gives two lines, the recently changed items and then the unreadable
// locations; all zeros and false give an empty list.
QStringList remarks(qint64 skippedRecent, qint64 skippedNotOwned, qint64 unreadable, bool reachedLimit)
{
    QStringList lines;
    if (skippedRecent >= 1)
        lines.append(Ln("%@ item(s) were skipped because they changed recently and may still be in use.", skippedRecent,
                        {skippedRecent}));
    if (skippedNotOwned >= 1)
        lines.append(Ln("%@ item(s) belong to another user (or the system) and are never offered.", skippedNotOwned,
                        {skippedNotOwned}));
    if (unreadable >= 1)
        lines.append(Ln("%@ location(s) could not be read.", unreadable, {unreadable}));
    if (reachedLimit)
        lines.append(L("The list was cut off at the item limit; clean these, then scan again."));
    return lines;
}

QString symbol(TempFileKind kind)
{
    switch (kind) {
    case TempFileKind::temporaryFile:
        return QStringLiteral("doc.badge.clock");
    case TempFileKind::partialDownload:
        return QStringLiteral("arrow.down.circle.dotted");
    case TempFileKind::lockAndSwap:
        return QStringLiteral("lock.doc");
    case TempFileKind::finderLeftover:
        return QStringLiteral("macwindow");
    case TempFileKind::oldLog:
        return QStringLiteral("doc.text");
    case TempFileKind::cacheFolder:
        return QStringLiteral("shippingbox");
    }
    // Reached only by a value without a case above. As the switch has no default, compilers can
    // warn when a new kind is added but not handled here.
    return {};
}

QString symbol(JunkKind kind)
{
    switch (kind) {
    case JunkKind::browserCache:
        return QStringLiteral("globe");
    case JunkKind::appCache:
        return QStringLiteral("app.badge");
    case JunkKind::packageManagerCache:
        return QStringLiteral("shippingbox.fill");
    case JunkKind::developerCache:
        return QStringLiteral("hammer");
    case JunkKind::logs:
        return QStringLiteral("doc.text.magnifyingglass");
    case JunkKind::iosBackup:
        return QStringLiteral("iphone");
    case JunkKind::xcodeArchive:
        return QStringLiteral("archivebox");
    }
    return {};
}

} // namespace velmora::app::CleanerTexts
