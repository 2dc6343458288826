/*
 * Covers which web page is used to tell whether the machine is online, and what the doctor makes
 * of the answer. The first test writes NetworkManager configuration files below a temporary root
 * and compares the check read from them with the expected one. The second runs NetworkDoctor with
 * its live web probe against local ports, while fixed answers replace the other steps, so that the
 * result depends on the page alone.
 */
#include "Network/ConnectivityCheck.h"

#include "Network/NetworkDoctor.h"
#include "Network/Reachability.h"
#include "Platform/NetworkManagerConfig.h"
#include "Support/HttpPeer.h"
#include "Support/TestEnv.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace velmora;
using Status = DoctorCheck::Status;

TEST(ConnectivityCheck, TheCheckNetworkManagerIsConfiguredWith)
{
    // The built-in check is pinned first because many rows below expect it as the fallback.
    const ConnectivityCheck wellKnown = ConnectivityCheck::wellKnown();
    EXPECT_EQ(wellKnown.url, QUrl(QStringLiteral("http://nmcheck.gnome.org/check_network_status.txt")));
    EXPECT_EQ(wellKnown.response, QByteArray("NetworkManager is online"));

    struct Case {
        const char* name;
        const char* distribution; // /usr/lib/NetworkManager/conf.d/20-connectivity.conf; null: none
        const char* administrator; // /etc/NetworkManager/conf.d/90-test.conf; null: none
        ConnectivityCheck expected;
    };
    // Shared by several rows, so that each shows what an administrator's file changes on top of
    // the same distribution file.
    const char* distribution = "[connectivity]\nuri=http://distribution.example/check\nresponse=distro\n";
    const ConnectivityCheck distro{QUrl(QStringLiteral("http://distribution.example/check")), "distro"};
    const QUrl fedora(QStringLiteral("http://fedoraproject.org/static/hotspot.txt"));
    // Settings merge key by key, and the administrator's file wins. That is why enabled=false or
    // an empty uri there gives the built-in check and not the distribution's, although the latter
    // is still on disk. A missing response and an empty one differ: the first means
    // NetworkManager's standard text, the second an empty body. In the escape row the C++ literal
    // puts \s into the file, which the key file format reads as a space.
    const Case cases[] = {
        {"no configuration", nullptr, nullptr, wellKnown},
        {"the distribution's check", distribution, nullptr, distro},
        {"the administrator's uri and response win", distribution,
         "[connectivity]\nuri=http://fedoraproject.org/static/hotspot.txt\nresponse=OK\n", {fedora, "OK"}},
        {"uri alone: NetworkManager's own answer", nullptr,
         "[connectivity]\nuri=http://fedoraproject.org/static/hotspot.txt\n", {fedora, "NetworkManager is online"}},
        {"an empty response: a 204 page", nullptr,
         "[connectivity]\nuri=http://connectivity-check.ubuntu.com/\nresponse=\n",
         {QUrl(QStringLiteral("http://connectivity-check.ubuntu.com/")), ""}},
        {"escapes undone", nullptr,
         "[connectivity]\nuri=http://fedoraproject.org/static/hotspot.txt\nresponse=All\\sgood\n", {fedora, "All good"}},
        {"checking switched off", distribution, "[connectivity]\nenabled=false\n", wellKnown},
        {"an empty uri", distribution, "[connectivity]\nuri=\n", wellKnown},
        {"a relative uri", nullptr, "[connectivity]\nuri=hotspot.txt\n", wellKnown},
        {"https is the web too", nullptr, "[connectivity]\nuri=HTTPS://check.example/ok\nresponse=OK\n",
         {QUrl(QStringLiteral("https://check.example/ok")), "OK"}},
        {"a local file is no web page", distribution,
         "[connectivity]\nuri=file://localhost/etc/hostname\nresponse=\n", wellKnown},
        {"nor is another scheme", nullptr, "[connectivity]\nuri=ftp://check.example/ok\n", wellKnown},
        {"another group changes nothing", distribution, "[main]\nuri=http://fedoraproject.org/static/hotspot.txt\n",
         distro},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps one row's files from leaking into the next.
        test::TestFolder folder;
        const QString root = folder.mkdir(QStringLiteral("root"));
        // Null leaves the file out altogether, which is not the same as writing an empty one.
        if (c.distribution)
            folder.write(QStringLiteral("root/usr/lib/NetworkManager/conf.d/20-connectivity.conf"), c.distribution);
        if (c.administrator)
            folder.write(QStringLiteral("root/etc/NetworkManager/conf.d/90-test.conf"), c.administrator);
        // The root stands in for / so that the configuration of the machine running the test plays
        // no part.
        EXPECT_EQ(ConnectivityCheck::ofSystem(root), c.expected);
    }
}

