/*
 * Maps each junk kind to its stored name and its translated heading, and lists the kinds for code
 * that goes through them. A new kind needs an entry in both switches and in the list.
 */
#include "Organizer/JunkKind.h"

#include "Store/Localization.h"

namespace velmora {

// These strings are the stored form, so changing one would leave values saved earlier without a
// match.
QString toRaw(JunkKind kind)
{
    switch (kind) {
    case JunkKind::browserCache:
        return QStringLiteral("browserCache");
    case JunkKind::appCache:
        return QStringLiteral("appCache");
    case JunkKind::packageManagerCache:
        return QStringLiteral("packageManagerCache");
    case JunkKind::developerCache:
        return QStringLiteral("developerCache");
    case JunkKind::logs:
        return QStringLiteral("logs");
    case JunkKind::iosBackup:
        return QStringLiteral("iosBackup");
    case JunkKind::xcodeArchive:
        return QStringLiteral("xcodeArchive");
    }
    // Reached only by a value outside the enumeration, which gives an empty string.
    return {};
}

template <>
QList<JunkKind> allCases<JunkKind>()
{
    // Written by hand in the declared order, which is the grouping order; a kind left out here
    // does not fail to compile.
    return {JunkKind::browserCache, JunkKind::appCache,   JunkKind::packageManagerCache, JunkKind::developerCache,
            JunkKind::logs,         JunkKind::iosBackup, JunkKind::xcodeArchive};
}

// L runs on every call, so no translated text is kept here.
QString title(JunkKind kind)
{
    switch (kind) {
    case JunkKind::browserCache:
        return L("Browser caches");
    case JunkKind::appCache:
        return L("App caches");
    case JunkKind::packageManagerCache:
        return L("Package manager caches (Homebrew, npm, pip, …)");
    case JunkKind::developerCache:
        return L("Developer caches (Xcode, simulators)");
    case JunkKind::logs:
        return L("Log files");
    case JunkKind::iosBackup:
        return L("iPhone & iPad backups");
    case JunkKind::xcodeArchive:
        return L("Xcode archives");
    }
    return {};
}

} // namespace velmora
