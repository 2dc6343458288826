/*
 * Runs the network doctor, the health probe and the traffic monitor against real interfaces, first
 * with no network and then through a second namespace that plays the router. Router joins the two
 * namespaces by a veth pair and hands out a launcher prefix; the DNS and web servers are started
 * with that prefix, so they listen on the far side. Each test first mounts its own sysfs, then
 * starts the router if it needs one, then the servers, and only then runs the code under test.
 * Muting the router's ping replies is what separates the healthy cases from the degraded ones.
 */
#include "Network/AppTrafficMonitor.h"
#include "Network/NetworkDoctor.h"
#include "Network/Reachability.h"
#include "Platform/SocketTraffic.h"
#include "System/Ping.h"
#include "System/SystemProbe.h"

#include "Support/DnsmasqServer.h"
#include "Support/HttpPeer.h"
#include "Support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

// These tests run inside their own network and mount namespaces (the
// in-netns launcher beside them), so they may change interfaces, routes and
// /etc/resolv.conf freely.

using namespace velmora;
using Status = DoctorCheck::Status;

namespace {

constexpr auto routerAddress = "198.18.0.1";
// Shares a /24 with the router, which makes the gateway directly reachable over veth0.
constexpr auto ownAddress = "198.18.0.2";

// Runs the tool here, or in another namespace when a launcher is given: its first word becomes the
// program and the rest go before the path of ip. True only for exit code 0; a failed start or a
// crash gives a negative value and so false.
bool ip(const QStringList& arguments, const QStringList& launcher = {})
{
    QStringList all = launcher;
    all << QStringLiteral("/usr/sbin/ip") << arguments;
    const QString program = all.takeFirst();
    return QProcess::execute(program, all) == 0;
}

// sysfs of this namespace, so that interface kinds are read for our own
// interfaces; mounted once per process.
bool remountSysfs()
{
    // The static keeps the outcome of the first call for later tests. Making the mount tree
    // private comes first, so that the new sysfs does not propagate to the parent namespace; if
    // that step fails, nothing is mounted.
    static const bool mounted = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                                && ::mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0;
    return mounted;
}

// Turns a report into strings such as "router=1", so that one comparison covers the order of the
// checks and their status. In the expectations below 0 is healthy, 1 a warning, 2 the failed link
// and 3 the checks that follow it.
QStringList statuses(const DoctorReport& report)
{
    QStringList out;
    for (const DoctorCheck& check : report.checks)
        out << check.id + u'=' + QString::number(toRaw(check.status));
    return out;
}

// A second network namespace acting as router, DNS server and web site on
// 198.18.0.1, joined to ours by a veth pair; our default route goes through
// it. Its holder process leads a process group that the destructor kills.
class Router {
public:
    bool start(QString* error)
    {
        // Runs in the child before the exec and makes it the leader of a new process group, whose
        // id equals its pid. The destructor relies on this to signal the whole group.
        m_holder.setChildProcessModifier([] { ::setpgid(0, 0); });
        // Without --fork, unshare replaces itself with the shell, and exec replaces that with
        // sleep, so processId() stays the pid of a process inside the new namespace.
        m_holder.start(QStringLiteral("/usr/bin/unshare"),
                       {QStringLiteral("--net"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                        QStringLiteral("echo ready; exec sleep infinity")});
        // The word "ready" can be printed only after unshare has switched namespaces. Using the
        // pid earlier could lead ip and nsenter to the old one.
        if (!m_holder.waitForReadyRead(20000)) {
            *error = QStringLiteral("the router namespace did not start");
            return false;
        }
        const QString pid = QString::number(m_holder.processId());
        // With -n alone nsenter changes just the network namespace; programs started this way
        // still see this test's mounts and files.
        m_launcher = {QStringLiteral("/usr/bin/nsenter"), QStringLiteral("-t"), pid, QStringLiteral("-n")};
        // The order matters: veth1 is created straight inside the router's namespace, and the
        // default route is accepted only once veth0 has its address and is up, since the gateway
        // must be reachable on a connected subnet. The chain stops at the first command that
        // fails.
        const bool ok = ip({"link", "add", "veth0", "type", "veth", "peer", "name", "veth1", "netns", pid})
                        && ip({"addr", "add", QString::fromLatin1(ownAddress) + "/24", "dev", "veth0"})
                        && ip({"link", "set", "veth0", "up"}) && ip({"link", "set", "lo", "up"})
                        && ip({"route", "add", "default", "via", routerAddress})
                        && ip({"addr", "add", QString::fromLatin1(routerAddress) + "/24", "dev", "veth1"}, m_launcher)
                        && ip({"link", "set", "veth1", "up"}, m_launcher) && ip({"link", "set", "lo", "up"}, m_launcher);
        if (!ok)
            *error = QStringLiteral("cannot set up the veth pair");
        return ok;
    }
    ~Router()
    {
        // The pair goes with the router's namespace only once the kernel has
        // torn that down, later; the next test's router needs the names now.
        ip({"link", "del", "veth0"});
        // The check also guards the kill: for a process that is not running processId() is 0, and
        // kill(0) would signal the test's own group. The wait reaps the child.
        if (m_holder.state() != QProcess::NotRunning) {
            ::kill(-pid_t(m_holder.processId()), SIGKILL);
            m_holder.waitForFinished(5000);
        }
    }
    // Empty until start() has got the holder's pid, and a reference into this object, so callers
    // use it while the router lives.
    const QStringList& launcher() const { return m_launcher; }

private:
    QProcess m_holder;
    QStringList m_launcher;
};

} // namespace

TEST(DoctorInNamespace, BareNamespaceHasNoConnection)
{
    ASSERT_TRUE(remountSysfs());
    QList<DoctorCheck> announced;
    const NetworkEndpoints endpoints = NetworkEndpoints::defaults();
    const DoctorReport report = NetworkDoctor(endpoints, DoctorEnvironment::live(endpoints)).run([&](const DoctorCheck& check) {
        announced.append(check);
    });
    // With the link down, the later checks are still listed, each with status 3, rather than left
    // out.
    EXPECT_EQ(statuses(report), (QStringList{"link=2", "router=3", "internet=3", "dns=3", "web=3", "quality=3"}));
    // The callback gets the same checks in the same order as the final report.
    EXPECT_EQ(announced, report.checks);
    EXPECT_EQ(report.verdict, "You are not connected to a network.");
    EXPECT_EQ(report.worst, Status::fail);
}

TEST(DoctorInNamespace, ThroughARouterNamespace)
{
    ASSERT_TRUE(remountSysfs());
    test::TestFolder folder;
    // Declared before the servers, so it is destroyed after them and its namespace outlasts their
    // shutdown.
    Router router;
    QString error;
    ASSERT_TRUE(router.start(&error)) << error.toStdString();

    test::DnsmasqServer::Options dnsOptions;
    dnsOptions.address = routerAddress;
    dnsOptions.port = 53;
    // All three names lead to the router's address, so the lookups and the web check stay on the
    // veth pair.
    dnsOptions.zone = {"198.18.0.1 one.test", "198.18.0.1 two.test", "198.18.0.1 captive.test"};
    dnsOptions.launcher = router.launcher();
    test::DnsmasqServer dns(folder.file("dns"), dnsOptions);
    ASSERT_TRUE(dns.start(&error)) << error.toStdString();
    test::HttpPeer web(folder.file("web"), {routerAddress, 80, {}, {}, 0, router.launcher()});
    ASSERT_TRUE(web.start(&error)) << error.toStdString();
    test::HttpPeer secure(folder.file("secure"), {routerAddress, 443, {}, {}, 0, router.launcher()});
    ASSERT_TRUE(secure.start(&error)) << error.toStdString();

    // Our resolver is the router; the mount stays inside this namespace.
    const QString resolv = folder.write("resolv.conf", "nameserver 198.18.0.1\n");
    // A bind mount covers the file without changing it, which needs the target to exist already.
    ASSERT_EQ(::mount(resolv.toUtf8().constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr), 0);
    // This second file is there only on some systems, where systemd-resolved lists its upstream
    // servers. It is covered too, so that the real servers are not read from it.
    if (QFile::exists(QStringLiteral("/run/systemd/resolve/resolv.conf"))) {
        ASSERT_EQ(::mount(resolv.toUtf8().constData(), "/run/systemd/resolve/resolv.conf", nullptr, MS_BIND, nullptr), 0);
    }

    NetworkEndpoints endpoints;
    endpoints.publicDNS = {routerAddress, routerAddress};
    endpoints.firstHost = "one.test";
    endpoints.secondHost = "two.test";
    endpoints.connectivityCheck = {QUrl("http://captive.test/check_network_status.txt"),
                                   ConnectivityCheck::networkManagerResponse};
    const NetworkDoctor doctor(endpoints, DoctorEnvironment::live(endpoints));

    const DoctorReport healthy = doctor.run({});
    EXPECT_EQ(statuses(healthy), (QStringList{"link=0", "router=0", "internet=0", "dns=0", "web=0", "quality=0"}));
    EXPECT_EQ(healthy.checks[0].detail, "Connected through veth0 (198.18.0.2).");
    // Only the end is compared, since the measured time before it differs from run to run.
    EXPECT_TRUE(healthy.checks[3].detail.endsWith(" ms) using 198.18.0.1.")) << healthy.checks[3].detail.toStdString();
    EXPECT_EQ(healthy.verdict, "Your internet looks healthy.");
    // Proves that the web check really reached the peer through the name captive.test.
    EXPECT_TRUE(web.logLines().contains("GET /check_network_status.txt 200 25 0"));

    // A router that ignores pings: a warning, and quality cannot be measured.
    ASSERT_EQ(QProcess::execute(router.launcher()[0], router.launcher().mid(1) + QStringList{"/usr/sbin/sysctl", "-qw",
                                                                                              "net.ipv4.icmp_echo_ignore_all=1"}),
              0);
    // The same doctor object measures afresh on each run. The internet check stays at 0 although
    // its public DNS address is the muted router, so it does not depend on ping replies.
    const DoctorReport silent = doctor.run({});
    EXPECT_EQ(statuses(silent), (QStringList{"link=0", "router=1", "internet=0", "dns=0", "web=0", "quality=1"}));
    EXPECT_EQ(silent.checks[1].detail,
              "The router (198.18.0.1) does not answer test messages. Some routers ignore them on purpose.");
    EXPECT_EQ(silent.verdict, "Works, with something to improve: Router");
}

namespace {

// A blocking GET of `bytes` from `address`:`port` on a connection left open.
int download(const char* address, quint16 port, qint64 bytes)
{
    // The descriptor is returned on every path, even after a failed connect, so closing it is left
    // to the caller.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &target.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0)
        return fd;
    // HTTP/1.1 keeps the connection open by default, so the end of the body is found by counting
    // bytes, not by waiting for the peer to close.
    const QByteArray request = QStringLiteral("GET /__down?bytes=%1 HTTP/1.1\r\nHost: peer\r\n\r\n").arg(bytes).toLatin1();
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    QByteArray received;
    char buffer[65536];
    for (;;) {
        // Stops once the body is complete. With 100 bytes of headers including the blank line, end
        // is 96, and 300,000 body bytes are reached at 300,100 received.
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end >= 0 && received.size() - end - 4 >= bytes)
            break;
        // A result of 0 means the peer closed and a negative one an error; both end the loop with
        // whatever has arrived.
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, got);
    }
    return fd;
}

} // namespace

