#pragma once

#include <QMap>
#include <QString>

namespace velmora {

// One paired or connected Bluetooth device. Names and addresses are outside
// data: shown as plain text only.
struct BluetoothDevice {
    QString name;
    QString address; // empty when unknown
    QString kind;    // "Keyboard", "Mouse", "Headphones", … from BlueZ's icon; empty when unknown
    bool connected = false;
    QMap<QString, int> batteries; // percent per part; the one unnamed level under ""

    QString id() const { return address.isEmpty() ? name : address; }
    bool operator==(const BluetoothDevice&) const = default;
};

// Whether the machine has a Bluetooth controller, whether one is powered, and
// the devices.
struct BluetoothState {
    bool hasAdapter = false;
    bool powerOn = false;
    QList<BluetoothDevice> devices;
    bool operator==(const BluetoothState&) const = default;
};

} // namespace velmora
