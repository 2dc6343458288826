#include "Network/Reachability.h"

#include "Support/HttpPeer.h"
#include "Support/TestEnv.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpServer>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora;
using Web = Reachability::WebResult;

namespace {

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

TEST(Reachability, TcpListenerAndClosedPort)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(Reachability::tcp("127.0.0.1", server.serverPort(), 5));

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Reachability::tcp("127.0.0.1", closedPort(), 30));
    // Refused at once, long before the time-out.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(Reachability::tcp("127.0.0.1", 0, 1));
}

// The handshake's time stands in for ping's round trip where ping is
// blocked: a listener by name and by address answers, a closed port not.
TEST(Reachability, ConnectTimeOfTheHandshake)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        // A bare system without /etc/hosts has no name for the loopback.
        if (!QHostInfo::fromName(QString::fromLatin1(host)).addresses().contains(QHostAddress(QHostAddress::LocalHost)))
            continue;
        const std::optional<double> ms = Reachability::connectMs(host, server.serverPort(), 5);
        ASSERT_TRUE(ms);
        EXPECT_GE(*ms, 0.0);
        EXPECT_LT(*ms, 5000.0);
    }
    EXPECT_EQ(Reachability::connectMs("127.0.0.1", closedPort(), 5), std::nullopt);
    EXPECT_EQ(Reachability::connectMs("127.0.0.1", 0, 1), std::nullopt);
}

TEST(Reachability, TcpTimesOutOnAFullBacklog)
{
    // listen(0) takes one connection into its queue; later handshakes get no
    // answer at all, like a host that drops packets.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const quint16 port = ntohs(address.sin_port);
    const int queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(queued, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Reachability::tcp("127.0.0.1", port, 0.5));
    EXPECT_GE(clock.elapsed(), 500);
    ::close(queued);
    ::close(listener);
}

TEST(Reachability, WebAgainstTheLoopbackPeer)
{
    test::TestFolder folder;
    test::HttpPeer peer(folder.file("peer"), {});
    QString error;
    ASSERT_TRUE(peer.start(&error)) << error.toStdString();
    const QByteArray online = ConnectivityCheck::networkManagerResponse;
    struct Case {
        const char* page; // guise and page on the peer
        QByteArray response;
        Web expected;
    } const cases[] = {
        {"/check_network_status.txt", online, Web::ok()},
        {"/portal/check_network_status.txt", online, Web::loginPage()},
        {"/redirect/check_network_status.txt", online, Web::loginPage()},
        {"/missing/check_network_status.txt", online, Web::loginPage()},
        {"/endless/check_network_status.txt", online, Web::loginPage()},
        {"/generate_204", "", Web::ok()},
        {"/portal/generate_204", "", Web::loginPage()},
        // A page that is not the one expected is no proof of the web either.
        {"/generate_204", online, Web::loginPage()},
        {"/check_network_status.txt", "", Web::loginPage()},
        {"/check_network_status.txt", "online", Web::loginPage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " expecting " + c.response.toStdString());
        const ConnectivityCheck check{QUrl(peer.base() + QString::fromLatin1(c.page)), c.response};
        EXPECT_EQ(Reachability::web(check, 10), c.expected);
    }
    const QStringList log = peer.logLines();
    EXPECT_TRUE(log.contains("GET /redirect/check_network_status.txt 302 0 0")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("GET /login 200 79 0")) << log.join('\n').toStdString();

    // Off the main thread, as the doctor calls it.
    const ConnectivityCheck success{QUrl(peer.base() + QStringLiteral("/check_network_status.txt")), online};
    EXPECT_EQ(QtConcurrent::run([&] { return Reachability::web(success, 10); }).result(), Web::ok());
}

TEST(Reachability, WebTransportFailureCarriesTheTranslatedReason)
{
    const ConnectivityCheck closed{QUrl(QStringLiteral("http://127.0.0.1:%1/check_network_status.txt").arg(closedPort())),
                                   ConnectivityCheck::networkManagerResponse};
    const Web refused = Reachability::web(closed, 5);
    EXPECT_EQ(refused, Web::failed("the connection was refused"));
    EXPECT_NE(Web::failed("a"), Web::failed("b"));
    EXPECT_NE(Web::ok(), Web::loginPage());
}
