/*
 * Checks the path from kernel socket counters to traffic per application. Table tests feed
 * hand-written sample text to AppTrafficMonitor::parse, while a live test downloads from a local
 * peer during a sample and compares the raw socket dump with the parsed result. The remaining
 * tests cover the helpers beneath: loopback detection, process names and the mapping from socket
 * inode to process, the latter two against a made-up proc folder.
 */
#include "Network/AppTrafficMonitor.h"
#include "Platform/SocketTraffic.h"

#include "Support/HttpPeer.h"
#include "Support/TestEnv.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

// Each sample in the output starts with this line. The cases need it twice, since a single sample
// yields no result.
const QString header = "time,,bytes_in,bytes_out,\n";

// A blocking GET of `bytes` from the peer on a connection left open.
int download(quint16 port, qint64 bytes)
{
    // The descriptor is returned on every path, even when connecting fails, and the caller has to
    // close it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fd;
    const QByteArray request = QStringLiteral("GET /__down?bytes=%1 HTTP/1.1\r\nHost: peer\r\n\r\n").arg(bytes).toLatin1();
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    QByteArray received;
    char buffer[65536];
    for (;;) {
        // The connection stays open, so the end is found by counting: with the blank line at
        // offset 100, a body of 300000 bytes is complete at 100 + 4 + 300000 = 300104 received
        // bytes. One more recv() after that would block.
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end >= 0 && received.size() - end - 4 >= bytes)
            break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, got);
    }
    return fd;
}

} // namespace

