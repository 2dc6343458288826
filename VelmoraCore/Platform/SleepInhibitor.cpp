#include "Platform/SleepInhibitor.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>

namespace velmora {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

// A private connection per request, so that the bus address is read when
// the inhibitor is made and no connection outlives it.
QString connectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("velmora-sleep-inhibitor-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

SleepInhibitor::SleepInhibitor(const QString& why)
{
    const QString name = connectionName();
    {
        // libdbus keeps the first bus addresses a process used; the variable
        // is read here so that it counts at every request.
        const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
        QDBusConnection bus = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                                : QDBusConnection::connectToBus(address, name);
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
            call << QString::fromLatin1(what) << QString::fromLatin1(who) << why << QString::fromLatin1(mode);
            const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                const auto lock = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
                // The reply's descriptor closes with it: keep a copy of our own.
                if (lock.isValid())
                    m_lock.reset(::fcntl(lock.fileDescriptor(), F_DUPFD_CLOEXEC, 0));
            }
            // Any error (no logind, refused, timed out) leaves nothing held.
        }
    }
    QDBusConnection::disconnectFromBus(name);
}

} // namespace velmora
