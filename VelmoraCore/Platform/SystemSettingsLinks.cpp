#include "Platform/SystemSettingsLinks.h"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace velmora::SystemSettingsLinks {

namespace {

const QString kSettingsScheme = QStringLiteral("x-apple.systempreferences:");

// The folder of the user's autostart entries, which is where the desktop
// keeps its login items.
QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

} // namespace

bool isSettingsAddress(const QString& link)
{
    return link.startsWith(kSettingsScheme);
}

std::optional<SystemSettingsAction> actionFor(const QString& link)
{
    if (link == QLatin1String(loginItems))
        return SystemSettingsAction{SystemSettingsAction::Kind::openFolder, autostartFolder()};
    // Full Disk Access and the automation permission do not exist here, and
    // notification settings have no page every desktop shares.
    return std::nullopt;
}

bool perform(const SystemSettingsAction& action)
{
    switch (action.kind) {
    case SystemSettingsAction::Kind::openFolder:
        if (!QDir().mkpath(action.target))
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(action.target));
    }
    return false;
}

} // namespace velmora::SystemSettingsLinks
