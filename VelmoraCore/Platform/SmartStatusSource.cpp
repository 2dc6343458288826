/*
 * Asks UDisks2 over D-Bus for the SMART health of the drive behind a block device and reduces it
 * to one of three fixed texts. status() opens its own connection, goes from the block device to
 * its drive, reads three ATA properties there and closes the connection. Whatever cannot be read
 * ends as "Not Supported", so callers get no separate error.
 */
#include "Platform/SmartStatusSource.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QRegularExpression>

namespace velmora {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kVerified = QStringLiteral("Verified");
const QString kFailing = QStringLiteral("Failing");
const QString kNotSupported = QStringLiteral("Not Supported");

// Blocks for up to timeoutMs on each call. An error reply, such as for an interface the object
// lacks, gives no value. Get wraps its result in a D-Bus variant, which is unwrapped here.
std::optional<QVariant> property(const QDBusConnection& bus, const QString& path, const QString& interface,
                                 const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, UDisksSmartStatus::timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// A private connection per call keeps callers on different threads apart.
QDBusConnection connect(const QString& address)
{
    // Qt hands back the existing connection when a name is used twice, so the atomic counter gives
    // each call a name of its own.
    static QAtomicInteger<quint64> counter;
    const QString name = QStringLiteral("velmora-udisks-%1").arg(counter.fetchAndAddRelaxed(1));
    if (address.isEmpty())
        return QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
    return QDBusConnection::connectToBus(address, name);
}

} // namespace

UDisksSmartStatus::UDisksSmartStatus(QString busAddress) : m_busAddress(std::move(busAddress)) {}

QString UDisksSmartStatus::status(const QString& blockName) const
{
    // The name becomes the last element of a D-Bus object path, where characters such as a slash
    // or a hyphen have no place: "sda1" passes, "dm-0" is answered without asking the bus.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9]+$"));
    if (!plainName.match(blockName).hasMatch())
        return kNotSupported;
    QString result = kNotSupported;
    {
        const QDBusConnection bus = connect(m_busAddress);
        if (bus.isConnected()) {
            const QString blockPath = QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + blockName;
            const auto drive =
                property(bus, blockPath, QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Drive"));
            const QString drivePath = drive ? drive->value<QDBusObjectPath>().path() : QString();
            // UDisks2 gives "/" as the drive of a block device that has none.
            if (!drivePath.isEmpty() && drivePath != u"/") {
                const QString ata = QStringLiteral("org.freedesktop.UDisks2.Drive.Ata");
                const auto supported = property(bus, drivePath, ata, QStringLiteral("SmartSupported"));
                const auto enabled = property(bus, drivePath, ata, QStringLiteral("SmartEnabled"));
                const auto failing = property(bus, drivePath, ata, QStringLiteral("SmartFailing"));
                // The failing flag counts only when SMART is both supported and switched on;
                // otherwise a false there would pass for "Verified".
                if (supported && enabled && failing && supported->toBool() && enabled->toBool())
                    result = failing->toBool() ? kFailing : kVerified;
            }
        }
        // Qt keeps a named connection until it is disconnected by name, so without this each call
        // would leave one behind.
        QDBusConnection::disconnectFromBus(bus.name());
    }
    return result;
}

} // namespace velmora
