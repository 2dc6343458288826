/*
 * Exercises the network reader in two ways: parsers and lookups fed with fixed kernel text or a
 * made-up file tree, and live snapshots compared with the ip tool or with interfaces made for the
 * purpose. The tree tests pass a temporary folder as the root, so sysfs, procfs and resolv.conf
 * content can be chosen freely. The namespace check has two halves: an outer test starts this same
 * program again under unshare, and an environment variable tells the inner test that it may change
 * interfaces and mounts.
 */
#include "System/NetworkInfo.h"

#include "Support/TestEnv.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace velmora;
using Kind = NetworkInterfaceInfo::Kind;

namespace {

// Set in the child's environment by InterfacesInANetworkNamespace. Without it the inner test
// skips, so a plain run of the whole program does not touch the host's interfaces or mounts.
constexpr auto insideNamespaceVariable = "QUENFOLD_IN_NETWORK_NAMESPACE";

// Returns what the program printed within 10 seconds. A failed start or a timeout is not reported
// but leaves the text empty or partial, so callers must check its shape before indexing into it.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(NetworkInfo, RoutesLowestMetricAndIpv6Fallback)
{
    const QByteArray route = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                             "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                             "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                             "eth0\t000200C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                             "down0\t00000000\t01010101\t0000\t0\t0\t1\t00000000\t0\t0\t0\n";
    EXPECT_EQ(NetworkInfo::parseRoute(route), (DefaultRoute{"192.0.2.1", "eth0"}));
    // A zero gateway means the route leaves directly through the interface, so the interface is
    // reported and the gateway stays absent.
    EXPECT_EQ(NetworkInfo::parseRoute("wg0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"),
              (DefaultRoute{std::nullopt, "wg0"}));
    EXPECT_EQ(NetworkInfo::parseRoute("Iface\tDestination\n"), DefaultRoute{});

    // The fifth column is the next hop, the sixth the metric and the ninth the flags; addresses
    // are in network byte order here. The lo row has the highest metric and a clear up bit (0x1),
    // so wlan0 must be chosen.
    const QByteArray v6 = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                          "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n"
                          "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                          "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n";
    EXPECT_EQ(NetworkInfo::parseIpv6Route(v6), (DefaultRoute{"fe80::1", "wlan0"}));
}

TEST(NetworkInfo, DnsServersAndTheResolvedStub)
{
    test::TestFolder plain;
    plain.write("etc/resolv.conf", "# comment\nsearch example.org\nnameserver 192.0.2.53\nnameserver 2001:db8::53\n");
    EXPECT_EQ(NetworkInfo::dnsServers(plain.path()), (QStringList{"192.0.2.53", "2001:db8::53"}));

    test::TestFolder stub;
    stub.write("etc/resolv.conf", "nameserver 127.0.0.53\noptions edns0 trust-ad\n");
    stub.write("run/systemd/resolve/resolv.conf", "nameserver 198.51.100.1\nnameserver 198.51.100.2\n");
    EXPECT_EQ(NetworkInfo::dnsServers(stub.path()), (QStringList{"198.51.100.1", "198.51.100.2"}));

    test::TestFolder none;
    EXPECT_EQ(NetworkInfo::dnsServers(none.path()), QStringList{});
}

TEST(NetworkInfo, CountersAndWirelessLink)
{
    // After the colon, the first number is bytes received and the ninth bytes sent. The two
    // heading lines must not produce entries.
    const QByteArray dev = "Inter-|   Receive |  Transmit\n"
                           " face |bytes packets errs drop fifo frame compressed multicast|bytes packets\n"
                           "    lo:    3267      29    0    0    0     0          0         0     3267      29    0    0    0     0       0          0\n"
                           "  eth0: 73241474    2666    0    0    0     0          0         0   158966    2095    0    0    0     0       0          0\n";
    const auto counters = NetworkInfo::parseNetDev(dev);
    EXPECT_EQ(counters.keys(), (QStringList{"eth0", "lo"}));
    EXPECT_EQ(counters.value("eth0"), (TrafficCounter{73241474, 158966}));

    // The kernel prints a dot after updated values, so "-56." has to be read as -56. A noise of
    // -256 is passed on unchanged, and the table has no column for the network name.
    const QByteArray wireless = "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
                                " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
                                "wlan0: 0000   54.  -56.  -256        0      0      0      0     12        0\n";
    const auto wifi = NetworkInfo::parseWireless(wireless);
    ASSERT_TRUE(wifi);
    EXPECT_EQ(wifi->rssi, -56);
    EXPECT_EQ(wifi->noise, -256);
    EXPECT_FALSE(wifi->ssid);
    EXPECT_FALSE(NetworkInfo::parseWireless("wlan0: 0000 0 0 0 0 0 0 0 0 0\n")); // not associated
}

TEST(NetworkInfo, WiFiFromTheLinkWithItsNoise)
{
    // Two interfaces with different noise, so that a lookup by position instead of by name would
    // show: wlp2s0 must get -92, not the first row's -95.
    const QByteArray wireless = "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
                                " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
                                "wlan1: 0000   40.  -70.  -95        0      0      0      0      0        0\n"
                                "wlp2s0: 0000   54.  -56.  -92        0      0      0      0     12        0\n";
    const QMap<QString, int> noise = NetworkInfo::parseWirelessNoise(wireless);
    EXPECT_EQ(noise, (QMap<QString, int>{{"wlan1", -95}, {"wlp2s0", -92}}));

    // idle has a name but no signal, so wifiFrom passes over it and takes home, although idle
    // comes first.
    const WirelessLink idle{QStringLiteral("wlan0"), {}, {}, {}, {}};
    const WirelessLink home{QStringLiteral("wlp2s0"), QStringLiteral("HomeNet"), 5180, -56, 866.7};
    auto wifi = NetworkInfo::wifiFrom({idle, home}, noise);
    ASSERT_TRUE(wifi);
    EXPECT_EQ(*wifi, (WiFiInfo{-56, -92, 866.7, QStringLiteral("5 GHz"), 36, QStringLiteral("HomeNet")}));
    EXPECT_EQ(wifi->quality(), WiFiInfo::Quality::excellent);

    // No noise line, no rate, no frequency, a hidden network.
    wifi = NetworkInfo::wifiFrom({WirelessLink{QStringLiteral("wlan9"), {}, {}, -80, {}}}, noise);
    // A signal alone is enough to count as connected. wlan9 is not in the noise map, so noise
    // becomes 0, as does the unknown rate, while band, channel and name stay empty.
    EXPECT_EQ(wifi, (WiFiInfo{-80, 0, 0, {}, {}, {}}));
    EXPECT_EQ(NetworkInfo::wifiFrom({idle}, noise), std::nullopt);
    EXPECT_EQ(NetworkInfo::wifiFrom({}, noise), std::nullopt);
}

// Channels lie 5 MHz apart: (2412 - 2407) / 5 = 1, (5180 - 5000) / 5 = 36 and (7115 - 5950) / 5 =
// 233. Two lie off that grid: 2484 is channel 14, and 5935 is channel 2 of the 6 GHz band. Some
// refused values fit the plain formula and need a range check: 2477 would give 14 and 5890 would
// give 178.
TEST(NetworkInfo, ChannelsOfTheThreeBands)
{
    struct Case {
        int frequency;
        std::optional<NetworkInfo::Channel> expected;
    } cases[] = {
        {2412, NetworkInfo::Channel{"2.4 GHz", 1}},  {2472, NetworkInfo::Channel{"2.4 GHz", 13}},
        {2484, NetworkInfo::Channel{"2.4 GHz", 14}}, {5180, NetworkInfo::Channel{"5 GHz", 36}},
        {5885, NetworkInfo::Channel{"5 GHz", 177}},  {5935, NetworkInfo::Channel{"6 GHz", 2}},
        {5955, NetworkInfo::Channel{"6 GHz", 1}},    {7115, NetworkInfo::Channel{"6 GHz", 233}},
        {2407, std::nullopt}, {2477, std::nullopt}, {4920, std::nullopt}, {5890, std::nullopt},
        {7120, std::nullopt}, {58320, std::nullopt}, {0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        EXPECT_EQ(NetworkInfo::channelOf(c.frequency), c.expected);
    }
}

TEST(NetworkInfo, KindsFromSysfs)
{
    test::TestFolder f;
    f.mkdir("sys/class/net/wlan0/wireless");
    f.write("sys/class/net/wlan0/uevent", "DEVTYPE=wlan\nINTERFACE=wlan0\n");
    f.write("sys/class/net/wg0/uevent", "DEVTYPE=wireguard\n");
    f.write("sys/class/net/wwan0/uevent", "DEVTYPE=wwan\n");
    f.write("sys/class/net/eth0/type", "1\n");
    // eth0 and docker0 both have type 1. The device link into the bus tree is what makes eth0 a
    // wired port, while docker0 gets no kind.
    f.mkdir("sys/devices/pci0000:00/0000:00:03.0");
    test::makeLink(f.file("sys/devices/pci0000:00/0000:00:03.0"), f.file("sys/class/net/eth0/device"));
    f.write("sys/class/net/docker0/type", "1\n");
    f.write("sys/class/net/tunnel/type", "65534\n");
    struct Case {
        const char* name;
        std::optional<Kind> kind;
    };
    // tap3, ppp0 and utun2 have no files in the tree, so their names alone must mark them as VPN.
    // The interface called tunnel is recognised by its type 65534, the one for links without a
    // hardware header.
    const Case cases[] = {{"wlan0", Kind::wifi}, {"wg0", Kind::vpn},     {"wwan0", Kind::cellular},
                          {"eth0", Kind::ethernet}, {"docker0", std::nullopt}, {"tunnel", Kind::vpn},
                          {"tap3", Kind::vpn},   {"ppp0", Kind::vpn},    {"utun2", Kind::vpn}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetworkInfo::interfaceKind(f.path(), c.name), c.kind);
    }
}

TEST(NetworkInfo, PrimaryConnectedAndQuality)
{
    // The VPN comes first and has an IPv4 address, so simply taking the first connected entry
    // would be wrong. Wi-Fi has just a link-local fe80:: address, which does not count as
    // connected; the global IPv6 address of eth0 does.
    NetworkInterfaceInfo vpn{"wg0", "VPN (wg0)", Kind::vpn, true, {"10.0.0.2"}, {}, 0, 0};
    NetworkInterfaceInfo wifi{"wlan0", "Wi-Fi", Kind::wifi, true, {}, {"fe80::1"}, 0, 0};
    NetworkInterfaceInfo wired{"eth0", "Ethernet", Kind::ethernet, true, {}, {"2001:db8::2"}, 0, 0};
    EXPECT_FALSE(wifi.isConnected());
    EXPECT_TRUE(wired.isConnected());
    // gone0 is not in the list, so primary() falls back to a connected interface that is not a
    // VPN.
    NetworkSnapshot snapshot{{vpn, wifi, wired}, std::nullopt, QStringLiteral("gone0"), {}, std::nullopt};
    EXPECT_EQ(snapshot.primary()->bsdName, QStringLiteral("eth0"));
    // A gateway interface that is in the list wins, even though isConnected() is false for wlan0.
    snapshot.gatewayInterface = QStringLiteral("wlan0");
    EXPECT_EQ(snapshot.primary()->bsdName, QStringLiteral("wlan0"));
    // Without a gateway interface a VPN is not chosen. When the default route runs over one it is,
    // as TunTapVethAndRoute shows with tap0.
    NetworkSnapshot onlyVpn{{vpn}, std::nullopt, std::nullopt, {}, std::nullopt};
    EXPECT_FALSE(onlyVpn.primary());

    // The last value of each grade and the first of the next: -60, -67 and -75 still belong to the
    // better one.
    const std::pair<int, WiFiInfo::Quality> qualities[] = {
        {-60, WiFiInfo::Quality::excellent}, {-61, WiFiInfo::Quality::good}, {-67, WiFiInfo::Quality::good},
        {-68, WiFiInfo::Quality::fair},      {-75, WiFiInfo::Quality::fair}, {-76, WiFiInfo::Quality::weak}};
    for (const auto& [rssi, quality] : qualities) {
        WiFiInfo info;
        info.rssi = rssi;
        EXPECT_EQ(info.quality(), quality) << rssi;
    }
}

// Needs a host with ip installed, a DNS server, no Wi-Fi link and a default route through a
// gateway on a wired interface; elsewhere these checks fail rather than skip.
TEST(NetworkInfo, ThisMachineAgreesWithIp)
{
    const NetworkSnapshot snapshot = NetworkInfo::snapshot();
    const QString route = run(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("show"), QStringLiteral("default")});
    // The line begins "default via GATEWAY dev NAME", hence words 2 and 4. simplified() also folds
    // line breaks, so with several default routes the first is the one compared.
    const QStringList words = route.simplified().split(u' ');
    ASSERT_GE(words.size(), 5) << route.toStdString();
    EXPECT_EQ(snapshot.gateway, words[2]);
    EXPECT_EQ(snapshot.gatewayInterface, words[4]);
    const auto primary = snapshot.primary();
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->bsdName, words[4]);
    EXPECT_EQ(primary->kind, Kind::ethernet);
    EXPECT_EQ(primary->displayName, QStringLiteral("Ethernet"));
    EXPECT_FALSE(primary->ipv4.isEmpty());
    EXPECT_FALSE(snapshot.dnsServers.isEmpty());
    EXPECT_FALSE(snapshot.wifi);
    for (const auto& info : snapshot.interfaces)
        EXPECT_NE(info.bsdName, QStringLiteral("lo"));

    // Counters are cumulative: ip's reading taken between two of ours lies between them.
    const auto before = NetworkInfo::trafficCounters().value(primary->bsdName);
    const QString stats = run(QStringLiteral("ip"), {QStringLiteral("-s"), QStringLiteral("link"), QStringLiteral("show"), primary->bsdName});
    const auto after = NetworkInfo::trafficCounters().value(primary->bsdName);
    const QStringList lines = stats.split(u'\n');
    // ip prints the figures on the line below each RX: or TX: heading, with bytes in the first
    // column, hence i + 1. A value still at -1 stops the test before it is used as an index.
    qsizetype rx = -1, tx = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().startsWith(QLatin1String("RX:")))
            rx = i + 1;
        if (lines[i].trimmed().startsWith(QLatin1String("TX:")))
            tx = i + 1;
    }
    ASSERT_GT(rx, 0);
    ASSERT_GT(tx, 0);
    const quint64 ipIn = lines[rx].simplified().section(u' ', 0, 0).toULongLong();
    const quint64 ipOut = lines[tx].simplified().section(u' ', 0, 0).toULongLong();
    EXPECT_LE(before.bytesIn, ipIn);
    EXPECT_GE(after.bytesIn, ipIn);
    EXPECT_LE(before.bytesOut, ipOut);
    EXPECT_GE(after.bytesOut, ipOut);
}

