/*
 * Runs the network doctor against canned probe answers and checks the texts, statuses, fixes and
 * verdict it reports. A test fills a Fake, whose environment() gives the doctor one callback per
 * probe, and run() collects both the final report and the checks announced on the way. Every
 * callback except the snapshot one logs its arguments, so a test can tell which probes were made,
 * in what order, and which were left out. Later checks depend on earlier ones: a missing link
 * skips everything after it, while missing internet still lets the web check run as long as names
 * can be looked up.
 */
#include "Network/NetworkDoctor.h"
#include "Store/Localization.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace velmora;
using Status = DoctorCheck::Status;
using Kind = NetworkInterfaceInfo::Kind;
using Web = Reachability::WebResult;

namespace {

// Fixed answers for every probe, and a record of what was asked.
struct Fake {
    NetworkSnapshot snapshot;
    std::optional<PingResult> routerPing = PingResult{3, 3, 2.0, 2.7, 3.0, 0.3};
    // Sent and received counts come first. The fourth value is the delay shown in the quality text
    // and the last is the jitter, both cut to whole milliseconds: 35.7 reads as 35 ms and 4.2 as 4
    // ms.
    std::optional<PingResult> qualityPing = PingResult{12, 12, 30.0, 35.7, 40.0, 4.2};
    QHash<QString, bool> tcp{{"192.0.2.53", true}, {"198.51.100.53", true}};
    DNSProbe::Lookup first{true, 23.4};
    DNSProbe::Lookup second{true, 40.0};
    QHash<QString, std::optional<double>> servers{{"192.0.2.53", 12.0}};
    Web web = Web::ok();
    QStringList calls;

    // The callbacks hold the address of this Fake, so it must stay alive and in place until the
    // doctor has finished. They read the fields when they are called, not when the environment is
    // built.
    DoctorEnvironment environment()
    {
        DoctorEnvironment e;
        e.snapshot = [this] { return snapshot; };
        e.ping = [this](const QString& host, int count, int timeout) {
            calls << QStringLiteral("ping %1 %2 %3").arg(host).arg(count).arg(timeout);
            // One callback serves both the router ping and the quality ping, and only the count
            // tells them apart. If the router ping ever used the same count as qualityPings, it
            // would get the quality answer.
            return count == NetworkDoctor::qualityPings ? qualityPing : routerPing;
        };
        e.tcp = [this](const QString& host, std::uint16_t port, double timeout) {
            calls << QStringLiteral("tcp %1 %2 %3").arg(host).arg(port).arg(timeout);
            // A host that is not in the table yields false, so clearing the table is how a test
            // takes the internet away.
            return tcp.value(host);
        };
        e.systemLookup = [this](const QString& host) {
            calls << QStringLiteral("lookup ") + host;
            return host == u"first.example" ? first : second;
        };
        e.ask = [this](const QString& server, const QString& host, double timeout) {
            calls << QStringLiteral("ask %1 %2 %3").arg(server, host).arg(timeout);
            // A server that is not in the table yields an empty optional, which is how a silent
            // DNS server looks to the doctor.
            return servers.value(server);
        };
        e.web = [this](double timeout) {
            calls << QStringLiteral("web %1").arg(timeout);
            return web;
        };
        return e;
    }
};

// The order of the two public resolvers matters: the first is tried first and is the one named in
// the DNS advice.
NetworkEndpoints endpoints()
{
    NetworkEndpoints e;
    e.publicDNS = {"192.0.2.53", "198.51.100.53"};
    e.firstHost = "first.example";
    e.secondHost = "second.example";
    return e;
}

NetworkInterfaceInfo ethernet()
{
    return {"eth0", "Ethernet", Kind::ethernet, true, {"192.168.1.20"}, {"fe80::1"}, 0, 0};
}

// The healthy starting point from which most tests change one thing. The gateway interface has to
// carry the name of a listed interface, so tests that switch to Wi-Fi replace both together.
Fake wired()
{
    Fake fake;
    fake.snapshot.interfaces = {ethernet()};
    fake.snapshot.gateway = "192.168.1.1";
    fake.snapshot.gatewayInterface = "eth0";
    return fake;
}

// Keeps the checks in the order the callback received them, so they can be compared with the list
// in the final report.
struct Outcome {
    DoctorReport report;
    QList<DoctorCheck> announced;
};

// Takes the Fake by reference because the probe log is written into it; with a copy the caller
// would find its own log empty.
Outcome run(Fake& fake)
{
    Outcome result;
    result.report = NetworkDoctor(endpoints(), fake.environment()).run([&](const DoctorCheck& check) {
        result.announced.append(check);
    });
    return result;
}

// Returns a pointer into the report's own list, so the report has to outlive it, and null when no
// check has that id.
const DoctorCheck* find(const DoctorReport& report, const QString& id)
{
    for (const DoctorCheck& check : report.checks)
        if (check.id == id)
            return &check;
    return nullptr;
}

QStringList ids(const DoctorReport& report)
{
    QStringList out;
    for (const DoctorCheck& check : report.checks)
        out << check.id;
    return out;
}

} // namespace

