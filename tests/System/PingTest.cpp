/*
 * Tests the ping wrapper from address check to parsed result. Ping::run validates and rebuilds the
 * address, hands the command line to a runner and parses the text that comes back. Most tests
 * replace the runner or call the parser directly; the last two run the real ping, on loopback and
 * in a namespace that ignores echoes, and skip where that is impossible.
 */
#include "Store/SystemCommand.h"
#include "System/Ping.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const char* const kReplies = "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n\n"
                             "--- 127.0.0.1 ping statistics ---\n"
                             "3 packets transmitted, 3 received, 0% packet loss, time 423ms\n"
                             "rtt min/avg/max/mdev = 0.050/0.071/0.094/0.017 ms\n";
const char* const kNoReplies = "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n\n"
                               "--- 127.0.0.1 ping statistics ---\n"
                               "2 packets transmitted, 0 received, 100% packet loss, time 206ms\n\n";

// What the recording runner was asked to start, so that arguments can be checked without running
// ping.
struct Call {
    QString program;
    QStringList arguments;
    double timeout = 0;
};

} // namespace

TEST(Ping, IPv4Literals)
{
    for (const char* host : {"1.2.3.4", "255.255.255.255", "0177.0.0.1", "+1.2.3.4"})
        EXPECT_TRUE(Ping::isIPv4(host)) << host;
    for (const char* host : {"256.1.1.1", "1.2.3", "1.2.3.4.5", "1..2.3", "example.com", "", "1.2.3.x", "-1.2.3.4"})
        EXPECT_FALSE(Ping::isIPv4(host)) << host;
    // Octets are read as decimal and written out again. This matters because inet_aton takes a
    // leading zero as octal: 0177 would become 127 and ping a different host.
    EXPECT_EQ(Ping::canonicalIPv4("0177.000.0.1"), "177.0.0.1");
    EXPECT_EQ(Ping::canonicalIPv4("+1.2.3.4"), "1.2.3.4");
    EXPECT_EQ(Ping::canonicalIPv4("1.2.3"), std::nullopt);
}

TEST(Ping, ArgumentsRebuildTheAddressAndRefusedHostsRunNothing)
{
    QList<Call> calls;
    const Ping::Runner recorder = [&](const QString& program, const QStringList& arguments, double timeout) {
        calls.append({program, arguments, timeout});
        return std::optional<QString>(QString::fromLatin1(kReplies));
    };
    const auto result = Ping::run("0177.0.0.1", 3, 2, recorder);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].program, "/usr/bin/ping");
    EXPECT_EQ(calls[0].arguments, (QStringList{"-n", "-q", "-c", "3", "-i", "0.2", "-W", "2", "177.0.0.1"}));
    EXPECT_EQ(calls[0].timeout, 5.0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->avgMs, 0.071);

    Ping::run("+0.0.0.1", 1, 1, recorder);
    EXPECT_EQ(calls.last().arguments.last(), "0.0.0.1");
    // None of these may reach the runner, hence still 2 calls below. "-c.1.2.3" would otherwise
    // look like an option to ping.
    for (const char* host : {"example.com", "1.2.3", "-c.1.2.3"})
        EXPECT_EQ(Ping::run(host, 1, 1, recorder), std::nullopt) << host;
    EXPECT_EQ(calls.size(), 2);
    const Ping::Runner silent = [](const QString&, const QStringList&, double) { return std::optional<QString>(); };
    EXPECT_EQ(Ping::run("127.0.0.1", 1, 1, silent), std::nullopt);
}

TEST(Ping, ParserOnCapturedAndEdgeOutputs)
{
    const auto replies = Ping::parse(kReplies);
    ASSERT_TRUE(replies);
    EXPECT_EQ(*replies, (PingResult{3, 3, 0.050, 0.071, 0.094, 0.017}));
    EXPECT_EQ(replies->lossPercent(), 0);

    const auto none = Ping::parse(kNoReplies);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, (PingResult{2, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(none->lossPercent(), 100);

    // The BSD form says round-trip and stddev and gives no loss figure here. A nan deviation
    // becomes an absent value while the other three are kept.
    const auto bsd = Ping::parse("3 packets transmitted, 2 received\nround-trip min/avg/max/stddev = 1.0/2.0/3.0/nan ms\n");
    ASSERT_TRUE(bsd);
    EXPECT_EQ(*bsd, (PingResult{3, 2, 1.0, 2.0, 3.0, std::nullopt}));
    EXPECT_EQ(Ping::parse("rtt min/avg/max/mdev = 0.050/0.071/0.094/0.017 ms\n"), std::nullopt);
    // Nothing sent counts as total loss, which avoids dividing by zero. The next line loses 1 of
    // 12, or 8.33 percent.
    EXPECT_EQ((PingResult{0, 0, {}, {}, {}, {}}).lossPercent(), 100);
    EXPECT_NEAR((PingResult{12, 11, {}, {}, {}, {}}).lossPercent(), 8.3333333, 1e-6);
}

TEST(Ping, RealPingOfLoopback)
{
    const auto result = Ping::run("127.0.0.1", 2, 1);
    if (!result)
        GTEST_SKIP() << "ping cannot run here";
    EXPECT_EQ(result->sent, 2);
    EXPECT_EQ(result->received, 2);
    ASSERT_TRUE(result->avgMs);
    EXPECT_GE(*result->avgMs, 0);
}

TEST(Ping, NoReplyInsideANetworkNamespaceThatIgnoresEchoes)
{
    // Tries the same namespace setup without ping first, so a host that forbids it leads to a skip
    // and not a failure. The sysctl applies to the new namespace alone.
    QProcess probe;
    probe.start("/usr/bin/unshare", {"-n", "/bin/sh", "-c", "ip link set lo up && sysctl -qw net.ipv4.icmp_echo_ignore_all=1"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no network namespaces here";
    const Ping::Runner isolated = [](const QString& program, const QStringList& arguments, double timeout) {
        // sh -c takes the next word as $0 and the rest as $@, so exec starts the program with its
        // arguments unchanged and needs no quoting.
        QStringList wrapped{"-n", "/bin/sh", "-c",
                            "ip link set lo up && sysctl -qw net.ipv4.icmp_echo_ignore_all=1 && exec \"$0\" \"$@\"",
                            program};
        wrapped += arguments;
        return SystemCommand::run("/usr/bin/unshare", wrapped, timeout);
    };
    const auto result = Ping::run("127.0.0.1", 1, 1, isolated);
    // ping exits with 1 when no reply arrives, so a nonzero exit code must not discard the output:
    // no answer is a result with 0 received, not a missing one.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->sent, 1);
    EXPECT_EQ(result->received, 0);
    EXPECT_EQ(result->avgMs, std::nullopt);
    EXPECT_EQ(result->lossPercent(), 100);
}
