// Two measurements of the network tool:
//  1. The speed test against the loopback HTTPS peer throttled to a known
//     rate per download connection: the measured download speed beside the
//     rate the peer allows (four connections).
//  2. One traffic sample (socket diagnostics dump, owners from /proc) with
//     2,000 loopback TCP sockets open, beside `ss -tinpH` listing the same.
#include "Network/SpeedTest.h"
#include "Platform/SocketTraffic.h"
#include "Support/HttpPeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora;

namespace {

constexpr qint64 defaultRate = 5'000'000; // bytes per second per connection
constexpr int defaultSockets = 2000;
constexpr int rounds = 5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int speed(const QString& base, qint64 rate, double seconds)
{
    QString error;
    if (!test::makeSelfSignedCertificate(base + QStringLiteral("/tls"), &error)) {
        std::fprintf(stderr, "certificate: %s\n", qPrintable(error));
        return 1;
    }
    test::HttpPeer::Options options;
    options.certificate = base + QStringLiteral("/tls/peer.pem");
    options.key = base + QStringLiteral("/tls/peer.key");
    options.rate = rate;
    test::HttpPeer peer(base + QStringLiteral("/peer"), options);
    if (!peer.start(&error)) {
        std::fprintf(stderr, "peer: %s\n", qPrintable(error));
        return 1;
    }
    NetworkEndpoints endpoints;
    endpoints.speedTestURL = QUrl(peer.base() + u'/');
    QFile ca(options.certificate);
    ca.open(QIODevice::ReadOnly);
    endpoints.speedTestCAs = ca.readAll();
    try {
        const SpeedTestResult result = SpeedTest(endpoints, seconds, 150'000'000).run({});
        const double allowed = double(rate) * SpeedTest::parallelDownloads * 8 / 1e6;
        std::printf("speed test (%.0f s per phase): download %.1f Mbit/s against %.1f Mbit/s allowed (%.0f%%), "
                    "upload %.1f Mbit/s, latency %.2f ms, jitter %.2f ms, %lld bytes\n",
                    seconds, *result.downloadMbps, allowed, *result.downloadMbps / allowed * 100, *result.uploadMbps,
                    *result.latencyMs, *result.jitterMs, static_cast<long long>(result.bytesUsed));
    } catch (const SpeedTestError& failure) {
        std::fprintf(stderr, "speed test failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}

int traffic(int sockets)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(sockets + 256));
    setrlimit(RLIMIT_NOFILE, &limit);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4096);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> open;
    for (int i = 0; i < sockets / 2; ++i) {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            break;
        open.push_back(client);
        const int accepted = ::accept(listener, nullptr, nullptr);
        if (accepted >= 0)
            open.push_back(accepted);
        ::send(client, "x", 1, MSG_NOSIGNAL);
    }
    std::vector<double> ours, ss;
    qsizetype rows = 0, ssRows = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const QString text = SocketTraffic::sample(0);
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);
        rows = text.count(u'\n');
        clock.restart();
        QProcess process;
        process.start(QStringLiteral("ss"), {QStringLiteral("-tinpH")});
        process.waitForFinished(60000);
        ssRows = process.readAllStandardOutput().count('\n');
        ss.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("traffic sample with %zu loopback sockets: %.1f ms (median of %d, two dumps and the owners; %lld text "
                "rows), ss -tinpH %.1f ms (%lld lines)\n",
                open.size(), median(ours), rounds, static_cast<long long>(rows), median(ss),
                static_cast<long long>(ssRows));
    for (int fd : open)
        ::close(fd);
    ::close(listener);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    qint64 rate = defaultRate;
    int sockets = defaultSockets;
    double seconds = 8;
    QString base = QStringLiteral("/home/quenfold-bench-net");
    const QStringList arguments = application.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString value = i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (argument == u"--help") {
            std::printf("bench_network [--rate BYTES_PER_SECOND] [--seconds S] [--sockets N] [--base DIR]\n");
            return 0;
        }
        if (argument == u"--rate")
            rate = value.toLongLong(), ++i;
        else if (argument == u"--seconds")
            seconds = value.toDouble(), ++i;
        else if (argument == u"--sockets")
            sockets = value.toInt(), ++i;
        else if (argument == u"--base")
            base = value, ++i;
    }
    qputenv("QUENFOLD_SOURCE_DIR", VELMORA_SOURCE_DIR);
    QDir(base).removeRecursively();
    QDir().mkpath(base);
    const int speedStatus = speed(base, rate, seconds);
    const int trafficStatus = traffic(sockets);
    return speedStatus || trafficStatus;
}