TEST(AppTrafficMonitor, ParseTheLastSample)
{
    // In the helper case the first sample's 999999 is ignored and the second adds up to 100 + 5 +
    // 0 = 105 in and 20 + 5 + 1 = 26 out. In the 64-bit case 18446744073709551616 is one too many
    // for the type and its row is dropped; the max.3 row would overflow the sum, so it is left out
    // whole, its 1 byte out included. In the last case c leads with 100 bytes in total, and a
    // comes before b at 5 each.
    struct Case {
        const char* name;
        QString output;
        QList<AppTraffic> expected;
    } const cases[] = {
        {"one sample only", header + "1,Mail.354,100,20,\n", {}},
        {"helpers fold into their application",
         header + "1,Browser.402,999999,0,\n" + header
             + "2,Browser Web Content (Prewarmed).811,100,20,\n2,Browser.402,5,5,\n2,Browser Networking.12,0,1,\n",
         {{"Browser", 105, 26}}},
        {"empty name", header + header + "2,,7,3,\n", {{"", 7, 3}}},
        {"text after the last dot is no number", header + header + "2,tool.beta,10,0,\n2,com.example.agent,1,1,\n",
         {{"tool.beta", 10, 0}, {"com.example.agent", 1, 1}}},
        {"idle and malformed rows", header + header + "2,idle.77,0,0,\n2,bad.1,abc,1,\n2,empty.2,,1,\n2,short.3,5\n"
             "2,neg.4,-1,2,\n2,plus.5,+1,2,\n", {}},
        {"counts past 64 bits", header + header + "2,big.1,18446744073709551616,1,\n2,max.2,18446744073709551615,0,\n"
             "2,max.3,18446744073709551615,1,\n", {{"max", 18446744073709551615ULL, 0}}},
        {"busiest first, ties by name", header + header + "2,b.1,5,0,\n2,a.2,0,5,\n2,c.3,1,99,\n",
         {{"c", 1, 99}, {"a", 0, 5}, {"b", 5, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppTrafficMonitor::parse(c.output), c.expected);
    }
}

// A download from a peer on 127.0.0.1: the kernel counts its bytes, but
// traffic between two loopback ends never leaves the machine, so the
// sample leaves it out.
TEST(AppTrafficMonitor, SampleLeavesOutLoopbackConnections)
{
    test::TestFolder folder;
    test::HttpPeer peer(folder.file("peer"), {});
    QString error;
    ASSERT_TRUE(peer.start(&error)) << error.toStdString();
    constexpr qint64 size = 300'000;
    int connection = -1;
    // The descriptor is kept in connection rather than closed in the callback, so that the socket
    // still exists for the dump below.
    const QString output = SocketTraffic::sample(0.2, [&] { connection = download(peer.port(), size); });
    struct stat status{};
    // The inode of the descriptor identifies this socket among all those on the machine. The check
    // also fails if connection is still -1, that is, if the callback never ran.
    ASSERT_EQ(::fstat(connection, &status), 0);
    const QList<SocketTraffic::SocketCounters> sockets = SocketTraffic::dump();
    ::close(connection);
    const auto socket = std::find_if(sockets.cbegin(), sockets.cend(), [&](const SocketTraffic::SocketCounters& s) {
        return s.inode == std::uint64_t(status.st_ino);
    });
    ASSERT_NE(socket, sockets.cend());
    EXPECT_TRUE(socket->loopback);
    // At least, not exactly: the response headers count as received bytes too.
    EXPECT_GE(socket->bytesReceived, std::uint64_t(size));
    // Both %1 become 300000, the requested size and the logged body size, which proves the whole
    // download was served.
    EXPECT_TRUE(peer.logLines().contains(QStringLiteral("GET /__down?bytes=%1 200 %1 0").arg(size)));

    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // ctest runs other processes of this executable side by side, under the
    // same name: only this process's rows (name.pid) count here.
    const QString ownRow = QStringLiteral(",%1.%2,").arg(self).arg(QCoreApplication::applicationPid());
    QString own;
    for (const QString& line : output.split(u'\n')) {
        // The header lines are kept along with the process's own rows, because parse() tells the
        // samples apart by them.
        if (line.startsWith(QLatin1String("time,")) || line.contains(ownRow))
            own += line + u'\n';
    }
    const QList<AppTraffic> apps = AppTrafficMonitor::parse(own);
    const auto mine = std::find_if(apps.cbegin(), apps.cend(), [&](const AppTraffic& app) { return app.name == self; });
    // No row at all is as good as a small one, since parse() leaves out applications without
    // traffic. Other sockets of this process may add a little, but less than the download's size.
    EXPECT_TRUE(mine == apps.cend() || mine->bytesIn < std::uint64_t(size)) << output.toStdString();
}

TEST(SocketTraffic, LoopbackAddresses)
{
    // Addresses are passed in network byte order, so the readable host-order constants are
    // converted here.
    const auto word = [](std::uint32_t host) { return htonl(host); };
    struct Case {
        const char* name;
        int family;
        std::uint32_t address[4];
        bool loopback;
    } const cases[] = {
        {"127.0.0.1", AF_INET, {word(0x7f000001), 0, 0, 0}, true},
        {"127.5.6.7", AF_INET, {word(0x7f050607), 0, 0, 0}, true},
        {"192.0.2.1", AF_INET, {word(0xc0000201), 0, 0, 0}, false},
        {"128.0.0.1", AF_INET, {word(0x80000001), 0, 0, 0}, false},
        {"::1", AF_INET6, {0, 0, 0, word(1)}, true},
        {"::", AF_INET6, {0, 0, 0, 0}, false},
        {"::ffff:127.0.0.1", AF_INET6, {0, 0, word(0xffff), word(0x7f000001)}, true},
        {"::ffff:192.0.2.1", AF_INET6, {0, 0, word(0xffff), word(0xc0000201)}, false},
        {"2001:db8::1", AF_INET6, {word(0x20010db8), 0, 0, word(1)}, false},
        {"another family", AF_UNIX, {word(0x7f000001), 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SocketTraffic::isLoopback(c.family, c.address), c.loopback);
    }
}

TEST(SocketTraffic, NamesWithoutCommasOrLineBreaks)
{
    test::TestFolder folder;
    // A comma or line break in a name would split a row of the comma-separated sample, so
    // "odd,name\nx\n" has to come out as "oddnamex". Process 42 has no entry and gives an empty
    // name.
    folder.write("proc/41/comm", "odd,name\nx\n");
    EXPECT_EQ(SocketTraffic::processName(41, folder.file("proc")), "oddnamex");
    EXPECT_EQ(SocketTraffic::processName(42, folder.file("proc")), "");
    folder.mkdir("proc/43/fd");
    test::makeLink("socket:[777]", folder.file("proc/43/fd/3"));
    test::makeLink("/dev/null", folder.file("proc/43/fd/4"));
    folder.mkdir("proc/40/fd");
    test::makeLink("socket:[777]", folder.file("proc/40/fd/9"));
    // Processes 43 and 40 both hold socket 777, as after a fork; the lower number is expected,
    // although 43 was created first. The link to /dev/null adds no entry.
    EXPECT_EQ(SocketTraffic::socketOwners(folder.file("proc")), (QHash<std::uint64_t, int>{{777, 40}}));
}