// Beyond loopback, behind a router that ignores pings: the health probe's
// delay is the handshake with the connectivity check's host, and traffic
// with another machine counts for the process that made it.
TEST(DoctorInNamespace, DelayAndAppTrafficBehindAPingBlock)
{
    ASSERT_TRUE(remountSysfs());
    test::TestFolder folder;
    Router router;
    QString error;
    ASSERT_TRUE(router.start(&error)) << error.toStdString();
    test::HttpPeer web(folder.file("web"), {routerAddress, 80, {}, {}, 0, router.launcher()});
    ASSERT_TRUE(web.start(&error)) << error.toStdString();
    // The first word of the launcher is the program and mid(1) its arguments. The setting belongs
    // to a network namespace, so only the router goes silent.
    ASSERT_EQ(QProcess::execute(router.launcher()[0], router.launcher().mid(1) + QStringList{"/usr/sbin/sysctl", "-qw",
                                                                                              "net.ipv4.icmp_echo_ignore_all=1"}),
              0);

    const QString root = folder.file("root");
    const SystemProbe probe(root, QString::fromLatin1(routerAddress), DiskHealthReader(root, nullptr, nullptr), {},
                            SystemProbe::currentUid(), {}, [](double timeout) {
                                return Reachability::connectMs(QString::fromLatin1(routerAddress), 80, timeout);
                            });
    // Confirms that ping yields no average here, so the latency checked below must come from the
    // handshake function given to the probe.
    EXPECT_FALSE(Ping::run(QString::fromLatin1(routerAddress), 1, 1).value_or(PingResult{}).avgMs);
    const SystemSnapshot live = probe.liveSnapshot(folder.home(), QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(live.latencyMs);
    EXPECT_GE(*live.latencyMs, 0.0);
    EXPECT_LT(*live.latencyMs, 1000.0);

    constexpr qint64 size = 300'000;
    int connection = -1;
    // The transfer runs while the sample is taken, and the socket is closed only after sample()
    // has returned, so it still exists when sampling ends.
    const QString output = SocketTraffic::sample(0.2, [&] { connection = download(routerAddress, 80, size); });
    ::close(connection);
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Rows carry name and pid between commas, as in ",tests.42,". The closing comma keeps pid 42
    // from matching 421.
    const QString ownRow = QStringLiteral(",%1.%2,").arg(self).arg(QCoreApplication::applicationPid());
    QString own;
    for (const QString& line : output.split(u'\n')) {
        // Header lines are kept along with our own rows, because parse() gets its input in the
        // sampled format; rows of other processes are dropped.
        if (line.startsWith(QLatin1String("time,")) || line.contains(ownRow))
            own += line + u'\n';
    }
    const QList<AppTraffic> apps = AppTrafficMonitor::parse(own);
    const auto mine = std::find_if(apps.cbegin(), apps.cend(), [&](const AppTraffic& app) { return app.name == self; });
    ASSERT_NE(mine, apps.cend()) << output.toStdString();
    EXPECT_GE(mine->bytesIn, std::uint64_t(size));
    // The headers count as well, so up to 1,023 bytes beyond the body are allowed. Counting the
    // transfer twice would give over 600,000 and fail.
    EXPECT_LT(mine->bytesIn, std::uint64_t(size + 1024));
    EXPECT_GT(mine->bytesOut, 0U);
}
