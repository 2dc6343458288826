#pragma once

#include "System/BatteryStatus.h"
#include "System/BluetoothDevice.h"
#include "System/NetworkSnapshot.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace velmora::app {

// The texts and colours the statistics pages build from readings, apart
// from the widgets that show them.
namespace StatsTexts {

// The memory-pressure badge of a pressure level (1 normal, 2 warning, 4
// critical).
struct Badge {
    QString text;
    QColor color;
    QString symbol;
    bool operator==(const Badge&) const = default;
};
Badge pressureBadge(int level);
// The note under the swap bar: empty without a sample, a warning once swap
// in use passes a quarter of the installed memory.
QString swapExplanation(std::optional<std::uint64_t> swapUsed, std::uint64_t installed);

// How full a volume is, and its colour: coral from 85 %, amber from 60 %.
double volumeFraction(qint64 total, qint64 free);
QColor fullnessColor(double fraction);

// The network page's connection rows, label and value, in order; the Wi-Fi
// rows only with a Wi-Fi link.
QList<std::pair<QString, QString>> connectionRows(const std::optional<NetworkSnapshot>& snapshot);

// The battery page's summary: the ring's caption and colour, and the rows
// (power source, time, power, adapter when known).
QString batteryCaption(const BatteryStatus& battery);
QColor batteryLevelColor(int percent);
QList<std::pair<QString, QString>> batteryRows(const BatteryStatus& battery);
QList<std::pair<QString, QString>> batteryHealthRows(const BatteryStatus& battery);
// Minutes as "%d:%02d" (125 → "2:05").
QString hoursAndMinutes(int minutes);

// A Bluetooth device's symbol, from the words of its kind and name.
QString deviceSymbol(const BluetoothDevice& device);
// A device's battery parts, sorted by part name: the text of each ("Left
// 80%", or "80%" for an unnamed or main battery) and its level.
QList<std::pair<QString, int>> batteryParts(const BluetoothDevice& device);

// A zone identifier's city in the interface language (zoneCityName).
QString cityName(const QString& zoneId);
// "+1 h from here", "+5.5 h from here", "Same time as here": both zones'
// offsets taken at the same instant.
QString offsetText(const QTimeZone& zone, const QTimeZone& local, const QDateTime& at);
// The zone identifiers that contain `search` (spaces matching "_"),
// ignoring case; all of them for an empty search.
QStringList searchZones(const QStringList& zones, const QString& search);

} // namespace StatsTexts

} // namespace velmora::app
