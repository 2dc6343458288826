/*
 * Puts an object on the given D-Bus connection under the notification service name when
 * constructed and takes it off again when destroyed. In between, the exported slots answer callers
 * and their arguments pile up in a list that the test reads back. The test can then send an action
 * signal for an id that was answered, from this connection or another.
 */
#include "Support/FakeNotificationServer.h"

#include <QDBusMessage>

namespace velmora::test {

namespace {

constexpr auto serviceName = "org.freedesktop.Notifications";
constexpr auto objectPath = "/org/freedesktop/Notifications";

} // namespace

FakeNotificationServer::FakeNotificationServer(QDBusConnection connection)
    : m_connection(std::move(connection))
{
    // The object is exported before the name is claimed, so whoever sees the name appear can
    // already call it. If either step fails, isRegistered() gives false.
    m_registered = m_connection.registerObject(QString::fromLatin1(objectPath), this,
                                               QDBusConnection::ExportAllSlots) &&
                   m_connection.registerService(QString::fromLatin1(serviceName));
}

FakeNotificationServer::~FakeNotificationServer()
{
    m_connection.unregisterService(QString::fromLatin1(serviceName));
    m_connection.unregisterObject(QString::fromLatin1(objectPath));
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                                    const QString& body, const QStringList& actions, const QVariantMap& hints, int)
{
    // A replacing call keeps its id and uses up no number: calls with replacesId 0, 1 and 0 are
    // answered 1, 1 and 2.
    const uint id = replacesId != 0 ? replacesId : m_nextId++;
    m_calls.append(Call{appName, replacesId, summary, body, actions, hints, id});
    return id;
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

void FakeNotificationServer::invoke(uint id, const QString& action)
{
    invokeFrom(m_connection, id, action);
}

void FakeNotificationServer::invokeFrom(QDBusConnection connection, uint id, const QString& action)
{
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath), QString::fromLatin1(serviceName),
                                                     QStringLiteral("ActionInvoked"));
    signal << id << action;
    connection.send(signal);
}

} // namespace velmora::test
