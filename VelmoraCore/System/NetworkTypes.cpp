/*
 * Holds the rules that judge network data: whether an interface is connected, how good a Wi-Fi
 * signal is and which interface is primary. The primary choice uses the connected test only when
 * the default route's interface is not found. The text and case lists name the enum values by
 * hand, so they must change together with the enums.
 */
#include "System/NetworkSnapshot.h"

namespace velmora {

namespace {
// Inclusive lower bounds in dBm, tested from the strongest down: -60 is excellent, -61 good, -68
// fair and -76 weak.
constexpr int excellentRssi = -60;
constexpr int goodRssi = -67;
constexpr int fairRssi = -75;
} // namespace

bool NetworkInterfaceInfo::isConnected() const
{
    if (!isUp)
        return false;
    if (!ipv4.isEmpty())
        return true;
    // One address outside fe80 is enough, even when link-local ones stand before it.
    for (const QString& address : ipv6)
        if (!address.startsWith(QLatin1String("fe80")))
            return true;
    return false;
}

QString toRaw(NetworkInterfaceInfo::Kind kind)
{
    switch (kind) {
    case NetworkInterfaceInfo::Kind::wifi: return QStringLiteral("wifi");
    case NetworkInterfaceInfo::Kind::ethernet: return QStringLiteral("ethernet");
    case NetworkInterfaceInfo::Kind::cellular: return QStringLiteral("cellular");
    case NetworkInterfaceInfo::Kind::vpn: return QStringLiteral("vpn");
    case NetworkInterfaceInfo::Kind::other: return QStringLiteral("other");
    }
    return {};
}

template <>
QList<NetworkInterfaceInfo::Kind> allCases<NetworkInterfaceInfo::Kind>()
{
    using K = NetworkInterfaceInfo::Kind;
    return {K::wifi, K::ethernet, K::cellular, K::vpn, K::other};
}

WiFiInfo::Quality WiFiInfo::quality() const
{
    if (rssi >= excellentRssi)
        return Quality::excellent;
    if (rssi >= goodRssi)
        return Quality::good;
    if (rssi >= fairRssi)
        return Quality::fair;
    return Quality::weak;
}

QString toRaw(WiFiInfo::Quality quality)
{
    switch (quality) {
    case WiFiInfo::Quality::excellent: return QStringLiteral("excellent");
    case WiFiInfo::Quality::good: return QStringLiteral("good");
    case WiFiInfo::Quality::fair: return QStringLiteral("fair");
    case WiFiInfo::Quality::weak: return QStringLiteral("weak");
    }
    return {};
}

template <>
QList<WiFiInfo::Quality> allCases<WiFiInfo::Quality>()
{
    using Q = WiFiInfo::Quality;
    return {Q::excellent, Q::good, Q::fair, Q::weak};
}

std::optional<NetworkInterfaceInfo> NetworkSnapshot::primary() const
{
    // The route's interface wins even if it is a VPN or not connected. A name that is not in the
    // list falls through to the search below.
    if (gatewayInterface) {
        for (const NetworkInterfaceInfo& info : interfaces)
            if (info.bsdName == *gatewayInterface)
                return info;
    }
    for (const NetworkInterfaceInfo& info : interfaces)
        if (info.isConnected() && info.kind != NetworkInterfaceInfo::Kind::vpn)
            return info;
    return std::nullopt;
}

} // namespace velmora
