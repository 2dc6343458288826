#pragma once

#include "Design/SeverityLook.h"
#include "Network/AppTrafficMonitor.h"
#include "Network/DoctorCheck.h"
#include "Network/SpeedTest.h"
#include "System/NetworkInterfaceInfo.h"
#include "System/WiFiInfo.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velmora::app {

// The texts, symbols and colours of the network screen, built from the
// model's values. Plain functions; main thread (they localise).
namespace NetworkTexts {

// What the screen shows for a missing value.
inline constexpr auto missing = "—";
inline constexpr double minimumBarWidth = 4;
inline constexpr int shownApps = 15;
inline constexpr int shownDNSServers = 3;
inline constexpr int shownAddresses = 2;

// A rate in bytes per second, cut to whole bytes: "1.23 MB/s".
QString rate(double bytesPerSecond);

// The doctor's run button and the speed test's run button.
QString doctorButton(bool diagnosing);
QString speedButton(const SpeedTestResult& speed);
// "This test used … of data."; absent below one byte.
std::optional<QString> dataUsed(qint64 bytes);

// The symbol of a check's status and its colour; an absent colour is the
// secondary text colour (a skipped check).
struct StatusLook {
    QString symbol;
    std::optional<QColor> color;
    bool operator==(const StatusLook&) const = default;
};
StatusLook statusLook(DoctorCheck::Status status);
// The verdict line's look: the worst status as a severity.
HealthSeverity verdictSeverity(DoctorCheck::Status worst);

// One result tile of the speed test.
struct Gauge {
    QString title;
    QString value; // "—" while unmeasured
    QString unit;
    QString symbol;
    QColor color;
    bool active = false; // measured right now: the tile shows a spinner
    bool operator==(const Gauge&) const = default;
};
// Download, upload, ping and jitter, in grid order.
QList<Gauge> gauges(const SpeedTestResult& speed, const std::optional<SpeedTestPhase>& phase);

// The Wi-Fi card's values.
QString qualityText(WiFiInfo::Quality quality);
QColor qualityColor(WiFiInfo::Quality quality);
QString signal(const WiFiInfo& wifi);    // "-58 dBm · Excellent"
QString linkSpeed(const WiFiInfo& wifi); // "866 Mbit/s"
// The band, with " · channel N" when known; absent without a band.
std::optional<QString> band(const WiFiInfo& wifi);
// The first three servers joined by ", "; "—" for none.
QString dnsServers(const QStringList& servers);

// An interface row's symbol and its address line: the IPv4 addresses, then
// the IPv6 ones that are not link-local, the first two joined by " · ";
// "No address" when there is none.
QString interfaceSymbol(NetworkInterfaceInfo::Kind kind);
QString addressLine(const NetworkInterfaceInfo& interface);
// "↓ …  ↑ …" in the file style.
QString totals(std::uint64_t bytesIn, std::uint64_t bytesOut);

// The largest total of a sample, as a floating-point number.
double busiestTotal(const QList<AppTraffic>& apps);
// The width of an application's bar in a space `space` wide: its share of
// the busiest total, never below the minimum.
double barWidth(double space, const AppTraffic& app, double busiest);

} // namespace NetworkTexts

} // namespace velmora::app
