/*
 * Turns kernel text files, sysfs entries and the getifaddrs list into one network snapshot.
 * Functions that take a root path fetch the data, and the parse functions work on plain bytes and
 * touch no file. The parsers skip a line they cannot use instead of failing, and an unreadable
 * file leaves its part empty. One classification of interfaces serves both the interface list and
 * the internet traffic filter, so a change to it moves both. The parts of a snapshot are read one
 * after another and can disagree if the network changes in between.
 */
#include "System/NetworkInfo.h"

#include "Platform/KernelFile.h"
#include "Platform/SmallFile.h"
#include "Store/Localization.h"

#include <QFileInfo>
#include <QHostAddress>

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

namespace velmora::NetworkInfo {

namespace {

using Kind = NetworkInterfaceInfo::Kind;

constexpr unsigned routeUp = 0x1;        // RTF_UP
constexpr int arphrdPpp = 512;           // ARPHRD_PPP
constexpr int arphrdNone = 65534;        // ARPHRD_NONE: tun and WireGuard
// 1 MiB, the limit passed with the reads under /proc/net.
constexpr qint64 netFileLimit = 1 << 20;

// The value of the DEVTYPE line in an interface's uevent file. Empty when the file cannot be read
// or has no such line, which is normal for a plain wired card. "DEVTYPE=wlan" gives "wlan", since
// mid(8) skips the eight characters up to and including the equals sign.
QString devtype(const QString& folder)
{
    const auto uevent = KernelFile::read(folder + QLatin1String("/uevent"), 4096);
    if (!uevent)
        return {};
    for (const QByteArray& line : uevent->split('\n'))
        if (line.startsWith("DEVTYPE="))
            return QString::fromUtf8(line.mid(8)).trimmed();
    return {};
}

QString ipv4FromHex(const QByteArray& hex)
{
    bool ok = false;
    const quint32 value = hex.toUInt(&ok, 16);
    // The length is checked as well because toUInt accepts shorter numbers: "C0" would otherwise
    // read as 192.0.0.0.
    if (!ok || hex.size() != 8)
        return {};
    // The kernel prints the address as a host-order (little-endian) number.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value & 0xff)
        .arg((value >> 8) & 0xff)
        .arg((value >> 16) & 0xff)
        .arg((value >> 24) & 0xff);
}

// Unlike the IPv4 form, the 32 digits are already in network order, so the bytes are copied
// without swapping.
std::optional<QString> ipv6FromHex(const QByteArray& hex)
{
    if (hex.size() != 32)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hex digits, so 32 characters do not promise 16 bytes,
    // and the loop below indexes all 16.
    if (bytes.size() != 16)
        return std::nullopt;
    Q_IPV6ADDR address;
    for (int i = 0; i < 16; ++i)
        address[i] = quint8(bytes[i]);
    return QHostAddress(address).toString();
}

// An interface without a kind, or of kind other, shows its kernel name. A VPN keeps that name
// inside its label so that two tunnels can be told apart.
QString displayName(const QString& name, std::optional<Kind> kind)
{
    if (!kind)
        return name;
    switch (*kind) {
    case Kind::vpn: return L("VPN (%@)", {name});
    case Kind::wifi: return L("Wi-Fi");
    case Kind::ethernet: return L("Ethernet");
    case Kind::cellular: return L("Cellular");
    case Kind::other: return name;
    }
    return name;
}

// What getifaddrs tells about one interface, gathered over its several entries, since each address
// has an entry of its own.
struct Accumulator {
    bool up = false;
    QStringList ipv4;
    QStringList ipv6;
};

} // namespace

// The tests run from the most specific to the most general and the first match wins. Their order
// matters, because Wi-Fi cards and modems have a device entry too and would pass the Ethernet test
// at the end.
std::optional<Kind> interfaceKind(const QString& root, const QString& name)
{
    // A match on the start of the name, so "wg0" and "wg-home" are both tunnels. It needs no sysfs
    // folder.
    for (const char* prefix : vpnPrefixes)
        if (name.startsWith(QLatin1String(prefix)))
            return Kind::vpn;
    const QString folder = KernelFile::under(root, "/sys/class/net/") + name;
    const QString type = devtype(folder);
    // Any one of the three signs is enough, so a driver that sets no DEVTYPE is still found by its
    // folders.
    if (type == QLatin1String("wlan") || QFileInfo::exists(folder + QLatin1String("/wireless"))
        || QFileInfo::exists(folder + QLatin1String("/phy80211")))
        return Kind::wifi;
    if (type == QLatin1String("wwan"))
        return Kind::cellular;
    // Catches tunnels whose names were chosen freely. An unreadable type becomes 0, which equals
    // neither constant.
    const qint64 arp = KernelFile::readInteger(folder + QLatin1String("/type")).value_or(0);
    if (type == QLatin1String("wireguard") || type == QLatin1String("ppp") || arp == arphrdPpp || arp == arphrdNone)
        return Kind::vpn;
    // The device entry links to the hardware behind an interface. Bridges and veth pairs have none
    // and fall through to no kind.
    if (QFileInfo::exists(folder + QLatin1String("/device")))
        return Kind::ethernet;
    return std::nullopt;
}

// Byte counters by interface name. A line whose byte counts do not parse is left out rather than
// stored as zero, and a repeated name keeps its last line.
QMap<QString, TrafficCounter> parseNetDev(const QByteArray& text)
{
    QMap<QString, TrafficCounter> counters;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The heading lines have no colon and drop out here.
        if (colon < 0)
            continue;
        const QString name = QString::fromUtf8(line.left(colon).trimmed());
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        // receive: bytes packets errs drop fifo frame compressed multicast; transmit: bytes …
        if (name.isEmpty() || fields.size() < 9)
            continue;
        bool okIn = false, okOut = false;
        // Eight receive columns come first, so field 8 is the first transmit column and nine
        // fields are the least needed. "eth0: 1000 10 0 0 0 0 0 0 500 5" gives 1000 in and 500
        // out.
        const TrafficCounter counter{fields[0].toULongLong(&okIn), fields[8].toULongLong(&okOut)};
        if (okIn && okOut)
            counters.insert(name, counter);
    }
    return counters;
}