TEST(NetworkDoctor, NoConnectionEndsAfterSixChecks)
{
    Fake fake;
    // The interface is up but has just a link-local IPv6 address, which does not count as being
    // connected to a network.
    fake.snapshot.interfaces = {{"eth0", "Ethernet", Kind::ethernet, true, {}, {"fe80::2"}, 0, 0}};
    const Outcome r = run(fake);
    const QList<DoctorCheck> expected = {
        {"link", "Network connection", Status::fail, "This computer is not connected to any network.",
         QString("Turn on Wi-Fi and pick your network, or plug in the network cable.")},
        {"router", "Router", Status::skipped, "Skipped: no network connection.", std::nullopt},
        {"internet", "Internet access", Status::skipped, "Skipped: no network connection.", std::nullopt},
        {"dns", "DNS (name lookup)", Status::skipped, "Skipped: no network connection.", std::nullopt},
        {"web", "Web access", Status::skipped, "Skipped: no network connection.", std::nullopt},
        {"quality", "Connection quality", Status::skipped, "Skipped: no network connection.", std::nullopt},
    };
    EXPECT_EQ(r.report.checks, expected);
    EXPECT_EQ(r.announced, expected);
    EXPECT_EQ(r.report.verdict, "You are not connected to a network.");
    EXPECT_EQ(r.report.worst, Status::fail);
    // Skipping is decided before any probe is sent, so a run without a network does not wait for a
    // single timeout.
    EXPECT_TRUE(fake.calls.isEmpty());
}

// The 23 ms in the DNS text is the faster of the two lookups, 23.4 against 40.0, cut to a whole
// number. The snapshot lists no DNS servers, which is why that text ends with "none configured".
TEST(NetworkDoctor, HealthyWiredRun)
{
    Fake fake = wired();
    const Outcome r = run(fake);
    const QList<DoctorCheck> expected = {
        {"link", "Network connection", Status::pass, "Connected through Ethernet (192.168.1.20).", std::nullopt},
        {"router", "Router", Status::pass, "The router (192.168.1.1) answers in 2 ms.", std::nullopt},
        {"internet", "Internet access", Status::pass, "The internet can be reached.", std::nullopt},
        {"dns", "DNS (name lookup)", Status::pass, "Names are looked up quickly (23 ms) using none configured.", std::nullopt},
        {"web", "Web access", Status::pass, "Websites load normally.", std::nullopt},
        {"quality", "Connection quality", Status::pass, "Stable: 35 ms delay, 4 ms jitter, no loss.", std::nullopt},
    };
    EXPECT_EQ(r.report.checks, expected);
    EXPECT_EQ(r.announced, expected);
    EXPECT_EQ(r.report.verdict, "Your internet looks healthy.");
    EXPECT_EQ(r.report.worst, Status::pass);
    // One probe at a time, in order; the second resolver is never tried.
    EXPECT_EQ(fake.calls, (QStringList{"ping 192.168.1.1 3 3", "tcp 192.0.2.53 443 4", "lookup first.example",
                                       "lookup second.example", "ask 192.0.2.53 second.example 3", "web 6",
                                       "ping 192.0.2.53 12 6"}));
}

