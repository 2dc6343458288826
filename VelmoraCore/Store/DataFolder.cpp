/*
 * Derives the program's folder from its database path, so both always agree, and reports a folder
 * that cannot be made as a plain false.
 */
#include "Store/DataFolder.h"

#include "Platform/AtomicFile.h"
#include "Platform/Directories.h"
#include "Platform/PlatformError.h"
#include "Platform/UserDefaults.h"

namespace velmora::DataFolder {

QString defaultDatabasePath()
{
    return Directories::dataHome() + u'/' + QLatin1String(folderName) + u'/' + QLatin1String(databaseFileName);
}

QString path()
{
    return folderOf(defaultDatabasePath());
}

QString folderOf(const QString& filePath)
{
    const qsizetype slash = filePath.lastIndexOf(u'/');
    // A slash at index 0 would leave an empty text, so "/a.db" answers "/"; "/x/a.db" has its last
    // slash at 2 and answers "/x".
    if (slash <= 0)
        return QStringLiteral("/");
    return filePath.left(slash);
}

int removeAbandonedTemporaries()
{
    return AtomicFile::removeAbandonedTemporaries(path())
        + AtomicFile::removeAbandonedTemporaries(folderOf(UserDefaults::defaultPath()));
}

bool ensure(const QString& folder)
{
    try {
        Directories::makePath(folder, folderMode);
        return true;
    } catch (const PlatformError&) {
        return false;
    }
}

} // namespace velmora::DataFolder