DefaultRoute parseRoute(const QByteArray& text)
{
    DefaultRoute route;
    std::optional<qint64> bestMetric;
    for (const QByteArray& line : text.split('\n')) {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask …
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8 || fields[1] != "00000000" || fields[7] != "00000000")
            continue;
        bool okFlags = false, okMetric = false;
        const unsigned flags = fields[3].toUInt(&okFlags, 16);
        const qint64 metric = fields[6].toLongLong(&okMetric);
        // On equal metrics the earlier line stays: metrics 600, 100, 100 select the second line.
        if (!okFlags || !okMetric || !(flags & routeUp) || (bestMetric && metric >= *bestMetric))
            continue;
        bestMetric = metric;
        route.interface = QString::fromUtf8(fields[0]);
        const QString gateway = ipv4FromHex(fields[2]);
        // A zero gateway means the route goes straight out of the interface, so the interface is
        // set and the gateway stays absent.
        route.gateway = gateway.isEmpty() || gateway == QLatin1String("0.0.0.0") ? std::nullopt
                                                                                 : std::optional<QString>(gateway);
    }
    return route;
}

// Same choice as parseRoute, but the columns differ: the interface comes last, and the metric is
// hexadecimal where the IPv4 table prints it in decimal.
DefaultRoute parseIpv6Route(const QByteArray& text)
{
    static const QByteArray zero(32, '0');
    DefaultRoute route;
    std::optional<quint32> bestMetric;
    for (const QByteArray& line : text.split('\n')) {
        // dest prefix source prefix nexthop metric refcnt use flags iface
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The kernel can list a default entry on lo that leads nowhere, so that interface is
        // passed over.
        if (fields.size() < 10 || fields[0] != zero || fields[1] != "00" || fields[9] == "lo")
            continue;
        bool okFlags = false, okMetric = false;
        const unsigned flags = fields[8].toUInt(&okFlags, 16);
        // Read in base 16: "00000400" is 1024.
        const quint32 metric = fields[5].toUInt(&okMetric, 16);
        if (!okFlags || !okMetric || !(flags & routeUp) || (bestMetric && metric >= *bestMetric))
            continue;
        bestMetric = metric;
        route.interface = QString::fromUtf8(fields[9]);
        route.gateway = fields[4] == zero ? std::nullopt : ipv6FromHex(fields[4]);
    }
    return route;
}

// Servers in file order, duplicates kept. The first word must be exactly "nameserver", so
// commented lines drop out, and words after the address are ignored.
QStringList parseResolvConf(const QByteArray& text)
{
    QStringList servers;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "nameserver")
            servers.append(QString::fromUtf8(fields[1]));
    }
    return servers;
}