// The rows sit on both sides of each limit: -67 is the last strong value, -68 the first average
// one, -75 the last average one and -76 the first weak one. The link speed of 866.7 is cut to 866,
// not rounded up.
TEST(NetworkDoctor, WiFiSignalBounds)
{
    struct Case {
        int rssi;
        Status status;
        QString detail;
    } const cases[] = {
        {-67, Status::pass, "Strong signal (-67 dBm), link speed 866 Mbit/s."},
        {-68, Status::warning, "Average signal (-68 dBm). Speed may drop at times."},
        {-75, Status::warning, "Average signal (-75 dBm). Speed may drop at times."},
        {-76, Status::fail, "Weak signal (-76 dBm). This often causes slow or dropping connections."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rssi);
        Fake fake = wired();
        fake.snapshot.interfaces = {{"wlan0", "Wi-Fi", Kind::wifi, true, {"10.0.0.5"}, {}, 0, 0}};
        fake.snapshot.gatewayInterface = "wlan0";
        fake.snapshot.wifi = WiFiInfo{c.rssi, -90, 866.7, {}, {}, {}};
        const DoctorReport report = run(fake).report;
        // Ends the test if the Wi-Fi row is missing or misplaced, because the lines below reach it
        // by position and would read some other check.
        ASSERT_EQ(ids(report), (QStringList{"link", "wifi", "router", "internet", "dns", "web", "quality"}));
        EXPECT_EQ(report.checks[1].title, "Wi-Fi signal");
        EXPECT_EQ(report.checks[1].status, c.status);
        EXPECT_EQ(report.checks[1].detail, c.detail);
        EXPECT_EQ(report.checks[1].fix.has_value(), c.status != Status::pass);
    }
    // Wi-Fi without link information, and Ethernet, make no Wi-Fi check.
    Fake noInfo = wired();
    noInfo.snapshot.interfaces = {{"wlan0", "Wi-Fi", Kind::wifi, true, {"10.0.0.5"}, {}, 0, 0}};
    noInfo.snapshot.gatewayInterface = "wlan0";
    EXPECT_EQ(ids(run(noInfo).report)[1], "router");
    Fake cable = wired();
    // Signal data is present here, but the gateway is reached through eth0. What decides is the
    // interface that carries the traffic, so no Wi-Fi row is made.
    cable.snapshot.wifi = WiFiInfo{-50, -90, 100, {}, {}, {}};
    EXPECT_EQ(ids(run(cable).report)[1], "router");
}

