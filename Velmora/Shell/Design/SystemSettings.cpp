#include "Shell/Design/SystemSettings.h"

#include <QDesktopServices>
#include <QUrl>

namespace velmora::app {

bool openSystemSettings(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (link.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return false;
    QDesktopServices::openUrl(url);
    return true;
}

} // namespace velmora::app