namespace {

// One associated line of /proc/net/wireless.
struct WirelessLine {
    QString interface;
    int level = 0;
    // 0 when the noise column does not parse. The level of a stored line is below 0.
    int noise = 0;
};

// Shared by both wireless parsers, so they agree on which lines count as associated.
QList<WirelessLine> wirelessLines(const QByteArray& text)
{
    QList<WirelessLine> lines;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        // face: status link level noise …; cfg80211 prints dBm levels with a trailing "."
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        if (fields.size() < 4)
            continue;
        // toInt refuses "-56.", so trailing dots are cut first. The field is taken by value, which
        // leaves the list unchanged.
        const auto number = [](QByteArray field, bool* ok) {
            while (field.endsWith('.'))
                field.chop(1);
            return field.toInt(ok);
        };
        bool okLevel = false, okNoise = false;
        const int level = number(fields[2], &okLevel);
        const int noise = number(fields[3], &okNoise);
        if (!okLevel || level >= 0)
            continue; // not associated, or a driver that gives no dBm
        // "wlp2s0: 0000 54. -56. -256" is stored as level -56 and noise -256. Unreadable noise
        // does not drop the line.
        lines.append({QString::fromUtf8(line.left(colon).trimmed()), level, okNoise ? noise : 0});
    }
    return lines;
}

} // namespace

// Fills only signal and noise; the other fields keep the defaults of WiFiInfo.
std::optional<WiFiInfo> parseWireless(const QByteArray& text)
{
    const QList<WirelessLine> lines = wirelessLines(text);
    if (lines.isEmpty())
        return std::nullopt;
    WiFiInfo info;
    info.rssi = lines.first().level;
    info.noise = lines.first().noise;
    return info;
}

QMap<QString, int> parseWirelessNoise(const QByteArray& text)
{
    QMap<QString, int> noise;
    for (const WirelessLine& line : wirelessLines(text))
        noise.insert(line.interface, line.noise);
    return noise;
}

std::optional<Channel> channelOf(int frequencyMHz)
{
    // Channel numbers of IEEE 802.11: 5 MHz apart from each band's base.
    const int f = frequencyMHz;
    // Channel 14 lies off the 5 MHz grid: 2484 - 2407 is 77, no multiple of 5.
    if (f == 2484)
        return Channel{QStringLiteral("2.4 GHz"), 14};
    // 2437 gives (2437 - 2407) / 5, channel 6.
    if (f >= 2412 && f <= 2472 && (f - 2407) % 5 == 0)
        return Channel{QStringLiteral("2.4 GHz"), (f - 2407) / 5};
    // A special case because the 6 GHz rule below would turn 5935 into -3.
    if (f == 5935)
        return Channel{QStringLiteral("6 GHz"), 2};
    // 5955 gives channel 1 and 7115 gives 233.
    if (f >= 5955 && f <= 7115 && (f - 5950) % 5 == 0)
        return Channel{QStringLiteral("6 GHz"), (f - 5950) / 5};
    // 5180 gives channel 36. The bands do not overlap, so the order of these tests does not
    // matter.
    if (f >= 5160 && f <= 5885 && (f - 5000) % 5 == 0)
        return Channel{QStringLiteral("5 GHz"), (f - 5000) / 5};
    return std::nullopt;
}

std::optional<WiFiInfo> wifiFrom(const QList<WirelessLink>& links, const QMap<QString, int>& noise)
{
    for (const WirelessLink& link : links) {
        // A signal of 0 dBm is the mark of no association.
        if (!link.signalDbm || *link.signalDbm == 0)
            continue;
        WiFiInfo info;
        info.rssi = *link.signalDbm;
        // Joined by interface name; a link missing from the map gets noise 0.
        info.noise = noise.value(link.interface, 0);
        info.transmitRate = link.transmitRateMbps.value_or(0);
        // With no frequency, or one in no known band, band and channel keep their defaults and the
        // link is still reported.
        if (const auto channel = link.frequencyMHz ? channelOf(*link.frequencyMHz) : std::nullopt) {
            info.band = channel->band;
            info.channel = channel->number;
        }
        info.ssid = link.ssid;
        return info;
    }
    return std::nullopt;
}

QMap<QString, TrafficCounter> trafficCounters(const QString& root)
{
    const auto text = KernelFile::read(KernelFile::under(root, "/proc/net/dev"), netFileLimit);
    return text ? parseNetDev(*text) : QMap<QString, TrafficCounter>{};
}

QMap<QString, TrafficCounter> internetTraffic(const QString& root)
{
    QMap<QString, TrafficCounter> counted;
    const QMap<QString, TrafficCounter> all = trafficCounters(root);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const std::optional<Kind> kind = interfaceKind(root, it.key());
        // An absent kind equals none of the three, so unclassified virtual interfaces are dropped
        // here.
        if (kind == Kind::wifi || kind == Kind::ethernet || kind == Kind::cellular)
            counted.insert(it.key(), it.value());
    }
    return counted;
}

