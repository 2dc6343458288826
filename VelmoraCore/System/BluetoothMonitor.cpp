/*
 * Describes the machine's Bluetooth controllers and devices from a single D-Bus call to BlueZ,
 * backed by a look into sysfs. managedObjects fetches and decodes the objects, fromObjects turns
 * them into a sorted state without touching the bus, and read joins the two and adds the kernel's
 * answer. A failed call gives an empty list, so the result does not tell it apart from BlueZ
 * managing nothing.
 */
#include "System/BluetoothMonitor.h"

#include "Platform/KernelFile.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QRegularExpression>

#include <algorithm>

namespace velmora::BluetoothMonitor {

namespace {

constexpr auto service = "org.bluez";
constexpr auto adapterInterface = "org.bluez.Adapter1";
constexpr auto deviceInterface = "org.bluez.Device1";
constexpr auto batteryInterface = "org.bluez.Battery1";
constexpr int largestPercent = 100;

struct IconKind {
    const char* icon;
    const char* kind;
};
// kindOfIcon compares whole names, so an icon that is not listed here gives an empty kind, not the
// nearest match.
constexpr IconKind iconKinds[] = {
    {"input-keyboard", "Keyboard"}, {"input-mouse", "Mouse"},        {"input-tablet", "Tablet"},
    {"input-gaming", "Gamepad"},    {"audio-headphones", "Headphones"}, {"audio-headset", "Headset"},
    {"audio-card", "Speaker"},      {"phone", "Phone"},               {"computer", "Computer"},
};

QList<Interfaces> managedObjects(const QDBusConnection& bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service), QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    // Block waits without running an event loop, so the calling thread stands still until the
    // reply or the time-out of 10 seconds.
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    QList<Interfaces> objects;
    // The decoding below relies on exactly this nesting: object path, then interface name, then
    // property name with a variant. Anything else, an error reply included, is turned away before
    // it is decoded.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
        || reply.signature() != QLatin1String("a{oa{sa{sv}}}"))
        return objects;
    // Const selects the reading overloads of beginMapEntry, endMapEntry and endMap; the non-const
    // ones are for writing.
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginMap();
    while (!argument.atEnd()) {
        argument.beginMapEntry();
        QDBusObjectPath path;
        // The path is not kept, but it has to be taken out to reach the interfaces behind it.
        argument >> path;
        Interfaces interfaces;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            QString name;
            QVariantMap properties;
            argument >> name >> properties;
            interfaces.insert(name, properties);
            argument.endMapEntry();
        }
        // Each level is closed in reverse order of opening, which puts the reader back on the
        // outer map for the next object.
        argument.endMap();
        argument.endMapEntry();
        objects.append(interfaces);
    }
    argument.endMap();
    return objects;
}

} // namespace

QString kindOfIcon(const QString& icon)
{
    for (const IconKind& entry : iconKinds)
        if (icon == QLatin1String(entry.icon))
            return QString::fromLatin1(entry.kind);
    return {};
}

BluetoothState fromObjects(const QList<Interfaces>& objects)
{
    BluetoothState state;
    for (const Interfaces& object : objects) {
        if (const auto adapter = object.constFind(QLatin1String(adapterInterface)); adapter != object.cend()) {
            state.hasAdapter = true;
            // One powered adapter is enough, and a later one that is off does not undo it.
            state.powerOn = state.powerOn || adapter->value(QStringLiteral("Powered")).toBool();
        }
        const auto device = object.constFind(QLatin1String(deviceInterface));
        if (device == object.cend())
            continue;
        const bool connected = device->value(QStringLiteral("Connected")).toBool();
        // Leaves out devices that BlueZ knows but that are neither paired nor connected, such as
        // ones only seen in a scan. A missing property reads as false.
        if (!connected && !device->value(QStringLiteral("Paired")).toBool())
            continue;
        BluetoothDevice entry;
        entry.name = device->value(QStringLiteral("Name")).toString();
        if (entry.name.isEmpty())
            entry.name = device->value(QStringLiteral("Alias")).toString();
        entry.address = device->value(QStringLiteral("Address")).toString();
        entry.kind = kindOfIcon(device->value(QStringLiteral("Icon")).toString());
        entry.connected = connected;
        // The battery is a further interface on the device's own object. Without one, or with a
        // value outside 0 to 100, the map stays empty, so an unknown level is not mistaken for 0
        // percent.
        if (const auto battery = object.constFind(QLatin1String(batteryInterface)); battery != object.cend()) {
            bool ok = false;
            const int percent = battery->value(QStringLiteral("Percentage")).toInt(&ok);
            if (ok && percent >= 0 && percent <= largestPercent)
                entry.batteries.insert(QString(), percent);
        }
        state.devices.append(entry);
    }
    std::stable_sort(state.devices.begin(), state.devices.end(), [](const BluetoothDevice& a, const BluetoothDevice& b) {
        // If exactly one of the two is connected, it goes first; names decide only between devices
        // of equal connection state.
        if (a.connected != b.connected)
            return a.connected;
        return a.name < b.name;
    });
    return state;
}

bool kernelHasAdapter(const QString& root)
{
    // The anchors keep out names that merely start like a controller, such as hci0:11 for a
    // connection. Being static, the pattern is built only once.
    static const QRegularExpression controllerName(QStringLiteral("^hci[0-9]+$"));
    const QStringList names = KernelFile::entries(KernelFile::under(root, QStringLiteral("/sys/class/bluetooth")));
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString& name) { return controllerName.match(name).hasMatch(); });
}

BluetoothState read(const QDBusConnection& bus, const QString& root)
{
    // Without a bus connection no call is made, and the state starts out with no adapter and no
    // devices.
    BluetoothState state = bus.isConnected() ? fromObjects(managedObjects(bus)) : BluetoothState{};
    // BlueZ lists only what it manages; the kernel knows a controller even
    // when BlueZ is not running.
    state.hasAdapter = state.hasAdapter || kernelHasAdapter(root);
    return state;
}

BluetoothState read(const QString& root)
{
    return read(QDBusConnection::systemBus(), root);
}

} // namespace velmora::BluetoothMonitor
