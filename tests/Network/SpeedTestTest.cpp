/*
 * Runs SpeedTest against an HTTPS peer on this machine and checks its latency arithmetic on fixed
 * samples. The fixture makes a self-signed certificate, starts the peer and stores its URL and
 * certificate in m_endpoints, which the tests pass on, copy or alter. What a run did is judged
 * from three sides: the phases handed to its callback, the result or error it ends with, and the
 * request log of the peer. A test calls start() before anything else, since logged() and the
 * endpoints depend on the running peer.
 */
#include "Network/SpeedTest.h"

#include "Support/HttpPeer.h"
#include "Support/TestEnv.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace velmora;
using Kind = SpeedTestPhase::Kind;

namespace {

class SpeedTestPeer : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros need that. A rate of 0 is the default; the cap test
    // passes a value to slow the peer down.
    void start(qint64 rate = 0)
    {
        QString error;
        ASSERT_TRUE(test::makeSelfSignedCertificate(m_folder.file("tls"), &error)) << error.toStdString();
        test::HttpPeer::Options options;
        options.certificate = m_folder.file("tls/peer.pem");
        options.key = m_folder.file("tls/peer.key");
        options.rate = rate;
        m_peer = std::make_unique<test::HttpPeer>(m_folder.file("peer"), options);
        ASSERT_TRUE(m_peer->start(&error)) << error.toStdString();
        m_endpoints.speedTestURL = QUrl(m_peer->base() + u'/');
        // A self-signed certificate is its own issuer, so handing it over as the CA is what lets
        // the client accept the peer.
        m_endpoints.speedTestCAs = test::contents(options.certificate);
    }

    // filter() keeps lines that contain the text, so a shorter text counts more: "GET /__down"
    // covers requests with any query and status. The count runs from the start of the peer, not
    // from the last run.
    int logged(const QString& prefix) const { return int(m_peer->logLines().filter(prefix).size()); }

    // Members are destroyed in reverse order, so the peer goes before the folder that holds its
    // files.
    test::TestFolder m_folder;
    std::unique_ptr<test::HttpPeer> m_peer;
    NetworkEndpoints m_endpoints;
};

// Merges neighbouring phases of the same kind, because the number of progress reports depends on
// timing. Download, download, upload becomes download, upload; a return to an earlier kind would
// still show.
QList<Kind> kinds(const QList<SpeedTestPhase>& phases)
{
    QList<Kind> out;
    for (const SpeedTestPhase& phase : phases)
        if (out.isEmpty() || out.last() != phase.kind())
            out.append(phase.kind());
    return out;
}

} // namespace

