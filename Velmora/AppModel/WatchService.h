#pragma once

#include "Platform/AutostartEntry.h"
#include "Platform/LauncherBadge.h"

#include <QDBusConnection>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora {
class DesktopNotifications;
class FolderWatcher;
} // namespace velmora

namespace velmora::app {

class AppServices;

// Folder watching and the application's user notifications: watches the
// user's authorised Desktop and Downloads for new loose files, keeps them per
// folder, shows their number on the launcher badge and posts a notification
// per report; posts the alert notifications of the rest of the application
// (postAlert); turns clicks into navigation; and switches "Open at login"
// (an XDG autostart entry). Created once by AppModel::watch(); holds the
// application's services without owning them. Main thread only: the watcher's
// reports arrive through queued calls, and the watcher is stopped and
// released here, never from its own thread.
class WatchService : public QObject {
    Q_OBJECT
public:
    using LoginItemStatus = AutostartEntry::Status;

    static constexpr double debounceSeconds = 8.0;
    static constexpr double settleSeconds = 5.0;
    static constexpr auto newFilesPrefix = "new-files-";
    static constexpr auto alertPrefix = "alert-";
    static constexpr auto folderKey = "folder";
    static constexpr auto sectionKey = "section";
    static constexpr auto desktopEntry = "quenfold";

    // `bus` carries the notifications and the badge; `autostart` is the
    // open-at-login entry.
    WatchService(AppServices& app, const QDBusConnection& bus, AutostartEntry autostart, QObject* parent = nullptr);
    ~WatchService() override;

    const QMap<QString, QStringList>& newFiles() const { return m_newFiles; }
    const QStringList& watchedFolders() const { return m_watchedFolders; }
    std::optional<bool> notificationsAllowed() const { return m_notificationsAllowed; }
    LoginItemStatus loginItemStatus() const { return m_loginItemStatus; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    qint64 totalNewFiles() const;
    bool isWatching() const { return m_watcher != nullptr; }

    // The user's Desktop and Downloads (as xdg-user-dirs names them), each
    // kept while authorised.
    QStringList candidateFolders() const;

    // (Re)starts or stops watching to match the settings.
    void apply();
    // The watch switch: stores the choice, asks about notifications when
    // turned on, then applies it.
    void setEnabled(bool enabled);
    // Forgets the new files of `folder`, or of every folder.
    void clear(const std::optional<QString>& folder);
    void requestNotificationPermission();
    void refreshNotificationStatus();
    void postAlert(const QString& id, const QString& title, const QString& body, const QString& section);
    void setOpenAtLogin(bool on);

    // What a click on the notification of `key` does (also the click path
    // of the notification server).
    void handleClick(const QHash<QString, QString>& userInfo);

    // Shortens the watcher's times (tests).
    void setWatchTiming(double debounce, double settle, double latency);
    // The executable the autostart entry starts (the running one by default).
    void setExecutable(const QString& path) { m_executable = path; }

    // Title and body of a new-files notification.
    static QString notificationTitle(const QString& folder, qint64 count);
    static QString notificationBody(qint64 count, const std::optional<QString>& example);
    // The banner's text: "1 new file in Desktop · 2 new files in Downloads".
    QString bannerSummary() const;

signals:
    void changed();
    // A notification was clicked: the main window should come to the front.
    void raiseRequested();

private:
    void receive(const QString& folder, const QStringList& names);
    void updateBadge();
    void setLastError(std::optional<QString> error);

    AppServices& m_app;
    DesktopNotifications* m_notifications;
    LauncherBadge m_badge;
    AutostartEntry m_autostart;
    QString m_executable;
    QMap<QString, QStringList> m_newFiles;
    QStringList m_watchedFolders;
    std::optional<bool> m_notificationsAllowed;
    LoginItemStatus m_loginItemStatus;
    std::optional<QString> m_lastError;
    std::unique_ptr<FolderWatcher> m_watcher;
    double m_debounce = debounceSeconds;
    double m_settle = settleSeconds;
    double m_latency;
};

} // namespace velmora::app
