#include "Platform/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

namespace velmora {

namespace {

constexpr auto soundHint = "sound-name";
constexpr auto defaultSound = "message-new-instant";
constexpr auto suppressSoundHint = "suppress-sound";
constexpr auto desktopEntryHint = "desktop-entry";
// Let the server keep the notification as long as it likes.
constexpr int serverDefaultTimeout = -1;

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QString applicationName, QString desktopEntry,
                                           QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_applicationName(std::move(applicationName))
    , m_desktopEntry(std::move(desktopEntry))
    , m_watcher(new QDBusServiceWatcher(QString::fromLatin1(service), m_bus,
                                        QDBusServiceWatcher::WatchForOwnerChange, this))
{
    // Signals from every sender: the sender is checked per signal, against
    // the server that issued the id.
    m_bus.connect(QString(), QString::fromLatin1(path), QString::fromLatin1(interface),
                  QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(QDBusMessage)));
    // A new server knows none of the old ids.
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &DesktopNotifications::forgetServer);
}

DesktopNotifications::~DesktopNotifications()
{
    m_bus.disconnect(QString(), QString::fromLatin1(path), QString::fromLatin1(interface),
                     QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(QDBusMessage)));
}

uint DesktopNotifications::serverId(const QString& key) const
{
    return m_idByKey.value(key, 0);
}

void DesktopNotifications::post(const DesktopNotification& notification)
{
    // One call per key at a time: a post made before the server answered
    // the previous one waits for its id, so that it can replace it.
    if (m_inFlight.contains(notification.key)) {
        m_waiting.insert(notification.key, notification);
        return;
    }
    m_inFlight.insert(notification.key);

    QVariantMap hints;
    if (notification.sound)
        hints.insert(QString::fromLatin1(soundHint), QString::fromLatin1(defaultSound));
    else
        hints.insert(QString::fromLatin1(suppressSoundHint), true);
    if (!m_desktopEntry.isEmpty())
        hints.insert(QString::fromLatin1(desktopEntryHint), m_desktopEntry);

    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("Notify"));
    // The default action has an empty label: servers show it as a click on
    // the notification itself, not as a button.
    call << m_applicationName << serverId(notification.key) << QString() << notification.title
         << notification.body << QStringList{QString::fromLatin1(defaultAction), QString()} << hints
         << serverDefaultTimeout;

    const QString key = notification.key;
    m_userInfo.insert(key, notification.userInfo);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        m_inFlight.remove(key);
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            emit failed(key, reply.error().message());
        } else {
            const uint id = reply.value();
            if (const uint old = m_idByKey.value(key, 0); old != 0 && old != id)
                m_issued.remove(old);
            m_idByKey.insert(key, id);
            m_issued.insert(id, Issued{key, reply.reply().service()});
        }
        if (m_waiting.contains(key))
            post(m_waiting.take(key));
    });
}

void DesktopNotifications::checkAvailable(std::function<void(bool, const QString&)> answer)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                       QString::fromLatin1(interface), QStringLiteral("GetServerInformation"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QString, QString, QString, QString> reply = *finished;
                if (reply.isError())
                    answer(false, reply.error().message());
                else
                    answer(true, QString());
            });
}

void DesktopNotifications::onActionInvoked(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 2)
        return;
    const uint id = arguments.at(0).toUInt();
    const auto issued = m_issued.constFind(id);
    // Anyone on the bus may send this signal; only the server that gave us
    // the id speaks for it.
    if (issued == m_issued.cend() || issued->server != message.service())
        return;
    if (arguments.at(1).toString() != QLatin1String(defaultAction))
        return;
    const QString key = issued->key;
    emit activated(key, m_userInfo.value(key));
}

void DesktopNotifications::forgetServer()
{
    m_idByKey.clear();
    m_issued.clear();
}

} // namespace velmora
