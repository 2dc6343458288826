#pragma once

#include "System/BluetoothDevice.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

namespace velmora {

// Bluetooth from BlueZ on the system bus: the adapters' Powered flag and
// every paired or connected device with its battery. Without BlueZ (or
// when it does not answer within the time-out) the state is (off, none),
// with an adapter when the kernel lists one under `root`/sys/class/bluetooth.
// Stateless; blocks for at most the time-out; safe from any thread with a
// connection of that thread.
namespace BluetoothMonitor {

inline constexpr int callTimeoutMs = 10'000;

BluetoothState read(const QString& root = QStringLiteral("/"));
BluetoothState read(const QDBusConnection& bus, const QString& root = QStringLiteral("/"));
// Whether the kernel lists a Bluetooth controller (hci0, …) under `root`.
bool kernelHasAdapter(const QString& root);

// One object's interfaces as GetManagedObjects gives them.
using Interfaces = QMap<QString, QVariantMap>;
// The state of BlueZ's managed objects, sorted: connected devices first,
// then by name in code-point order; equal ones keep their order.
BluetoothState fromObjects(const QList<Interfaces>& objects);
// The kind word for a BlueZ icon name ("input-mouse" → "Mouse").
QString kindOfIcon(const QString& icon);

} // namespace BluetoothMonitor

} // namespace velmora
