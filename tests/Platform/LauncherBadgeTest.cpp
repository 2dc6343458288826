/*
 * Tests the signal that sets the number on a launcher icon. A listener on a second connection to a
 * private bus records the messages, while the badge sends one with a count and one without. The
 * two are then compared in the order of sending, down to the type of the count.
 */
#include "Platform/LauncherBadge.h"

#include "Support/PrivateBus.h"
#include "Support/TestEnv.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Records the launcher API's Update signals seen on a connection.
class UpdateListener : public QObject {
    Q_OBJECT
public:
    QList<QDBusMessage> updates;

public slots:
    // Taking the whole message leaves the arguments as they arrived, so the test can check their
    // number and types itself.
    void update(const QDBusMessage& message) { updates.append(message); }
};

TEST(LauncherBadgeTest, SendsCountAndVisibility)
{
    test::PrivateBus bus{test::testRoot(), "DBUS_SESSION_BUS_ADDRESS"};
    ASSERT_TRUE(!bus.address().isEmpty());
    {
        QDBusConnection listenerConnection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("listener"));
        UpdateListener listener;
        // The empty service and path match any sender and any object, so the listener does not
        // need to know where the badge sends from.
        ASSERT_TRUE(listenerConnection.connect(QString(), QString(), QString::fromLatin1(LauncherBadge::interface),
                                               QStringLiteral("Update"), &listener,
                                               SLOT(update(QDBusMessage))));
        const LauncherBadge badge(QDBusConnection::connectToBus(bus.address(), QStringLiteral("sender")), QStringLiteral("quenfold.desktop"));
        // The match rule reaches the bus before the signals do.
        listenerConnection.interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus"));

        EXPECT_TRUE(badge.setCount(3));
        EXPECT_TRUE(badge.setCount(std::nullopt));
        QDeadlineTimer deadline(5000);
        while (listener.updates.size() < 2 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        // Stops the test if a signal is missing or there is one too many, so the loop below does
        // not index past the end of the list.
        ASSERT_EQ(listener.updates.size(), 2);
        struct Expected {
            qint64 count;
            bool visible;
        };
        // No count is sent as 0 together with visible set to false, so both properties are present
        // in meaning even when the badge is cleared.
        const Expected expected[] = {{3, true}, {0, false}};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const QList<QVariant> arguments = listener.updates[i].arguments();
            ASSERT_EQ(arguments.size(), 2);
            EXPECT_EQ(arguments[0].toString(), QStringLiteral("application://quenfold.desktop"));
            // A map inside a message arrives still packed as a QDBusArgument and has to be
            // unpacked before its values can be read.
            const QVariantMap properties = qdbus_cast<QVariantMap>(arguments[1]);
            // The type is checked apart from the value, because toLongLong would also accept a
            // 32-bit number and hide the difference.
            EXPECT_EQ(properties.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qint64>());
            EXPECT_EQ(properties.value(QStringLiteral("count")).toLongLong(), expected[i].count);
            EXPECT_EQ(properties.value(QStringLiteral("count-visible")).toBool(), expected[i].visible);
        }
    }
    // The connections are closed by name, after the block above has destroyed the listener and the
    // badge that used them.
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
    QDBusConnection::disconnectFromBus(QStringLiteral("sender"));
}

} // namespace
} // namespace velmora

#include "LauncherBadgeTest.moc"
