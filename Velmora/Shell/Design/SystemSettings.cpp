/*
 * Opens a link in one of two ways: an address that SystemSettingsLinks recognises is performed as
 * a platform action, and other text goes to the desktop as a URL.
 */
#include "Shell/Design/SystemSettings.h"

#include "Platform/SystemSettingsLinks.h"

#include <QDesktopServices>
#include <QUrl>

namespace velmora::app {

namespace {

std::optional<QUrl> urlOf(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    // The scheme is checked separately because a relative text such as "privacy/camera" also
    // parses as a valid URL.
    if (link.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

bool openSystemSettings(const QString& link)
{
    if (SystemSettingsLinks::isSettingsAddress(link)) {
        const auto action = SystemSettingsLinks::actionFor(link);
        return action && SystemSettingsLinks::perform(*action);
    }
    const auto url = urlOf(link);
    if (!url)
        return false;
    // The desktop's answer is dropped, so true here means handed over, not opened.
    QDesktopServices::openUrl(*url);
    return true;
}

bool hasSystemSettingsPage(const QString& link)
{
    if (SystemSettingsLinks::isSettingsAddress(link))
        return SystemSettingsLinks::actionFor(link).has_value();
    return urlOf(link).has_value();
}

} // namespace velmora::app
