/*
 * Looks an icon up once per path, so later repaints of a row skip the disk and the theme.
 */
#include "Uninstaller/AppIcon.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>

namespace velmora::app::AppIcon {

QIcon icon(const QString& path, const QString& iconName)
{
    static QHash<QString, QIcon> cache;
    // The path alone is the key, so a later call with another iconName still gets the first icon.
    if (const auto found = cache.constFind(path); found != cache.constEnd())
        return *found;
    QIcon result;
    if (iconName.startsWith(u'/')) {
        if (QFileInfo(iconName).isFile())
            result = QIcon(iconName);
    } else if (!iconName.isEmpty()) {
        result = QIcon::fromTheme(iconName);
    }
    if (result.isNull())
        result = QFileIconProvider().icon(QFileInfo(path));
    cache.insert(path, result);
    return result;
}

} // namespace velmora::app::AppIcon