// Router trouble on its own is a warning, since the internet may work behind a router that ignores
// pings. Missing internet is a failure, and failures go before warnings in the verdict: with a
// silent router and no internet, the router row comes first in the run, yet the verdict names
// Internet access.
TEST(NetworkDoctor, RouterAndInternet)
{
    struct Case {
        const char* name;
        std::optional<QString> gateway;
        bool routerAnswers;
        bool internet;
        QString router;
        QString internetDetail;
        QString verdict;
    } const cases[] = {
        {"IPv6 gateway", QString("fe80::1"), true, true, "No router address was found for this connection.",
         "The internet can be reached.", "Works, with something to improve: Router"},
        {"no gateway", std::nullopt, true, true, "No router address was found for this connection.",
         "The internet can be reached.", "Works, with something to improve: Router"},
        {"router ignores pings", QString("192.168.1.1"), false, true,
         "The router (192.168.1.1) does not answer test messages. Some routers ignore them on purpose.",
         "The internet can be reached.", "Works, with something to improve: Router"},
        {"silent router, no internet", QString("192.168.1.1"), false, false,
         "The router (192.168.1.1) does not answer test messages. Some routers ignore them on purpose.",
         "Neither the router nor the internet answer.", "Problem found: Internet access"},
        {"router answers, no internet", QString("192.168.1.1"), true, false,
         "The router (192.168.1.1) answers in 2 ms.", "Your router works, but nothing beyond it answers.",
         "Problem found: Internet access"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fake fake = wired();
        fake.snapshot.gateway = c.gateway;
        // Three messages sent and none answered; without replies there are no times to report.
        if (!c.routerAnswers)
            fake.routerPing = PingResult{3, 0, {}, {}, {}, {}};
        if (!c.internet)
            fake.tcp.clear();
        const DoctorReport report = run(fake).report;
        EXPECT_EQ(find(report, "router")->detail, c.router);
        // The && binds tighter than the ?:, so a pass needs both an answering router and the IPv4
        // gateway. An IPv6 gateway gets the same warning as having no gateway, whether or not the
        // router would have answered.
        EXPECT_EQ(find(report, "router")->status, c.routerAnswers && c.gateway == "192.168.1.1" ? Status::pass : Status::warning);
        EXPECT_EQ(find(report, "internet")->detail, c.internetDetail);
        EXPECT_EQ(report.verdict, c.verdict);
        EXPECT_EQ(fake.calls.filter("ping 192.168.1.1").size(), c.gateway == "192.168.1.1" ? 1 : 0);
        if (!c.internet) {
            // Both resolvers tried; lookups still succeed, so the web check runs.
            EXPECT_EQ(fake.calls.filter("tcp ").size(), 2);
            EXPECT_EQ(find(report, "web")->status, Status::pass);
            EXPECT_EQ(*find(report, "quality"), (DoctorCheck{"quality", "Connection quality", Status::skipped,
                                                             "Skipped: no internet access.", std::nullopt}));
            // The public resolver is asked only when the internet was reached, so an offline run
            // does not wait for it.
            EXPECT_TRUE(fake.calls.filter("ask 192.0.2.53").isEmpty());
        }
    }
}

// The time that counts is the faster one among the lookups that succeeded. With 300 ms for a good
// lookup and 1 ms for a failed one, 300 is used, and it still passes because slow begins above
// that. The check fails or is skipped only when both lookups fail, and then the internet result
// and the public resolver decide which text appears.
TEST(NetworkDoctor, DnsDecisions)
{
    const QString quick = "Names are looked up quickly (%1 ms) using %2.";
    struct Case {
        const char* name;
        DNSProbe::Lookup first;
        DNSProbe::Lookup second;
        QStringList dnsServers;
        // Replaces the whole table of the Fake, so the public resolver is silent as well unless
        // the row lists it.
        QHash<QString, std::optional<double>> answers;
        bool internet;
        Status status;
        QString detail;
        std::optional<QString> fix;
    } const cases[] = {
        {"lookups slow, silent server not named", {true, 350}, {true, 500}, {"10.0.0.1"}, {}, true, Status::warning,
         "Name lookups are slow (350 ms). Pages take longer to start loading.",
         QString("Try a faster DNS such as 192.0.2.53 (network settings of your connection, DNS).")},
        {"exactly 300 ms is not slow", {true, 300}, {false, 1}, {}, {}, true, Status::pass,
         quick.arg(300).arg("none configured"), std::nullopt},
        {"one lookup failed", {false, 5}, {true, 40.9}, {"10.0.0.1"}, {{"10.0.0.1", 20.0}}, true, Status::pass,
         quick.arg(40).arg("10.0.0.1"), std::nullopt},
        {"second of three slow, third silent", {true, 20}, {true, 30}, {"10.0.0.1", "10.0.0.2", "10.0.0.3"},
         {{"10.0.0.1", 10.0}, {"10.0.0.2", 450.0}}, true, Status::warning,
         "The DNS server 10.0.0.2 is slow or does not answer.",
         QString("Remove that server or use 192.0.2.53 instead (network settings of your connection, DNS).")},
        {"five servers: three listed, only IPv4 literals asked", {true, 20}, {true, 30},
         {"2001:db8::1", "1.2.3.256", "10.0.0.1", "10.0.0.4", "10.0.0.5"}, {{"10.0.0.1", 10.0}}, true, Status::pass,
         quick.arg(20).arg("2001:db8::1, 1.2.3.256, 10.0.0.1"), std::nullopt},
        {"both failed, public resolver answers", {false, 5}, {false, 6}, {"10.0.0.1", "1.2.3", "1..2.3"},
         {{"192.0.2.53", 15.0}}, true, Status::fail,
         "Website names cannot be looked up with your current DNS servers (10.0.0.1, 1.2.3, 1..2.3), but a public DNS server works.",
         QString("Change DNS to 192.0.2.53 and 198.51.100.53 in the network settings of your connection. Or restart the router.")},
        {"both failed, public resolver silent", {false, 5}, {false, 6}, {}, {}, true, Status::fail,
         "Website names cannot be looked up, even though the internet answers.",
         QString("A firewall or filter may block DNS. Try another network or contact your provider.")},
        {"both failed, no internet", {false, 5}, {false, 6}, {"10.0.0.1"}, {{"192.0.2.53", 15.0}}, false,
         Status::skipped, "Skipped: no internet access.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fake fake = wired();
        fake.first = c.first;
        fake.second = c.second;
        fake.snapshot.dnsServers = c.dnsServers;
        fake.servers = c.answers;
        if (!c.internet)
            fake.tcp.clear();
        const DoctorReport report = run(fake).report;
        const DoctorCheck* dns = find(report, "dns");
        ASSERT_TRUE(dns);
        EXPECT_EQ(dns->status, c.status);
        EXPECT_EQ(dns->detail, c.detail);
        EXPECT_EQ(dns->fix, c.fix);
        // In this table the addresses that start with "10." are the valid IPv4 ones among the
        // first three, so the prefix is enough to tell which must be asked. That holds in every
        // row, including the one without internet.
        for (const QString& server : c.dnsServers.mid(0, 3)) {
            const bool asked = !fake.calls.filter("ask " + server + " ").isEmpty();
            EXPECT_EQ(asked, server.startsWith("10.")) << server.toStdString();
        }
        // This address is the fourth in its list, beyond the three that are looked at, so it is
        // not asked although it is a valid one.
        EXPECT_TRUE(fake.calls.filter("ask 10.0.0.4").isEmpty());
    }

    // No internet and no lookups: the run ends with three skipped checks.
    Fake offline = wired();
    // Here the names fail along with the internet, so the web check is skipped too; with working
    // lookups it would still run.
    offline.tcp.clear();
    offline.first = {false, 1};
    offline.second = {false, 1};
    const DoctorReport report = run(offline).report;
    for (const char* id : {"dns", "web", "quality"})
        EXPECT_EQ(find(report, id)->detail, "Skipped: no internet access.") << id;
    EXPECT_EQ(report.verdict, "Problem found: Internet access");
    EXPECT_TRUE(offline.calls.filter("web").isEmpty());
}

// Both results fail the web check while the other checks pass, so the verdict has to name Web
// access. The reason given to Web::failed() appears unchanged at the end of the detail text.
TEST(NetworkDoctor, WebResults)
{
    struct Case {
        Web web;
        Status status;
        QString detail;
        std::optional<QString> fix;
    } const cases[] = {
        {Web::loginPage(), Status::fail, "This network shows a login or terms page before you can browse.",
         QString("Open a web browser and accept the network's login page.")},
        {Web::failed("Connection refused"), Status::fail, "Websites do not load: Connection refused",
         QString("Check any VPN, proxy or firewall app, or restart the router.")},
    };
    for (const Case& c : cases) {
        Fake fake = wired();
        fake.web = c.web;
        const DoctorReport report = run(fake).report;
        EXPECT_EQ(*find(report, "web"), (DoctorCheck{"web", "Web access", c.status, c.detail, c.fix}));
        EXPECT_EQ(report.verdict, "Problem found: Web access");
        EXPECT_EQ(report.worst, Status::fail);
    }
}

TEST(NetworkDoctor, QualityAndVerdicts)
{
    const QString stutter = "Video calls and games may stutter. Use a cable or move closer to the router; pause big downloads on other devices.";
    const QString blocked = "Test messages are blocked on this network, so quality could not be measured.";
    // In the first row one of twelve messages is lost, 8.33 percent, shown as 8. Loss is written
    // first and the delay joins it after a semicolon, while the 10 ms of jitter is too low to be
    // mentioned. Alone, a complaint starts with a capital letter, as in the jitter row.
    struct Case {
        const char* name;
        // No result and zero replies are treated alike: a warning without a fix, since nothing was
        // measured. Twelve replies without times are different; they count as 0 ms and pass.
        std::optional<PingResult> ping;
        Status status;
        QString detail;
        std::optional<QString> fix;
    } const cases[] = {
        {"loss and delay", PingResult{12, 11, 100.0, 152.0, 200.0, 10.0}, Status::warning,
         "8% of test messages were lost; delay is high (152 ms).", stutter},
        {"jitter alone", PingResult{12, 12, 10.0, 40.0, 90.0, 45.6}, Status::warning, "Delay varies a lot (45 ms jitter).", stutter},
        {"no replies", PingResult{12, 0, {}, {}, {}, {}}, Status::warning, blocked, std::nullopt},
        {"no result", std::nullopt, Status::warning, blocked, std::nullopt},
        {"no round-trip line", PingResult{12, 12, {}, {}, {}, {}}, Status::pass, "Stable: 0 ms delay, 0 ms jitter, no loss.",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fake fake = wired();
        fake.qualityPing = c.ping;
        const DoctorReport report = run(fake).report;
        EXPECT_EQ(*find(report, "quality"), (DoctorCheck{"quality", "Connection quality", c.status, c.detail, c.fix}));
        EXPECT_EQ(report.verdict, c.status == Status::pass ? QString("Your internet looks healthy.")
                                                           : QString("Works, with something to improve: Connection quality"));
    }

    // The first warning in run order is named.
    Fake slow = wired();
    // The faster lookup takes 400 ms, above the 300 ms limit, and the DNS check comes before the
    // quality check, so DNS is the one named.
    slow.first = {true, 400};
    slow.second = {true, 500};
    slow.qualityPing = PingResult{12, 12, 10.0, 150.0, 200.0, 1.0};
    EXPECT_EQ(run(slow).report.verdict, "Works, with something to improve: DNS (name lookup)");

    // The first failure in run order is named.
    Fake weak = wired();
    weak.snapshot.interfaces = {{"wlan0", "Wi-Fi", Kind::wifi, true, {"10.0.0.5"}, {}, 0, 0}};
    weak.snapshot.gatewayInterface = "wlan0";
    weak.snapshot.wifi = WiFiInfo{-80, -90, 54, {}, {}, {}};
    // Two checks now fail, the signal at -80 dBm and the web access. The Wi-Fi row is the second
    // of the run and the web row comes later, so the signal gives the verdict.
    weak.web = Web::loginPage();
    const DoctorReport report = run(weak).report;
    EXPECT_EQ(report.verdict, "Problem found: Wi-Fi signal");
    EXPECT_EQ(report.worst, Status::fail);
}

TEST(NetworkDoctor, BulgarianTexts)
{
    Localization::loadLanguage("bg");
    // An untouched Fake has no interfaces, so the report starts with the failed link, followed
    // directly by the skipped router row.
    Fake fake;
    const DoctorReport report = run(fake).report;
    // The language applies to the whole program, so English is restored before the checks and
    // later tests still find English texts. The report already holds finished strings, which the
    // switch does not change.
    Localization::loadLanguage("en");
    EXPECT_EQ(report.verdict, QString::fromUtf8("Не сте свързани с мрежа."));
    EXPECT_EQ(report.checks[0].title, QString::fromUtf8("Мрежова връзка"));
    EXPECT_EQ(report.checks[1].detail, QString::fromUtf8("Пропуснато: няма мрежова връзка."));
}
