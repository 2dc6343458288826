/*
 * Derives the count and the identifiers of the enabled items from a finished scan, sorting the
 * identifiers before std::unique because that removes only neighbouring duplicates.
 */
#include "Cleaning/StartupReport.h"

#include <algorithm>

namespace velmora {

qsizetype StartupReport::enabledCount() const
{
    return std::count_if(items.begin(), items.end(), [](const StartupItem& item) { return item.isEnabled; });
}

QStringList StartupReport::enabledIdentifiers() const
{
    QStringList identifiers;
    for (const StartupItem& item : items) {
        if (item.isEnabled)
            identifiers.append(item.identifier);
    }
    std::sort(identifiers.begin(), identifiers.end());
    identifiers.erase(std::unique(identifiers.begin(), identifiers.end()), identifiers.end());
    return identifiers;
}

} // namespace velmora