TEST(SpeedTestMath, MedianAndJitterOfSortedSamples)
{
    // With an even count the upper middle sample is taken: sorted, 10 to 80 gives 50, not 45. The
    // expected jitter of 10 is the gap between sorted neighbours; in the order given the gaps
    // would be 30, 70, 50 and so on.
    EXPECT_EQ(SpeedTest::latencyOf({40, 10, 80, 30, 20, 70, 50, 60}), (std::pair<double, double>{50, 10}));
    EXPECT_EQ(SpeedTest::latencyOf({5}), (std::pair<double, double>{5, 0}));
    EXPECT_EQ(SpeedTest::latencyOf({}), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(SpeedTest::latencyOf({9, 1, 5}), (std::pair<double, double>{5, 4}));
}

TEST_F(SpeedTestPeer, SmallRunMeasuresEverything)
{
    start();
    QList<SpeedTestPhase> phases;
    const SpeedTestResult result =
        SpeedTest(m_endpoints, 1.5, 1'000'000'000).run([&](const SpeedTestPhase& phase) { phases.append(phase); });
    EXPECT_EQ(kinds(phases), (QList<Kind>{Kind::latency, Kind::latencyMeasured, Kind::download, Kind::upload}));
    // Fatal on purpose: the lines below dereference these optionals.
    ASSERT_TRUE(result.latencyMs && result.jitterMs && result.downloadMbps && result.uploadMbps);
    // Index 1 holds only if the latency phase is announced once, which kinds() would not reveal.
    EXPECT_EQ(phases[1], SpeedTestPhase::latencyMeasured(*result.latencyMs, *result.jitterMs));
    EXPECT_GT(*result.downloadMbps, 0);
    EXPECT_GT(*result.uploadMbps, 0);
    EXPECT_GT(result.bytesUsed, 0);
    // Uploads that finished within the phase still count: the phase lasts
    // at most a pass or so beyond its 1.5 s.
    const int finishedUploads = logged("POST /__up 200 0 5000000");
    // Each finished upload is 5,000,000 bytes, or 40 Mbit. Spread over 2.5 s, the 1.5 s budget
    // plus a second of slack, it adds 16 Mbps to the lower bound, so three uploads demand at least
    // 48.
    EXPECT_GE(*result.uploadMbps, finishedUploads * 5e6 * 8 / 1e6 / 2.5);
    // Nine probes, the first one only warming the connection.
    EXPECT_EQ(logged("GET /__down?bytes=0 200 0 0"), SpeedTest::latencyProbes);
}

TEST_F(SpeedTestPeer, TheCapEndsEachPhaseAtThatPass)
{
    start(2'000'000);
    QList<SpeedTestPhase> phases;
    QElapsedTimer clock;
    clock.start();
    const SpeedTestResult result =
        SpeedTest(m_endpoints, 30, 100'000).run([&](const SpeedTestPhase& phase) { phases.append(phase); });
    // Both phases ended on the cap, long before their 30 s budgets.
    EXPECT_LT(clock.elapsed(), 30'000);
    EXPECT_EQ(kinds(phases), (QList<Kind>{Kind::latency, Kind::latencyMeasured, Kind::download, Kind::upload}));
    // The cap of 100,000 bytes applies to download and upload separately, hence twice that in
    // total.
    EXPECT_GE(result.bytesUsed, 200'000);
}

TEST_F(SpeedTestPeer, NotFoundAnswersStillCompleteTheProbes)
{
    start();
    m_endpoints.speedTestURL = QUrl(m_peer->base() + QStringLiteral("/nothing/"));
    const SpeedTestResult result = SpeedTest(m_endpoints, 0.3, 1'000'000).run({});
    EXPECT_TRUE(result.latencyMs);
    // A 404 is still a full round trip, so the probes are timed and counted as usual.
    EXPECT_EQ(logged("GET /nothing/__down?bytes=0 404"), SpeedTest::latencyProbes);
}

TEST_F(SpeedTestPeer, FailuresAndCancellation)
{
    start();
    // Nothing listens: the first probe fails the run with its error.
    NetworkEndpoints refused = m_endpoints;
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    // The port is read while the server still listens, as serverPort() returns 0 after close().
    refused.speedTestURL = QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    try {
        SpeedTest(refused, 0.3, 1000).run({});
        ADD_FAILURE() << "no error";
    } catch (const SpeedTestError& error) {
        EXPECT_EQ(error, SpeedTestError::requestFailed("the connection was refused"));
    }

    // The system's store does not know the peer's certificate.
    NetworkEndpoints unknown = m_endpoints;
    // Only the copy loses its CA, so the cancellation cases below can still reach the peer.
    unknown.speedTestCAs.clear();
    try {
        SpeedTest(unknown, 0.3, 1000).run({});
        ADD_FAILURE() << "no error";
    } catch (const SpeedTestError& error) {
        EXPECT_EQ(error, SpeedTestError::requestFailed("the server's certificate is not trusted"));
    }
    // The handshake fails before any request is sent, so the log stays empty.
    EXPECT_EQ(logged("GET /__down"), 0);

    // Cancelled before the first probe.
    std::stop_source early;
    early.request_stop();
    QList<SpeedTestPhase> phases;
    EXPECT_THROW(SpeedTest(m_endpoints, 0.3, 1000).run([&](const SpeedTestPhase& p) { phases.append(p); }, early.get_token()),
                 SpeedTestError);
    // The latency phase is announced even when the stop was requested beforehand, but no probe
    // goes out.
    EXPECT_EQ(phases, QList<SpeedTestPhase>{SpeedTestPhase::latency()});
    EXPECT_EQ(logged("GET /__down"), 0);

    // Cancelled during the download phase: no upload follows.
    std::stop_source during;
    phases.clear();
    try {
        // The large budget and cap keep the download from ending by itself before the stop
        // requested in the callback takes effect.
        SpeedTest(m_endpoints, 30, 1'000'000'000).run([&](const SpeedTestPhase& p) {
            phases.append(p);
            if (p.kind() == Kind::download)
                during.request_stop();
        }, during.get_token());
        ADD_FAILURE() << "no error";
    } catch (const SpeedTestError& error) {
        EXPECT_EQ(error, SpeedTestError::cancelled());
    }
    EXPECT_EQ(kinds(phases), (QList<Kind>{Kind::latency, Kind::latencyMeasured, Kind::download}));
}
