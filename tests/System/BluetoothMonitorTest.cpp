/*
 * Checks how Bluetooth state is built from BlueZ objects, at two levels. One test hands property
 * maps straight to fromObjects and looks at filtering, order and naming. The others go through
 * read with a D-Bus connection: one that leads nowhere, a private bus with a mocked BlueZ, and the
 * machine's own. The mock needs its steps in order: bus daemon first, then the mock service, then
 * adapter, devices and their properties.
 */
#include "System/BluetoothMonitor.h"

#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

constexpr auto python = "/usr/bin/python3";
constexpr auto mockInterface = "org.bluez.Mock";
constexpr auto dbusmockInterface = "org.freedesktop.DBus.Mock";

// A private bus with dbusmock's BlueZ template on it, both stopped at the end.
class BluezMock {
public:
    // Starts the daemon, reads its address from its output, then starts the mock on that bus. Any
    // early return leaves m_ready false, which the test has to check before using the bus.
    BluezMock()
    {
        // With --nofork the daemon stays the direct child of this QProcess, so that terminate()
        // reaches it.
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                       QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The template serves BlueZ on the system bus; this variable makes the private bus the
        // system bus for the mock process alone.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_mock.setProcessEnvironment(env);
        m_mock.start(QLatin1String(python), {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                                            QStringLiteral("bluez5")});
        QDBusConnection connection = bus();
        // A started process is not enough: Python still has to load the template and claim the
        // name org.bluez, so this polls for up to 20 seconds.
        m_ready = connection.isConnected() && test::waitFor([&] {
            return connection.interface()->isServiceRegistered(QStringLiteral("org.bluez")).value();
        }, 20000);
    }
    ~BluezMock()
    {
        // Qt keeps connections by name for the whole process. Without this, a later BluezMock
        // would get the old connection back, not one to its new address.
        QDBusConnection::disconnectFromBus(QStringLiteral("bluez-mock"));
        // The mock goes first, while the bus it talks to is still running.
        for (QProcess* process : {&m_mock, &m_daemon}) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
    bool ready() const { return m_ready; }
    // Repeated calls return the same named connection; the address matters only for the first.
    QDBusConnection bus() const { return QDBusConnection::connectToBus(m_address, QStringLiteral("bluez-mock")); }

    // Blocks until the reply is there. The test below ignores the replies, so a failed setup call
    // shows only in its final expectations.
    QDBusMessage call(const QString& path, const char* interface, const char* method, const QVariantList& arguments) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), path,
                                                              QLatin1String(interface), QLatin1String(method));
        message.setArguments(arguments);
        return bus().call(message);
    }

private:
    QProcess m_daemon;
    QProcess m_mock;
    QString m_address;
    bool m_ready = false;
};

} // namespace

TEST(BluetoothMonitor, FromObjectsSortsAndKeepsPairedOrConnected)
{
    using I = BluetoothMonitor::Interfaces;
    // Zeta is connected but not paired, and beta has an Alias but neither Name nor Address; both
    // must still be listed.
    const QList<I> objects = {
        I{{"org.bluez.Adapter1", QVariantMap{{"Powered", false}}}},
        I{{"org.bluez.Device1", QVariantMap{{"Name", "Alpha"}, {"Address", "AA"}, {"Paired", true}, {"Icon", "input-mouse"}}}},
        I{{"org.bluez.Device1", QVariantMap{{"Name", "Zeta"}, {"Address", "ZZ"}, {"Connected", true}}},
          {"org.bluez.Battery1", QVariantMap{{"Percentage", QVariant::fromValue<uchar>(85)}}}},
        I{{"org.bluez.Device1", QVariantMap{{"Alias", "beta"}, {"Paired", true}, {"Icon", "audio-headset"}}}},
        I{{"org.bluez.Device1", QVariantMap{{"Name", "Stranger"}, {"Address", "SS"}}}}, // neither paired nor connected
        I{{"org.bluez.Device1", QVariantMap{{"Name", "<b>Bold</b>"}, {"Address", "BB"}, {"Paired", true}}}},
    };
    const BluetoothState state = BluetoothMonitor::fromObjects(objects);
    EXPECT_FALSE(state.powerOn);
    QStringList order;
    for (const auto& d : state.devices)
        order.append(d.name);
    // The connected device comes first, though Zeta would be last by name. The others follow by
    // name, where "<" sorts before the letters; the markup stays in the name as plain characters.
    EXPECT_EQ(order, (QStringList{"Zeta", "<b>Bold</b>", "Alpha", "beta"}));
    EXPECT_EQ(state.devices[0].batteries, (QMap<QString, int>{{QString(), 85}}));
    EXPECT_TRUE(state.devices[0].connected);
    // The kind is derived from the Icon property, here input-mouse.
    EXPECT_EQ(state.devices[2].kind, QStringLiteral("Mouse"));
    EXPECT_EQ(state.devices[3].kind, QStringLiteral("Headset"));
    EXPECT_EQ(state.devices[3].id(), QStringLiteral("beta")); // no address: the name
}

