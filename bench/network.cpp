// Two measurements of the network tool:
//  1. The speed test against the loopback HTTPS peer throttled to a known
//     rate per download connection: the measured download speed beside the
//     rate the peer allows (four connections).
//  2. One traffic sample (socket diagnostics dump, owners from /proc) with
//     2,000 loopback TCP sockets open, beside `ss -tinpH` listing the same:
//     both whole processes (the sample in a child of this program that
//     prints it), their output read, as medians of interleaved rounds with
//     the order rotated; the bytes in and out the sample gives this
//     program's sockets are compared with the sums of ss' lines for them.
#include "BenchSupport.h"
#include "Network/SpeedTest.h"
#include "Platform/SocketTraffic.h"
#include "Support/HttpPeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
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

using bench::median;

// A byte total of -1 means no row matched. ssTotals starts from 0 instead, so a sample that lacks
// this process can't pass for one with no traffic.
struct Totals {
    long long sockets = 0;
    long long in = -1;
    long long out = -1;
    bool operator==(const Totals&) const = default;
};

// This process's row in the first sample of the traffic text (rows
// "time,name.pid,in,out," after a header "time,,bytes_in,bytes_out,").
Totals sampleTotals(const std::string& text, int pid)
{
    Totals totals;
    // The leading dot makes the whole pid match: with pid 234 the suffix ".234" doesn't fit
    // "name.1234", while a bare "234" would.
    const std::string suffix = "." + std::to_string(pid);
    int headers = 0;
    size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline ends at the end of the text. start then becomes size + 1,
        // which ends the loop.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const QList<QByteArray> fields = QByteArray::fromStdString(text.substr(start, end - start)).split(',');
        start = end + 1;
        // A full row ends in a comma and so splits into five fields, the last one empty. Shorter
        // lines, blank ones included, are skipped before fields[1] to fields[3] are read.
        if (fields.size() < 4)
            continue;
        if (fields[1].isEmpty()) {
            // The second header starts the next sample. Stopping there keeps its rows from
            // overwriting the totals of the first.
            if (++headers > 1)
                break;
            continue;
        }
        if (fields[1].endsWith(QByteArray::fromStdString(suffix))) {
            totals.in = fields[2].toLongLong();
            totals.out = fields[3].toLongLong();
        }
    }
    return totals;
}

// Reads one "name:value" item from a counter line, or 0 if the line doesn't have it. The space in
// the search keeps a longer name with the same ending from matching. For " bytes_acked:57" the
// number starts at + 11 + 2, past the space, the name and the colon, and strtoll stops at the
// first character that isn't a digit.
long long counter(const std::string& line, const char* name)
{
    const size_t at = line.find(std::string(" ") + name + ":");
    return at == std::string::npos ? 0 : std::strtoll(line.c_str() + at + std::strlen(name) + 2, nullptr, 10);
}

// The sums of ss -tinpH's lines for this process's sockets: each socket's
// line names its owners ("pid=N,"), and the line after it carries its
// counters (bytes_received, bytes_acked).
Totals ssTotals(const std::string& text, int pid)
{
    Totals totals{0, 0, 0};
    // The closing comma keeps pid 12 from matching "pid=123,".
    const std::string owner = "pid=" + std::to_string(pid) + ",";
    bool ours = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // An indented line belongs to the socket line before it, so it is counted by the value of
        // ours set there. A socket line always sets ours again, so one socket's counters can't go
        // to another.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (ours) {
                totals.in += counter(line, "bytes_received");
                totals.out += counter(line, "bytes_acked");
            }
            continue;
        }
        ours = line.find(owner) != std::string::npos;
        totals.sockets += ours ? 1 : 0;
    }
    return totals;
}

