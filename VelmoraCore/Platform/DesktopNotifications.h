#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QDBusMessage;
class QDBusServiceWatcher;

namespace velmora {

// One notification as we post it. `key` is our own identifier: a later
// notification with the same key replaces the earlier one. `userInfo` stays
// with us and comes back with a click; it is never sent to the server.
struct DesktopNotification {
    QString key;
    QString title;
    QString body;
    bool sound = false; // the server's default sound, or none at all
    QHash<QString, QString> userInfo;
};

// User notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus). Keeps the server's id
// of each key so that a new notification replaces the one before it, and
// turns the server's ActionInvoked signal into `activated` — only when it
// comes from the bus name that owns the service and names an id this object
// received from it. Every call is asynchronous: nothing here waits on the
// bus. Lives on the thread that made it (the GUI thread in the application).
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr auto service = "org.freedesktop.Notifications";
    static constexpr auto path = "/org/freedesktop/Notifications";
    static constexpr auto interface = "org.freedesktop.Notifications";
    // The action a click on the notification's body invokes.
    static constexpr auto defaultAction = "default";
    // Milliseconds the server gets per call.
    static constexpr int callTimeoutMs = 10'000;

    // `applicationName` and `desktopEntry` name us to the server (the
    // desktop entry without ".desktop").
    DesktopNotifications(QDBusConnection bus, QString applicationName, QString desktopEntry,
                         QObject* parent = nullptr);
    ~DesktopNotifications() override;

    // Posts or replaces the notification of `notification.key`. A refusal
    // arrives as `failed`.
    void post(const DesktopNotification& notification);

    // Asks whether a server answers: `answer(true)` when one does,
    // `answer(false, reason)` otherwise; called later on this object's thread.
    void checkAvailable(std::function<void(bool available, const QString& reason)> answer);

    // The server's id currently held for `key`, 0 when none.
    uint serverId(const QString& key) const;

signals:
    // The user clicked the notification of `key`.
    void activated(const QString& key, const QHash<QString, QString>& userInfo);
    // The server refused or could not be reached for the notification of `key`.
    void failed(const QString& key, const QString& message);

private slots:
    void onActionInvoked(const QDBusMessage& message);

private:
    struct Issued {
        QString key;
        QString server; // unique bus name of the server that gave the id
    };

    void forgetServer();

    QDBusConnection m_bus;
    QString m_applicationName;
    QString m_desktopEntry;
    QDBusServiceWatcher* m_watcher;
    QHash<QString, uint> m_idByKey;
    QHash<uint, Issued> m_issued;
    QHash<QString, QHash<QString, QString>> m_userInfo;
    // Keys whose Notify call has not been answered yet, and the newest post
    // of each that waits for that answer.
    QSet<QString> m_inFlight;
    QHash<QString, DesktopNotification> m_waiting;
};

} // namespace velmora