TEST(BluetoothMonitor, NoBluezIsOffAndEmpty)
{
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    // The socket path doesn't exist, so the connection is never made; read has to answer with the
    // default state.
    EXPECT_EQ(BluetoothMonitor::read(none), BluetoothState{});
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

TEST(BluetoothMonitor, ReadsDbusmockBluez)
{
    if (!QFileInfo::exists(QLatin1String(python)))
        GTEST_SKIP() << "python3-dbusmock is missing";
    BluezMock mock;
    ASSERT_TRUE(mock.ready());
    // A private bus without BlueZ objects yet: off, nothing.
    EXPECT_EQ(BluetoothMonitor::read(mock.bus()), BluetoothState{});

    // The adapter must exist before devices can be added under its name, hci0.
    mock.call("/org/bluez", mockInterface, "AddAdapter", {"hci0", "my-computer"});
    mock.call("/org/bluez", mockInterface, "AddDevice", {"hci0", "11:22:33:44:55:66", "Headphones X"});
    mock.call("/org/bluez", mockInterface, "AddDevice", {"hci0", "AA:BB:CC:DD:EE:FF", "Phone Y"});
    mock.call("/org/bluez", mockInterface, "AddDevice", {"hci0", "00:00:00:00:00:01", "Unpaired"});
    mock.call("/org/bluez", mockInterface, "PairDevice", {"hci0", "AA:BB:CC:DD:EE:FF", 5898764u});
    mock.call("/org/bluez", mockInterface, "PairDevice", {"hci0", "11:22:33:44:55:66", 2360344u});
    mock.call("/org/bluez", mockInterface, "ConnectDevice", {"hci0", "11:22:33:44:55:66"});
    // BlueZ object paths carry the address with underscores in place of the colons.
    const QString headphones = QStringLiteral("/org/bluez/hci0/dev_11_22_33_44_55_66");
    // The battery level is a separate interface on the device object, added here by hand; its
    // percentage is a byte, as in BlueZ.
    mock.call(headphones, dbusmockInterface, "AddProperties",
              {"org.bluez.Battery1", QVariant::fromValue(QVariantMap{{"Percentage", QVariant::fromValue<uchar>(64)}})});
    mock.call(headphones, dbusmockInterface, "UpdateProperties",
              {"org.bluez.Device1", QVariant::fromValue(QVariantMap{{"Icon", "audio-headphones"}})});
    mock.call(QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF"), dbusmockInterface, "UpdateProperties",
              {"org.bluez.Device1", QVariant::fromValue(QVariantMap{{"Icon", "phone"}})});

    const BluetoothState state = BluetoothMonitor::read(mock.bus());
    EXPECT_TRUE(state.powerOn);
    // Three devices were added, but the one never paired or connected is left out. Stopping here
    // on a wrong count keeps the indexing below in range.
    ASSERT_EQ(state.devices.size(), 2);
    EXPECT_EQ(state.devices[0], (BluetoothDevice{"Headphones X", "11:22:33:44:55:66", "Headphones", true, {{"", 64}}}));
    // Paired without being connected: still listed, with connected false and no battery levels.
    EXPECT_EQ(state.devices[1], (BluetoothDevice{"Phone Y", "AA:BB:CC:DD:EE:FF", "Phone", false, {}}));
}

TEST(BluetoothMonitor, ThisMachineHasNoBluetooth)
{
    // No mock is involved, so this holds only on a machine that reports no powered adapter and no
    // paired or connected device.
    EXPECT_EQ(BluetoothMonitor::read(), BluetoothState{});
}
