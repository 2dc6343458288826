#pragma once

#include "Platform/WirelessLinks.h"
#include "System/NetworkSnapshot.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

// Cumulative bytes of one interface since boot.
struct TrafficCounter {
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    bool operator==(const TrafficCounter&) const = default;
};

// The default route of the routing table.
struct DefaultRoute {
    std::optional<QString> gateway;
    std::optional<QString> interface;
    bool operator==(const DefaultRoute&) const = default;
};

// One-shot readers of the network state: getifaddrs for the addresses,
// /sys/class/net for the kinds, /proc/net for counters, routes and the
// Wi-Fi noise, resolv.conf for DNS, all under `root` except the address list
// and the Wi-Fi link over nl80211 (the calling process's network
// namespace). Stateless; safe from any thread; never throws.
namespace NetworkInfo {

inline constexpr auto resolvConf = "/etc/resolv.conf";
inline constexpr auto systemdResolvConf = "/run/systemd/resolve/resolv.conf";
inline constexpr auto systemdStub = "127.0.0.53";
// Name prefixes of tunnels.
inline constexpr const char* vpnPrefixes[] = {"utun", "ipsec", "ppp", "tun", "tap", "wg"};

NetworkSnapshot snapshot(const QString& root = QStringLiteral("/"));
QList<NetworkInterfaceInfo> interfaces(const QString& root = QStringLiteral("/"));
DefaultRoute defaultRoute(const QString& root = QStringLiteral("/"));
QStringList dnsServers(const QString& root = QStringLiteral("/"));
// The first associated Wi-Fi link over nl80211; absent without the nl80211
// family or an associated station.
std::optional<WiFiInfo> wifi(const QString& root = QStringLiteral("/"));
QMap<QString, TrafficCounter> trafficCounters(const QString& root = QStringLiteral("/"));
// The counters of the interfaces whose bytes are the machine's internet
// traffic: Wi-Fi, Ethernet and cellular, by kind (Linux names them eth0,
// wlp2s0, wwan0, …). Loopback, bridges, veth pairs and tunnels are left out:
// their bytes are local, or cross a counted interface as well. The one filter
// of every screen that shows network rates.
QMap<QString, TrafficCounter> internetTraffic(const QString& root = QStringLiteral("/"));

// The kind of an interface from its sysfs folder and name; absent for a
// virtual interface of no known kind (a bridge, veth, docker0).
std::optional<NetworkInterfaceInfo::Kind> interfaceKind(const QString& root, const QString& name);

// Pure parsers of the files above.
QMap<QString, TrafficCounter> parseNetDev(const QByteArray& text);
DefaultRoute parseRoute(const QByteArray& text);     // /proc/net/route, the lowest metric wins
DefaultRoute parseIpv6Route(const QByteArray& text); // /proc/net/ipv6_route
QStringList parseResolvConf(const QByteArray& text);
std::optional<WiFiInfo> parseWireless(const QByteArray& text); // the first associated line
// The noise per interface of /proc/net/wireless, in dBm.
QMap<QString, int> parseWirelessNoise(const QByteArray& text);

// The Wi-Fi of the first link with a signal, its noise from `noise`.
std::optional<WiFiInfo> wifiFrom(const QList<WirelessLink>& links, const QMap<QString, int>& noise);

// A channel's band ("2.4 GHz", "5 GHz", "6 GHz") and number.
struct Channel {
    QString band;
    int number = 0;
    bool operator==(const Channel&) const = default;
};
// Absent for a frequency in no band of the three.
std::optional<Channel> channelOf(int frequencyMHz);

} // namespace NetworkInfo

} // namespace velmora
