#include "Store/DataFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace velmora::DataFolder {

QString defaultDatabasePath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + u'/' + QLatin1String(folderName) + u'/' + QLatin1String(databaseFileName);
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
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = folderOf(folder);
    if (parent != folder && !QFileInfo(parent).isDir() && !ensure(parent))
        return false;
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return QFileInfo(folder).isDir();
}

} // namespace velmora::DataFolder
