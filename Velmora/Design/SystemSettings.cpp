/*
 * Resolves a link in one of two ways: a settings address goes through SystemSettingsLinks, which
 * may have an action for it, and other text must parse as a URL for the desktop. The questions
 * asked before showing a button use the same tests as opening does, without opening anything.
 */
#include "Design/SystemSettings.h"

#include "Platform/SystemSettingsLinks.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace velmora::app {

namespace {

std::optional<QUrl> urlOf(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    // The scheme is required because a bare word such as "folder" is a valid relative URL, yet
    // names nothing the desktop could open.
    if (link.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

bool openSystemSettings(const QString& link)
{
    // A settings address without an action ends here with false; it is never passed on as a URL.
    if (SystemSettingsLinks::isSettingsAddress(link)) {
        const auto action = SystemSettingsLinks::actionFor(link);
        return action && SystemSettingsLinks::perform(*action);
    }
    const auto url = urlOf(link);
    if (!url)
        return false;
    QDesktopServices::openUrl(*url);
    return true;
}

QString openFailureText(const QString& link)
{
    const auto action = SystemSettingsLinks::actionFor(link);
    if (action && action->kind == SystemSettingsAction::Kind::openFolder)
        return L("No file manager is installed to open %@.", {DirectoryAuthorizer::abbreviateTilde(action->target)});
    // The target's last path part names the program: "/usr/bin/tool" gives "tool".
    if (action)
        return L("%@ could not be started.", {QFileInfo(action->target).fileName()});
    return L("%@ could not be opened.", {link});
}

bool opensSettingsProgram(const QString& link)
{
    if (!SystemSettingsLinks::isSettingsAddress(link))
        return false;
    const auto action = SystemSettingsLinks::actionFor(link);
    return action && action->kind == SystemSettingsAction::Kind::runProgram;
}

bool hasSystemSettingsPage(const QString& link)
{
    // Keep these two branches matching openSystemSettings(), or a button could show for a link it
    // refuses.
    if (SystemSettingsLinks::isSettingsAddress(link))
        return SystemSettingsLinks::actionFor(link).has_value();
    return urlOf(link).has_value();
}

} // namespace velmora::app