// Returns 1 if the certificate, the peer or the test itself fails. The measured speed is only
// printed and never changes the status. The certificate files must exist before the peer is given
// their paths.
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
    // The peer's certificate is self-signed, so it is handed to the client as its own CA. Without
    // it the HTTPS connections would not verify.
    QFile ca(options.certificate);
    ca.open(QIODevice::ReadOnly);
    endpoints.speedTestCAs = ca.readAll();
    try {
        const SpeedTestResult result = SpeedTest(endpoints, seconds, 150'000'000).run({});
        // Bytes per second become megabits over all connections: 5,000,000 × 4 × 8 / 1e6 = 160
        // Mbit/s at the default rate.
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

// Opens the sockets, runs both contenders against them and returns 0 only if their figures agree.
// Each connection gives two sockets, so 2,000 sockets take 1,000 connections. One byte is sent
// over each, so there is traffic to compare.
int traffic(int sockets)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Room for the sockets plus 256 other descriptors, 2,256 by default, capped at the hard limit.
    // If that is too low for a new client, socket gives -1, connect fails and the loop below ends
    // early. The report and the check use open.size(), not the number asked for.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(sockets + 256));
    setrlimit(RLIMIT_NOFILE, &limit);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one at bind. getsockname then writes it into
    // address, which the clients connect to.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4096);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> open;
    for (int i = 0; i < sockets / 2; ++i) {
        // Close-on-exec matters here: a contender that inherited these descriptors would become a
        // second owner of every socket and disturb the figures by process.
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            break;
        open.push_back(client);
        // One thread can play both ends because the kernel completes the connection in the listen
        // backlog before accept is called. Accepting at once keeps that backlog short.
        const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0)
            open.push_back(accepted);
        ::send(client, "x", 1, MSG_NOSIGNAL);
    }
    // The sockets belong to this process, not to the child that prints the sample, so both outputs
    // are searched for this pid.
    const int pid = int(::getpid());
    const std::vector<std::string> contenders[2] = {{bench::selfPath(), "--sample"}, {"ss", "-tinpH"}};
    std::vector<double> walls[2], cpus[2];
    std::string outputs[2];
    // index names the contender whatever its place in the round. Times are kept for every round,
    // but each output replaces the one before, so the comparison uses the last round. Nothing is
    // sent between rounds, so the byte counters stay still.
    bench::interleavedRounds(rounds, 2, [&](size_t index, int) {
        const bench::ProcessRun run = bench::runProcess(contenders[index]);
        walls[index].push_back(run.wall * 1e3);
        cpus[index].push_back(run.cpu * 1e3);
        outputs[index] = run.output;
    });
    const Totals sampled = sampleTotals(outputs[0], pid);
    const Totals listed = ssTotals(outputs[1], pid);
    // The listener isn't in open, and ss without -l doesn't list it either, so the socket counts
    // can match exactly.
    const bool same = sampled.in == listed.in && sampled.out == listed.out && listed.sockets == qsizetype(open.size());
    std::printf("traffic sample with %zu loopback sockets, whole processes, output read, medians of %d interleaved "
                "rounds (order rotated):\n"
                "  sample (two dumps and the owners)  %.1f ms wall, %.1f ms CPU\n"
                "  ss -tinpH                          %.1f ms wall, %.1f ms CPU\n"
                "  sample / ss %.2fx\n",
                open.size(), rounds, median(walls[0]), median(cpus[0]), median(walls[1]), median(cpus[1]),
                median(walls[0]) / median(walls[1]));
    std::printf("  this process: sample %lld bytes in, %lld out; ss %lld sockets, %lld bytes in, %lld out: %s\n",
                sampled.in, sampled.out, listed.sockets, listed.in, listed.out, same ? "the same" : "DIFFERENT");
    for (int fd : open)
        ::close(fd);
    ::close(listener);
    return same ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    bench::programName = "bench_network";
    // The child's mode comes before the application object and the option loop, so its timed run
    // holds little besides the sample. A short write gives exit code 1.
    if (argc == 2 && std::strcmp(argv[1], "--sample") == 0) {
        const QByteArray text = velmora::SocketTraffic::sample(0).toUtf8();
        return std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size()) ? 0 : 1;
    }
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
    // Whatever the base folder holds is deleted before the run, so --base must name a folder with
    // nothing to keep.
    QDir(base).removeRecursively();
    QDir().mkpath(base);
    // The traffic part runs even if the speed test failed. Either failure makes the exit code 1.
    const int speedStatus = speed(base, rate, seconds);
    const int trafficStatus = traffic(sockets);
    return speedStatus || trafficStatus;
}
