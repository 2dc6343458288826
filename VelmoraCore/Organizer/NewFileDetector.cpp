/*
 * Finds files that have appeared in a folder by comparing each listing with the names already
 * known for it. looseFiles makes a listing, setBaseline stores the names to start from, and
 * newFiles reports the settled newcomers and updates the known names, while hasUnsettled only
 * reads them. Without a baseline, every settled file that is not ignored counts as new.
 */
#include "Organizer/NewFileDetector.h"

#include "Files/ScannedFile.h"
#include "Organizer/CleanupAnalyzer.h"
#include "Platform/TreeWalker.h"

#include <algorithm>

namespace velmora {

NewFileDetector::NewFileDetector(double settleSeconds)
    : m_settleSeconds(settleSeconds)
{
}

void NewFileDetector::setBaseline(const QString& folder, const QSet<QString>& names)
{
    m_known.insert(folder, names);
}

bool NewFileDetector::isIgnored(const QString& name)
{
    return name.startsWith(u'.') ||
           CleanupAnalyzer::partialDownloadExtensions().contains(pathExtension(name).toLower());
}

QStringList NewFileDetector::newFiles(const QString& folder, const std::optional<Listing>& entries,
                                      const QDateTime& now)
{
    // An absent listing leaves the known names alone; an empty one would clear them.
    if (!entries)
        return {};
    const QSet<QString> known = m_known.value(folder);
    // Rebuilt from this listing, so a name that has vanished is forgotten and is reported again if
    // it returns.
    QSet<QString> stillKnown;
    QStringList fresh;
    for (auto entry = entries->cbegin(); entry != entries->cend(); ++entry) {
        const QString& name = entry.key();
        if (known.contains(name)) {
            stillKnown.insert(name);
            continue;
        }
        if (isIgnored(name))
            continue;
        // With 2.5 seconds, a file changed 2499 ms ago waits and one at 2500 ms passes. A waiting
        // name is not stored, so the next call looks at it again. A date in the future waits as
        // well.
        if (entry.value().msecsTo(now) < qint64(m_settleSeconds * 1000))
            continue;
        fresh.append(name);
    }
    for (const QString& name : fresh)
        stillKnown.insert(name);
    m_known.insert(folder, stillKnown);
    std::sort(fresh.begin(), fresh.end());
    return fresh;
}

bool NewFileDetector::hasUnsettled(const QString& folder, const Listing& entries) const
{
    const QSet<QString> known = m_known.value(folder);
    // No age is checked: after newFiles has run on the same listing, a name neither known nor
    // ignored is one still settling.
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        if (!known.contains(entry.key()) && !isIgnored(entry.key()))
            return true;
    }
    return false;
}

std::optional<NewFileDetector::Listing> NewFileDetector::looseFiles(const QString& folder)
{
    Listing listing;
    bool readFailed = false;
    TreeWalker walker;
    walker.skipHidden(true).onError([&readFailed](std::string_view, int, WalkFailure failure) {
        // One unreadable entry is left out; a folder read that broke off
        // would look like files were deleted.
        if (failure != WalkFailure::readEntry)
            readFailed = true;
    });
    const TreeWalker::Outcome outcome = walker.walk(folder, [&listing](const TreeEntry& entry) {
        if (entry.type == EntryType::regular)
            listing.insert(entry.nameString(), toDateTime(entry.modified));
        // Keeps the walk to the folder's direct entries.
        return WalkAction::skipChildren;
    });
    if (!outcome.rootOpened || readFailed)
        return std::nullopt;
    return listing;
}

} // namespace velmora
