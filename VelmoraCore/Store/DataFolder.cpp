#include "Store/DataFolder.h"

#include "Platform/Directories.h"
#include "Platform/PlatformError.h"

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
    if (slash <= 0)
        return QStringLiteral("/");
    return filePath.left(slash);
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
