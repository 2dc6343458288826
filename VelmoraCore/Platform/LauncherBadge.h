#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace velmora {

// The count badge on the application's launcher icon, through the Unity
// launcher API that docks and panels listen to (com.canonical.Unity.
// LauncherEntry "Update" signals on the session bus). Without a listener the
// signal goes nowhere, which is harmless. A plain sender: any thread.
class LauncherBadge {
public:
    static constexpr auto interface = "com.canonical.Unity.LauncherEntry";
    static constexpr auto objectPath = "/com/canonical/unity/launcherentry/quenfold";

    // `desktopEntry` is the file name of the application's desktop entry
    // ("quenfold.desktop").
    LauncherBadge(QDBusConnection bus, QString desktopEntry);

    // Shows `count`, or hides the badge when none is given. Returns whether
    // the signal could be sent.
    bool setCount(std::optional<qint64> count) const;

    QString applicationUri() const { return QStringLiteral("application://") + m_desktopEntry; }

private:
    QDBusConnection m_bus;
    QString m_desktopEntry;
};

} // namespace velmora
