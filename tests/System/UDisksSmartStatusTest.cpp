/*
 * Checks how UDisksSmartStatus turns the ATA properties of a UDisks2 drive into a status text,
 * using fake objects on a private bus. A block device names the path of its drive, and the object
 * at that path carries the SMART flags. The reader gets the bus address and a block name, and its
 * answer is compared with the expected text. The second test takes away first the service and then
 * the bus. The bus has to be up before the fake and the reader, as both connect by its address.
 */
#include "Platform/SmartStatusSource.h"
#include "Support/PrivateBus.h"
#include "Support/TestEnv.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The Block interface of one UDisks2 block device: its drive's path.
class FakeBlock : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Block")
    Q_PROPERTY(QDBusObjectPath Drive READ drive)
public:
    explicit FakeBlock(QString drive) : m_drive(std::move(drive)) {}
    QDBusObjectPath drive() const { return QDBusObjectPath(m_drive); }

private:
    QString m_drive;
};

// The ATA interface of one UDisks2 drive.
class FakeAta : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Drive.Ata")
    Q_PROPERTY(bool SmartSupported READ supported)
    Q_PROPERTY(bool SmartEnabled READ enabled)
    Q_PROPERTY(bool SmartFailing READ failing)
public:
    FakeAta(bool supported, bool enabled, bool failing) : m_supported(supported), m_enabled(enabled), m_failing(failing) {}
    bool supported() const { return m_supported; }
    bool enabled() const { return m_enabled; }
    bool failing() const { return m_failing; }

private:
    bool m_supported;
    bool m_enabled;
    bool m_failing;
};

// A small UDisks2 on a bus the test names, served from a thread of its own
// so that the reader's blocking calls are answered.
class FakeUDisks {
public:
    explicit FakeUDisks(const QString& address)
    {
        // The thread runs before any object is moved to it, so a call can be answered as soon as
        // its object is registered.
        m_thread.start();
        QDBusConnection bus = QDBusConnection::connectToBus(address, m_name);
        const QString drives = QStringLiteral("/org/freedesktop/UDisks2/drives/");
        const QString blocks = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
        add(bus, blocks + "sda", new FakeBlock(drives + "good"));
        add(bus, drives + "good", new FakeAta(true, true, false));
        add(bus, blocks + "sdb", new FakeBlock(drives + "bad"));
        add(bus, drives + "bad", new FakeAta(true, true, true));
        add(bus, blocks + "sdc", new FakeBlock(drives + "off"));
        // SMART is supported but switched off, which is reported as "Not Supported", the same as a
        // drive without SMART.
        add(bus, drives + "off", new FakeAta(true, false, false));
        add(bus, blocks + "sdd", new FakeBlock(drives + "unsupported"));
        add(bus, drives + "unsupported", new FakeAta(false, false, false));
        add(bus, blocks + "nvme0n1", new FakeBlock(drives + "nvme")); // a drive without ATA
        // The root path names no drive, as for a loop device.
        add(bus, blocks + "loop0", new FakeBlock(QStringLiteral("/")));
        // The name is claimed last, so a reader that finds the service also finds all its objects.
        bus.registerService(QStringLiteral("org.freedesktop.UDisks2"));
    }

    ~FakeUDisks()
    {
        // The order matters: the connection goes first so that no new call comes in, then the
        // thread is stopped and joined, and only then are the objects deleted, when nothing can be
        // running in them.
        QDBusConnection::disconnectFromBus(m_name);
        m_thread.quit();
        m_thread.wait();
        qDeleteAll(m_objects);
    }

    FakeUDisks(const FakeUDisks&) = delete;
    FakeUDisks& operator=(const FakeUDisks&) = delete;

private:
    void add(QDBusConnection& bus, const QString& path, QObject* object)
    {
        // Moving works only from the thread that owns the object, and only without a parent. For
        // the same reason m_objects has to own it until the destructor.
        object->moveToThread(&m_thread);
        m_objects.append(object);
        bus.registerObject(path, object, QDBusConnection::ExportAllProperties);
    }

    // Qt hands back an existing connection when a name is reused, so each fake needs a name of its
    // own.
    QString m_name = QStringLiteral("fake-udisks-") + QUuid::createUuid().toString(QUuid::Id128);
    QThread m_thread;
    QList<QObject*> m_objects;
};

} // namespace

TEST(UDisksSmartStatus, ReadsAtaSmartFromAFakeService)
{
    test::TestFolder folder;
    test::PrivateBus bus(folder.path(), "DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    FakeUDisks udisks(bus.address());
    // By address: libdbus reads the system bus's address once per process.
    const UDisksSmartStatus smart(bus.address());
    struct Case {
        const char* block;
        const char* expected;
    } cases[] = {
        {"sda", "Verified"},          {"sdb", "Failing"},         {"sdc", "Not Supported"},
        {"sdd", "Not Supported"},     {"nvme0n1", "Not Supported"}, {"loop0", "Not Supported"},
        {"sdz", "Not Supported"},     {"../sda", "Not Supported"},  {"", "Not Supported"},
    };
    // "sdz" has no object. "../sda" and the empty name do not make valid D-Bus paths, and they
    // must end in the same answer and not in an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(smart.status(QString::fromLatin1(c.block)), QString::fromLatin1(c.expected));
    }
}

TEST(UDisksSmartStatus, NoServiceOrNoBusMeansNotSupported)
{
    test::TestFolder folder;
    {
        test::PrivateBus bus(folder.path(), "DBUS_SYSTEM_BUS_ADDRESS");
        ASSERT_FALSE(bus.address().isEmpty());
        EXPECT_EQ(UDisksSmartStatus(bus.address()).status(QStringLiteral("sda")), "Not Supported"); // no udisksd
    }
    // Nothing listens at this socket path, so here the connection itself fails, not just the
    // lookup of the service.
    const QString noBus = QStringLiteral("unix:path=") + folder.file(QStringLiteral("no-bus"));
    EXPECT_EQ(UDisksSmartStatus(noBus).status(QStringLiteral("sda")), "Not Supported");
}

#include "UDisksSmartStatusTest.moc"
