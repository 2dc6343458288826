/*
 * Cleans a list of chosen folders one path at a time, keeping order and duplicates.
 */
#include "AppModel/SettingsAccess.h"

#include "Store/DirectoryAuthorizer.h"

namespace velmora::app {

QStringList normalizedFolders(const QStringList& chosen)
{
    QStringList result;
    for (const QString& path : chosen) {
        // Trimmed before the test, so a path of blanks counts as empty.
        const QString trimmed = path.trimmed();
        if (!trimmed.isEmpty())
            result.append(DirectoryAuthorizer::normalize(DirectoryAuthorizer::expandTilde(trimmed)));
    }
    return result;
}

} // namespace velmora::app