// Runs the test below inside new network and mount namespaces, where it
// makes tun, tap and veth interfaces and a default route on the tap.
TEST(NetworkInfo, InterfacesInANetworkNamespace)
{
    if (!qEnvironmentVariableIsEmpty(insideNamespaceVariable))
        GTEST_SKIP() << "the outer half";
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (!test::isRoot() || unshare.isEmpty())
        GTEST_SKIP() << "namespaces need root";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(insideNamespaceVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // unshare complains on standard error; unless the channels are merged, the prefix check below
    // would not see it.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare, {QStringLiteral("-n"), QStringLiteral("-m"), QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=NetworkInfoInside.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    // unshare reports and exits before the test program starts when the
    // namespaces cannot be set up (in a chroot: "cannot change root
    // filesystem propagation").
    if (child.exitCode() != 0 && output.startsWith(QLatin1String("unshare:")))
        GTEST_SKIP() << "unshare cannot set up the namespaces here: " << output.trimmed().toStdString();
    // A skipped gtest run exits with 0, so the skip has to be found in the text to be passed on.
    if (output.contains(QLatin1String("[  SKIPPED ]")))
        GTEST_SKIP() << "namespaces unavailable";
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches no test also exits with 0; asking for one passed test rules that out.
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(NetworkInfoInside, TunTapVethAndRoute)
{
    if (qEnvironmentVariableIsEmpty(insideNamespaceVariable))
        GTEST_SKIP() << "runs only inside the namespace";
    // sysfs shows the network namespace it was mounted from, so the inherited /sys would still
    // list the host's interfaces. Making the mount tree private first keeps the new mount from
    // spreading back to the host.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot remount sysfs";
    // Order counts: a link must exist before it gets an address, and tap0 must be up before a
    // route can use it. veth0 is never brought up, yet its address is enough to have it listed.
    const QStringList commands[] = {
        {"tuntap", "add", "dev", "tun0", "mode", "tun"},
        {"tuntap", "add", "dev", "tap0", "mode", "tap"},
        {"link", "add", "veth0", "type", "veth", "peer", "name", "veth1"},
        {"addr", "add", "192.0.2.2/24", "dev", "tap0"},
        {"addr", "add", "198.51.100.1/24", "dev", "veth0"},
        {"link", "set", "tap0", "up"},
        {"link", "set", "tun0", "up"},
        {"route", "add", "default", "via", "192.0.2.1", "dev", "tap0", "onlink"},
    };
    for (const QStringList& command : commands)
        ASSERT_EQ(QProcess::execute(QStringLiteral("ip"), command), 0) << command.join(u' ').toStdString();
    const NetworkSnapshot snapshot = NetworkInfo::snapshot();
    QStringList listed;
    for (const auto& info : snapshot.interfaces)
        listed.append(info.bsdName + u':' + toRaw(info.kind) + u':' + info.ipv4.join(u','));
    // tun0 has no IPv4 (hidden), veth1 is virtual without IPv4 (hidden),
    // veth0 is virtual but has one: listed as other.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"tap0:vpn:192.0.2.2", "veth0:other:198.51.100.1"}));
    EXPECT_EQ(snapshot.gateway, QStringLiteral("192.0.2.1"));
    EXPECT_EQ(snapshot.gatewayInterface, QStringLiteral("tap0"));
    ASSERT_TRUE(snapshot.primary());
    EXPECT_EQ(snapshot.primary()->displayName, QStringLiteral("VPN (tap0)"));
    // The raw counters are not filtered as the snapshot is: tun0 is hidden there but counted here.
    EXPECT_TRUE(NetworkInfo::trafficCounters().contains("tun0"));
}

// Linux names its interfaces eth0, wlp2s0, wwan0: traffic is counted by the
// kind of interface, so loopback, bridges, veth pairs and tunnels stay out
// whatever their names.
TEST(NetworkInfo, InternetTrafficCountsByInterfaceKind)
{
    test::TestFolder folder;
    folder.write("root/proc/net/dev",
                 "Inter-|   Receive                                                |  Transmit\n"
                 " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
                 "    lo:     999       9    0    0    0     0          0         0      999       9    0    0    0     0       0          0\n"
                 "  eth0:     100       1    0    0    0     0          0         0       50       1    0    0    0     0       0          0\n"
                 "wlp2s0:      10       1    0    0    0     0          0         0        5       1    0    0    0     0       0          0\n"
                 " wwan0:       3       1    0    0    0     0          0         0        2       1    0    0    0     0       0          0\n"
                 "   wg0:       7       1    0    0    0     0          0         0        7       1    0    0    0     0       0          0\n"
                 "  br0:       11       1    0    0    0     0          0         0       11       1    0    0    0     0       0          0\n"
                 "   en5:      13       1    0    0    0     0          0         0       13       1    0    0    0     0       0          0\n"
                 "veth1a2b:    17       1    0    0    0     0          0         0       17       1    0    0    0     0       0          0\n");
    folder.write("root/sys/class/net/lo/type", "772\n");
    // A plain directory serves as the device entry here, in place of the link used in
    // KindsFromSysfs.
    folder.mkdir("root/sys/class/net/eth0/device");
    folder.write("root/sys/class/net/eth0/type", "1\n");
    folder.mkdir("root/sys/class/net/wlp2s0/wireless");
    folder.mkdir("root/sys/class/net/wlp2s0/device");
    // wwan0 has no device entry; DEVTYPE=wwan alone is enough for it to be counted.
    folder.write("root/sys/class/net/wwan0/uevent", "DEVTYPE=wwan\nINTERFACE=wwan0\n");
    folder.write("root/sys/class/net/wg0/uevent", "DEVTYPE=wireguard\n");
    folder.write("root/sys/class/net/br0/uevent", "DEVTYPE=bridge\n");
    folder.write("root/sys/class/net/en5/type", "1\n"); // a virtual link named like a Mac's: not counted
    folder.write("root/sys/class/net/veth1a2b/type", "1\n");

    const QMap<QString, TrafficCounter> counted = NetworkInfo::internetTraffic(folder.file("root"));
    EXPECT_EQ(counted.keys(), (QStringList{"eth0", "wlp2s0", "wwan0"}));
    EXPECT_EQ(counted.value("eth0"), (TrafficCounter{100, 50}));
    EXPECT_EQ(counted.value("wwan0"), (TrafficCounter{3, 2}));
}
