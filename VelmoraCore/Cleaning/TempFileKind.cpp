/*
 * Maps each kind of temporary item to its stored text, its heading and its explanation, and lists
 * the kinds in display order. The stored text is fixed, while heading and explanation go through
 * L. The switches have no default branch, and each function ends with an empty string for a value
 * that no case names.
 */
#include "Cleaning/TempFileKind.h"

#include "Store/Localization.h"

namespace velmora {

// These texts are the stored form, so changing one would stop data written earlier from matching
// its kind.
QString toRaw(TempFileKind kind)
{
    switch (kind) {
    case TempFileKind::temporaryFile:
        return QStringLiteral("temporaryFile");
    case TempFileKind::partialDownload:
        return QStringLiteral("partialDownload");
    case TempFileKind::lockAndSwap:
        return QStringLiteral("lockAndSwap");
    case TempFileKind::finderLeftover:
        return QStringLiteral("finderLeftover");
    case TempFileKind::oldLog:
        return QStringLiteral("oldLog");
    case TempFileKind::cacheFolder:
        return QStringLiteral("cacheFolder");
    }
    // Reached only by a value outside the enumerators, for example one cast from the integer 6.
    return {};
}

template <>
QList<TempFileKind> allCases<TempFileKind>()
{
    // Kept by hand next to the enum. TempFileReport::byKind walks this list, so a kind left out
    // here would vanish from the groups while totalBytes still counted its items.
    return {TempFileKind::temporaryFile,  TempFileKind::partialDownload, TempFileKind::lockAndSwap,
            TempFileKind::finderLeftover, TempFileKind::oldLog,          TempFileKind::cacheFolder};
}

QString title(TempFileKind kind)
{
    switch (kind) {
    case TempFileKind::temporaryFile:
        return L("Temporary files");
    case TempFileKind::partialDownload:
        return L("Unfinished downloads");
    case TempFileKind::lockAndSwap:
        return L("Lock & swap files");
    case TempFileKind::finderLeftover:
        return L("Finder & Windows leftovers");
    case TempFileKind::oldLog:
        return L("Leftover logs");
    case TempFileKind::cacheFolder:
        return L("Rebuildable caches");
    }
    return {};
}

// The limits named in these texts, such as a day or 14 days, are plain words and not taken from a
// constant, so they have to be kept in step with the scan by hand.
QString explanation(TempFileKind kind)
{
    switch (kind) {
    case TempFileKind::temporaryFile:
        return L("Files ending in .tmp or .temp that apps left behind. Only files untouched for over a day are "
                 "listed, so nothing in use is removed.");
    case TempFileKind::partialDownload:
        return L("Downloads that never finished (.crdownload, .part, .download). They cannot be opened; download "
                 "the file again if you need it.");
    case TempFileKind::lockAndSwap:
        return L("Leftover lock files from Word, Excel and LibreOffice (~$…, .~lock…#) and editor swap files. Only "
                 "old ones are listed, so open documents are not affected.");
    case TempFileKind::finderLeftover:
        return L(".DS_Store and Thumbs.db hold only window layout or thumbnails. Finder recreates .DS_Store when "
                 "needed.");
    case TempFileKind::oldLog:
        return L("Debug and crash logs (npm-debug.log, hs_err_pid…, rotated .log.1/.log.gz) and log files not "
                 "changed for 14 days.");
    case TempFileKind::cacheFolder:
        return L("Caches made by developer tools (__pycache__, .pytest_cache, node_modules/.cache, …). They are "
                 "recreated automatically on the next run.");
    }
    return {};
}

} // namespace velmora
