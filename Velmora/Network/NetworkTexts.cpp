/*
 * Turns the network screen's raw values into the strings, symbols and colours its views show. The
 * functions keep no state, so a view can call them again on each model change and compare or
 * replace the result. Byte counts go through formatFileBytes() and translated words through L(),
 * while numbers are brought into range before they are cast to integers. A missing value becomes
 * either the dash or an absent optional, and the latter lets the caller hide or replace the whole
 * text.
 */
#include "Network/NetworkTexts.h"

#include "Design/Brand.h"
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::app::NetworkTexts {

namespace {

// The formatter counts in signed bytes; larger counts are shown as its largest.
qint64 clamped(std::uint64_t bytes)
{
    // Without the cap, a count of 2^63 or more would turn negative in the cast.
    return qint64(std::min<std::uint64_t>(bytes, std::uint64_t(std::numeric_limits<qint64>::max())));
}

QString measure(const std::optional<double>& value, int decimals)
{
    return value ? formatDecimal(*value, decimals) : QString::fromUtf8(missing);
}

} // namespace

QString rate(double bytesPerSecond)
{
    // NaN and infinities count as 0, as do negative rates; 1234567.9 becomes 1234567.
    const double whole = std::isfinite(bytesPerSecond) ? std::max(0.0, std::trunc(bytesPerSecond)) : 0.0;
    // The largest qint64 rounds up to 2^63 as a double, a value that no longer fits. The
    // comparison is therefore >= and such rates take the limit directly, because casting them
    // would be undefined.
    const qint64 bytes = whole >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                               : qint64(whole);
    return L("%@/s", {formatFileBytes(bytes)});
}

QString doctorButton(bool diagnosing)
{
    return diagnosing ? L("Checking…") : L("Diagnose My Internet");
}

QString speedButton(const SpeedTestResult& speed)
{
    // The download figure alone decides: once a result has one, the button offers a repeat.
    return speed.downloadMbps ? L("Test Again") : L("Start Test");
}

std::optional<QString> dataUsed(qint64 bytes)
{
    if (bytes < 1)
        return std::nullopt;
    return L("This test used %@ of data.", {formatFileBytes(bytes)});
}

StatusLook statusLook(DoctorCheck::Status status)
{
    // A skipped check needs its own case, since verdictSeverity() counts it as good and it would
    // otherwise look like a passed one.
    switch (status) {
    case DoctorCheck::Status::pass:
    case DoctorCheck::Status::warning:
    case DoctorCheck::Status::fail: {
        const SeverityLook look = SeverityLook::of(verdictSeverity(status));
        return {look.symbol, look.color};
    }
    case DoctorCheck::Status::skipped: return {QStringLiteral("minus.circle"), std::nullopt};
    }
    return {};
}

HealthSeverity verdictSeverity(DoctorCheck::Status worst)
{
    // Skipped ranks with pass, so a check that did not run cannot worsen the verdict.
    switch (worst) {
    case DoctorCheck::Status::fail: return HealthSeverity::critical;
    case DoctorCheck::Status::warning: return HealthSeverity::warning;
    case DoctorCheck::Status::pass:
    case DoctorCheck::Status::skipped: return HealthSeverity::good;
    }
    return HealthSeverity::good;
}

QList<Gauge> gauges(const SpeedTestResult& speed, const std::optional<SpeedTestPhase>& phase)
{
    using Kind = SpeedTestPhase::Kind;
    // Without a phase no tile is active. The latency phase activates two tiles, ping and jitter.
    const auto during = [&](Kind kind) { return phase && phase->kind() == kind; };
    const QString mbps = QStringLiteral("Mbit/s");
    const QString ms = QStringLiteral("ms");
    // SpeedTestTab pairs these entries with its tiles by position and takes the number of tiles
    // from this list, so the list must have the same length and order for all inputs.
    return {
        {L("Download"), measure(speed.downloadMbps, 0), mbps, QStringLiteral("arrow.down.circle.fill"),
         SystemColor::blue(), during(Kind::download)},
        {L("Upload"), measure(speed.uploadMbps, 0), mbps, QStringLiteral("arrow.up.circle.fill"), SystemColor::purple(),
         during(Kind::upload)},
        {L("Ping (latency)"), measure(speed.latencyMs, 0), ms, QStringLiteral("timer"), SystemColor::teal(),
         during(Kind::latency)},
        {L("Jitter"), measure(speed.jitterMs, 1), ms, QStringLiteral("waveform"), SystemColor::orange(),
         during(Kind::latency)},
    };
}

QString qualityText(WiFiInfo::Quality quality)
{
    switch (quality) {
    case WiFiInfo::Quality::excellent: return L("Excellent");
    case WiFiInfo::Quality::good: return L("Good");
    case WiFiInfo::Quality::fair: return L("Fair");
    case WiFiInfo::Quality::weak: return L("Weak");
    }
    return {};
}

QColor qualityColor(WiFiInfo::Quality quality)
{
    switch (quality) {
    case WiFiInfo::Quality::excellent:
    case WiFiInfo::Quality::good: return SystemColor::green();
    case WiFiInfo::Quality::fair: return SystemColor::orange();
    case WiFiInfo::Quality::weak: return SystemColor::red();
    }
    return {};
}

QString signal(const WiFiInfo& wifi)
{
    return QString::number(wifi.rssi) + QStringLiteral(" dBm · ") + qualityText(wifi.quality());
}

QString linkSpeed(const WiFiInfo& wifi)
{
    // The rate is cut, not rounded: 866.7 shows as 866. A rate that is not finite shows as 0, as
    // it could not be cast.
    const double rate = std::isfinite(wifi.transmitRate) ? std::trunc(wifi.transmitRate) : 0.0;
    return QString::number(qint64(rate)) + QStringLiteral(" Mbit/s");
}

std::optional<QString> band(const WiFiInfo& wifi)
{
    if (!wifi.band)
        return std::nullopt;
    if (!wifi.channel)
        return *wifi.band;
    return *wifi.band + QStringLiteral(" · ") + L("channel %@", {QString::number(*wifi.channel)});
}

QString dnsServers(const QStringList& servers)
{
    return servers.isEmpty() ? QString::fromUtf8(missing) : servers.mid(0, shownDNSServers).join(QStringLiteral(", "));
}

QString interfaceSymbol(NetworkInterfaceInfo::Kind kind)
{
    using Kind = NetworkInterfaceInfo::Kind;
    switch (kind) {
    case Kind::wifi: return QStringLiteral("wifi");
    case Kind::ethernet: return QStringLiteral("cable.connector");
    case Kind::cellular: return QStringLiteral("antenna.radiowaves.left.and.right");
    case Kind::vpn: return QStringLiteral("lock.shield");
    case Kind::other: return QStringLiteral("network");
    }
    return {};
}

QString addressLine(const NetworkInterfaceInfo& interface)
{
    // IPv4 comes first, so the limit of two drops IPv6 first: one IPv4 and two usable IPv6
    // addresses show the IPv4 and the first IPv6.
    QStringList addresses = interface.ipv4;
    for (const QString& address : interface.ipv6) {
        if (!address.startsWith(QLatin1String("fe80")))
            addresses.append(address);
    }
    if (addresses.isEmpty())
        return L("No address");
    return addresses.mid(0, shownAddresses).join(QStringLiteral(" · "));
}

QString totals(std::uint64_t bytesIn, std::uint64_t bytesOut)
{
    return L("↓ %@  ↑ %@", {formatFileBytes(clamped(bytesIn)), formatFileBytes(clamped(bytesOut))});
}

double busiestTotal(const QList<AppTraffic>& apps)
{
    // Each sum is made in floating point, where large counts cannot wrap around. An empty list
    // gives 0, which barWidth() accepts.
    double busiest = 0;
    for (const AppTraffic& app : apps)
        busiest = std::max(busiest, double(app.bytesIn) + double(app.bytesOut));
    return busiest;
}

double barWidth(double space, const AppTraffic& app, double busiest)
{
    // With 200 of space and a busiest total of 100, an app with 25 gets 50, and one with 1 gets 2,
    // raised to the minimum of 4. The busiest total must come from the same sample, or a bar could
    // outgrow its space. A total of 0 skips the division.
    const double share = busiest > 0 ? space * (double(app.bytesIn) + double(app.bytesOut)) / busiest : 0;
    return std::max(minimumBarWidth, share);
}

} // namespace velmora::app::NetworkTexts