DefaultRoute defaultRoute(const QString& root)
{
    if (const auto text = KernelFile::read(KernelFile::under(root, "/proc/net/route"), netFileLimit)) {
        const DefaultRoute route = parseRoute(*text);
        // Tests the interface, not the gateway, because a direct route has no gateway. The IPv6
        // table is consulted only when IPv4 has no default route.
        if (route.interface)
            return route;
    }
    if (const auto text = KernelFile::read(KernelFile::under(root, "/proc/net/ipv6_route"), netFileLimit))
        return parseIpv6Route(*text);
    return {};
}

QStringList dnsServers(const QString& root)
{
    const auto text = SmallFile::read(KernelFile::under(root, resolvConf));
    QStringList servers = text ? parseResolvConf(*text) : QStringList{};
    // systemd-resolved's stub hides the real servers; its own file lists them.
    if (servers == QStringList{QLatin1String(systemdStub)}) {
        if (const auto upstream = SmallFile::read(KernelFile::under(root, systemdResolvConf)))
            return parseResolvConf(*upstream);
    }
    return servers;
}

std::optional<WiFiInfo> wifi(const QString& root)
{
    const QList<WirelessLink> links = WirelessLinks::current();
    if (links.isEmpty())
        return std::nullopt;
    const auto text = KernelFile::read(KernelFile::under(root, "/proc/net/wireless"), netFileLimit);
    // An unreadable wireless file costs only the noise values, not the link.
    return wifiFrom(links, text ? parseWirelessNoise(*text) : QMap<QString, int>{});
}

QList<NetworkInterfaceInfo> interfaces(const QString& root)
{
    // Keeps the order in which getifaddrs first names each interface, since a QHash has no stable
    // order.
    QList<QString> order;
    QHash<QString, Accumulator> found;
    // getifaddrs allocates this list and it is freed after the loop, so names and addresses are
    // copied into QStrings before that.
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    for (const struct ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const QString name = QString::fromUtf8(entry->ifa_name);
        // Must come before found[name] below, which inserts the key and would make this test
        // always fail.
        if (!found.contains(name))
            order.append(name);
        Accumulator& acc = found[name];
        if ((entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING))
            acc.up = true;
        // Placed after the name and flags are recorded, so an interface without an IP address
        // still enters the list.
        if (!entry->ifa_addr)
            continue;
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6)
            continue;
        char host[NI_MAXHOST] = {};
        const socklen_t length = family == AF_INET ? sizeof(struct sockaddr_in) : sizeof(struct sockaddr_in6);
        // NI_NUMERICHOST yields the address as digits and avoids a name lookup.
        if (::getnameinfo(entry->ifa_addr, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        QString text = QString::fromLatin1(host);
        // "fe80::1%wlp2s0" becomes "fe80::1".
        if (const qsizetype percent = text.indexOf(u'%'); percent >= 0)
            text.truncate(percent);
        (family == AF_INET ? acc.ipv4 : acc.ipv6).append(text);
    }
    ::freeifaddrs(list);

    const QMap<QString, TrafficCounter> counters = trafficCounters(root);
    QList<NetworkInterfaceInfo> result;
    for (const QString& name : order) {
        const Accumulator& acc = found[name];
        const std::optional<Kind> kind = interfaceKind(root, name);
        // Idle tunnels and unnamed virtual interfaces stay hidden.
        if (acc.ipv4.isEmpty() && (!kind || *kind == Kind::vpn))
            continue;
        NetworkInterfaceInfo info;
        info.bsdName = name;
        info.kind = kind.value_or(Kind::other);
        info.displayName = displayName(name, kind);
        info.isUp = acc.up;
        info.ipv4 = acc.ipv4;
        info.ipv6 = acc.ipv6;
        // An interface without a counter line gets zeros.
        const TrafficCounter counter = counters.value(name);
        info.bytesIn = counter.bytesIn;
        info.bytesOut = counter.bytesOut;
        result.append(info);
    }
    return result;
}

NetworkSnapshot snapshot(const QString& root)
{
    NetworkSnapshot snapshot;
    const DefaultRoute route = defaultRoute(root);
    snapshot.gateway = route.gateway;
    snapshot.gatewayInterface = route.interface;
    snapshot.interfaces = interfaces(root);
    snapshot.dnsServers = dnsServers(root);
    snapshot.wifi = wifi(root);
    return snapshot;
}

} // namespace velmora::NetworkInfo