// The doctor's web step with the live probe against a loopback server that
// stands for the check page (the other steps answer as on a healthy network).
TEST(ConnectivityCheck, TheDoctorsWebStepAgainstTheCheckPage)
{
    test::TestFolder folder;
    test::HttpPeer peer(folder.file(QStringLiteral("peer")), {});
    QString error;
    ASSERT_TRUE(peer.start(&error)) << error.toStdString();
    // Listening on port 0 lets the system pick a free port; closing the server again leaves a port
    // where a connection is refused at once, with no timeout to wait for.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    struct Case {
        const char* name;
        QString url;
        Status status;
        QString detail;
    };
    // The login page row answers under another path of the same peer, so the server is reachable
    // but its content is not the expected text. The doctor must report that differently from a
    // refused connection.
    const Case cases[] = {
        {"online", peer.base() + QStringLiteral("/check_network_status.txt"), Status::pass,
         QStringLiteral("Websites load normally.")},
        {"a login page", peer.base() + QStringLiteral("/portal/check_network_status.txt"), Status::fail,
         QStringLiteral("This network shows a login or terms page before you can browse.")},
        {"unreachable", QStringLiteral("http://127.0.0.1:%1/check_network_status.txt").arg(closedPort), Status::fail,
         QStringLiteral("Websites do not load: the connection was refused")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkEndpoints endpoints;
        // These addresses come from the blocks reserved for documentation, and the hosts below use
        // the reserved .example domain, so no real server is named.
        endpoints.publicDNS = {QStringLiteral("192.0.2.53"), QStringLiteral("198.51.100.53")};
        endpoints.firstHost = QStringLiteral("first.example");
        endpoints.secondHost = QStringLiteral("second.example");
        // The expected text is the same in all cases; only the page behind the URL changes.
        endpoints.connectivityCheck = {QUrl(c.url), ConnectivityCheck::networkManagerResponse};

        DoctorEnvironment environment;
        NetworkSnapshot snapshot;
        snapshot.interfaces = {{"eth0", "Ethernet", NetworkInterfaceInfo::Kind::ethernet, true, {"192.168.1.20"}, {}, 0, 0}};
        snapshot.gateway = QStringLiteral("192.168.1.1");
        snapshot.gatewayInterface = QStringLiteral("eth0");
        // The snapshot is captured by value, so the function stays valid whatever happens to the
        // local variable.
        environment.snapshot = [snapshot] { return snapshot; };
        // Returns the requested count in both count fields, so every ping is answered whatever
        // number the doctor asks for.
        environment.ping = [](const QString&, int count, int) {
            return std::optional<PingResult>(PingResult{count, count, 2.0, 2.5, 3.0, 0.2});
        };
        environment.tcp = [](const QString&, std::uint16_t, double) { return true; };
        environment.systemLookup = [](const QString&) { return DNSProbe::Lookup{true, 10.0}; };
        environment.ask = [](const QString&, const QString&, double) { return std::optional<double>(10.0); };
        // Only the web function is taken from the live environment. Taking the others too would
        // make the outcome depend on the network of the test machine.
        environment.web = DoctorEnvironment::live(endpoints).web;

        const DoctorReport report = NetworkDoctor(endpoints, environment).run({});
        // Looked up by id, so that adding or reordering the doctor's steps does not break the
        // test.
        const auto web = std::find_if(report.checks.begin(), report.checks.end(),
                                      [](const DoctorCheck& check) { return check.id == u"web"; });
        // Stops the whole test, since the lines below dereference the iterator.
        ASSERT_NE(web, report.checks.end());
        EXPECT_EQ(web->status, c.status);
        EXPECT_EQ(web->detail, c.detail);
    }
    // Status 200 and a body of 25 bytes: the log proves that the probe really fetched the page and
    // did not pass without asking.
    EXPECT_TRUE(peer.logLines().contains(QStringLiteral("GET /check_network_status.txt 200 25 0")));
}
