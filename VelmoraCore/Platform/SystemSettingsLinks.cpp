#include "Platform/SystemSettingsLinks.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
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

// The notification pages of the desktops' settings programs, in the order
// tried; each opens with a fixed argument list.
struct SettingsProgram {
    const char* program;
    const char* page;
};
constexpr SettingsProgram notificationPages[] = {
    {"gnome-control-center", "notifications"},
    {"systemsettings", "kcm_notifications"},
};

} // namespace

bool isSettingsAddress(const QString& link)
{
    return link.startsWith(kSettingsScheme);
}

std::optional<SystemSettingsAction> actionFor(const QString& link)
{
    if (link == QLatin1String(loginItems))
        return SystemSettingsAction{SystemSettingsAction::Kind::openFolder, autostartFolder()};
    if (link == QLatin1String(notifications)) {
        for (const SettingsProgram& page : notificationPages) {
            const QString program = QStandardPaths::findExecutable(QString::fromLatin1(page.program));
            if (!program.isEmpty())
                return SystemSettingsAction{SystemSettingsAction::Kind::runProgram, program,
                                            {QString::fromLatin1(page.page)}};
        }
        return std::nullopt;
    }
    // Full Disk Access and the automation permission do not exist here.
    return std::nullopt;
}

bool perform(const SystemSettingsAction& action)
{
    switch (action.kind) {
    case SystemSettingsAction::Kind::openFolder:
        if (!QDir().mkpath(action.target))
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(action.target));
    case SystemSettingsAction::Kind::runProgram:
        return QProcess::startDetached(action.target, action.arguments);
    }
    return false;
}

} // namespace velmora::SystemSettingsLinks
