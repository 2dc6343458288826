/*
 * Measures latency, download and upload against the speed-test endpoint in one blocking call.
 * run() sends latency probes one after another, then keeps several downloads going, then several
 * uploads, and turns the byte counts and elapsed times into rates. All phases share one Session,
 * which owns the network manager and the event loop. Transfer handlers run on the calling thread
 * while that loop spins, so the counters need no lock. A stop request from another thread wakes
 * the loop, and the run then leaves by throwing SpeedTestError::cancelled().
 */
#include "Network/SpeedTest.h"

#include "Store/FailureReason.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr double bitsPerByte = 8;
constexpr double bitsPerMegabit = 1e6;

// Decimal megabits per second: 12,500,000 bytes in 2 s give 50. A zero or negative time gives 0
// instead of a division by zero.
double megabits(qint64 bytes, double seconds)
{
    return seconds > 0 ? double(bytes) * bitsPerByte / seconds / bitsPerMegabit : 0;
}

double secondsOf(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// The network manager of one run with its event loop. Every request is
// aborted when the session ends, whichever way the run leaves.
class Session {
public:
    Session(const NetworkEndpoints& endpoints, std::stop_token stop)
        : m_base(endpoints.speedTestURL),
          m_ssl(QSslConfiguration::defaultConfiguration()),
          m_stop(std::move(stop)),
          // Runs on the stopping thread: only a queued call may reach the loop.
          m_wake(m_stop, [this] { QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection); })
    {
        // A given list replaces the default authorities instead of adding to them; an empty one
        // leaves the system's configuration as it is.
        if (!endpoints.speedTestCAs.isEmpty())
            m_ssl.setCaCertificates(QSslCertificate::fromData(endpoints.speedTestCAs, QSsl::Pem));
    }
    ~Session()
    {
        // Their handlers point into the run's frame, which is gone by now.
        for (QNetworkReply* reply : m_manager.findChildren<QNetworkReply*>()) {
            // abort() emits finished() synchronously, so the handlers have to be detached first.
            // The replies are children of the manager and are deleted with it.
            reply->disconnect();
            if (reply->isRunning())
                reply->abort();
        }
    }

    bool stopped() const { return m_stop.stop_requested(); }

    QNetworkRequest request(const QString& path, int timeoutMs) const
    {
        QNetworkRequest request(m_base.resolved(QUrl(path)));
        // Over HTTP/2 parallel requests to one host would share a single connection; HTTP/1.1 lets
        // simultaneous transfers use connections of their own.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setTransferTimeout(timeoutMs);
        request.setSslConfiguration(m_ssl);
        return request;
    }

    QNetworkAccessManager& manager() { return m_manager; }
    QEventLoop& loop() { return m_loop; }

    // Runs the loop for `ms`; false when the run was cancelled meanwhile.
    bool wait(int ms)
    {
        if (stopped())
            return false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        timer.start(ms);
        m_loop.exec();
        // The timer and a stop request both end the loop the same way, so the token tells which it
        // was.
        return !stopped();
    }

private:
    QUrl m_base;
    QSslConfiguration m_ssl;
    QNetworkAccessManager m_manager;
    QEventLoop m_loop;
    std::stop_token m_stop;
    // Declared last, so it is built after the loop and token it uses and destroyed before them.
    // Its destructor waits for a callback still running on another thread, which therefore never
    // meets a dead loop.
    std::stop_callback<std::function<void()>> m_wake;
};

// One latency probe: a complete answer to "__down?bytes=0". Any HTTP answer
// counts, error statuses included; a transport failure throws.
void probe(Session& session)
{
    QNetworkReply* reply = session.manager().get(session.request(QStringLiteral("__down?bytes=0"), SpeedTest::requestTimeoutMs));
    QObject::connect(reply, &QNetworkReply::finished, &session.loop(), &QEventLoop::quit);
    // The transfer time-out restarts with every byte; this bounds the whole.
    QTimer deadline;
    deadline.setSingleShot(true);
    // The abort makes the reply finish, which quits the loop. If the status line had already
    // arrived, the probe still counts as answered.
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(SpeedTest::requestTimeoutMs);
    // Quitting the loop does not prove the reply is done, so both conditions are tested again
    // after each return.
    while (!reply->isFinished() && !session.stopped())
        session.loop().exec();
    if (session.stopped())
        throw SpeedTestError::cancelled();
    const bool httpAnswer = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const FailureReason reason = reasonOf(reply->error());
    const bool failed = reply->error() != QNetworkReply::NoError && !httpAnswer;
    if (failed) // the system's own message is English: the log keeps it, the screen shows the reason
        logSystemFailure(QStringLiteral("Speed test probe:"), reply->errorString());
    reply->deleteLater();
    if (failed)
        throw SpeedTestError::requestFailed(reasonText(reason));
}

} // namespace

// `seconds` and `maxBytes` limit the download and the upload separately, so one run may use up to
// about twice either.
SpeedTest::SpeedTest(NetworkEndpoints endpoints, double seconds, qint64 maxBytes)
    : m_endpoints(std::move(endpoints)), m_seconds(seconds), m_maxBytes(maxBytes)
{
}

std::pair<double, double> SpeedTest::latencyOf(QList<double> samples)
{
    if (samples.isEmpty())
        return {0, 0};
    std::sort(samples.begin(), samples.end());
    double spread = 0;
    for (qsizetype i = 1; i < samples.size(); ++i)
        spread += std::abs(samples[i] - samples[i - 1]);
    // The latency is the median, the upper of the middle two for an even count: 10, 20, 30, 40
    // give 30. The divisor is at least 1, so a single sample gives 0 and not 0/0.
    return {samples[samples.size() / 2], spread / double(std::max<qsizetype>(samples.size() - 1, 1))};
}

// `progress` may be empty; otherwise it is called on this thread, between loop passes, and holds
// up the measurement while it runs.
SpeedTestResult SpeedTest::run(const std::function<void(const SpeedTestPhase&)>& progress, std::stop_token stop)
{
    const auto report = [&](const SpeedTestPhase& phase) {
        if (progress)
            progress(phase);
    };
    // Declared before the counters, so it outlives them when an exception unwinds; the loop is not
    // running then, so no handler fires in between.
    Session session(m_endpoints, std::move(stop));

    report(SpeedTestPhase::latency());
    QList<double> samples;
    for (int i = 0; i < latencyProbes; ++i) {
        if (session.stopped())
            throw SpeedTestError::cancelled();
        QElapsedTimer clock;
        clock.start();
        probe(session);
        // The first probe also pays for the name lookup and the TCP and TLS handshakes. Later ones
        // can reuse its connection, so only they are sampled.
        if (i > 0)
            samples.append(secondsOf(clock) * 1000.0);
    }
    const auto [latency, jitter] = latencyOf(samples);
    report(SpeedTestPhase::latencyMeasured(latency, jitter));

    // Download: bytes are counted as they arrive and dropped.
    qint64 received = 0;
    // Finished replies stay listed; the count below passes over them.
    QList<QNetworkReply*> downloads;
    const auto startDownload = [&] {
        QNetworkReply* reply = session.manager().get(
            session.request(QStringLiteral("__down?bytes=%1").arg(downloadRequestBytes), requestTimeoutMs));
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&received, reply] {
            received += reply->skip(reply->bytesAvailable());
        });
        downloads.append(reply);
    };
    QElapsedTimer downloadClock;
    downloadClock.start();
    for (int i = 0; i < parallelDownloads; ++i)
        startDownload();
    while (secondsOf(downloadClock) < m_seconds) {
        if (!session.wait(passMs))
            throw SpeedTestError::cancelled();
        // The average since the phase began, not the speed of the last pass.
        report(SpeedTestPhase::download(megabits(received, secondsOf(downloadClock))));
        // Checked once per pass, so the total can exceed the limit by what one pass brings in.
        if (received >= m_maxBytes)
            break;
        // At most one replacement starts per pass: if two transfers end together, full parallelism
        // returns after two passes.
        const auto running = std::count_if(downloads.cbegin(), downloads.cend(), [](QNetworkReply* r) { return r->isRunning(); });
        if (running < parallelDownloads)
            startDownload();
    }
    // Read before the abort, and stop listening: an aborted upload reports
    // its progress as 0 once more.
    const qint64 downloadBytes = received;
    // Downloads still under way would compete with the uploads for the link.
    for (QNetworkReply* reply : downloads) {
        reply->disconnect();
        if (reply->isRunning())
            reply->abort();
    }
    const double downloadSeconds = secondsOf(downloadClock);

    // Random bytes do not compress, so nothing on the way can shrink them and flatter the rate.
    // The fill counts 32-bit words, so the size must be a multiple of four for every byte to be
    // set.
    QByteArray body(uploadBodyBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(body.data()), body.size() / qsizetype(sizeof(quint32)));

    // Upload: each request's running total, keyed by our own counter.
    QHash<int, qint64> sent;
    int nextUpload = 0;
    QList<QNetworkReply*> uploads;
    const auto sentSum = [&] {
        qint64 sum = 0;
        for (qint64 bytes : sent)
            sum += bytes;
        return sum;
    };
    const auto startUpload = [&] {
        QNetworkRequest request = session.request(QStringLiteral("__up"), uploadTimeoutMs);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        QNetworkReply* reply = session.manager().post(request, body);
        // Captured by value, so each upload keeps its own entry and finished ones still count in
        // the sum.
        const int id = nextUpload++;
        // Qt reports 0 of 0 once more when an upload has finished: a total
        // never goes back.
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&sent, id](qint64 bytesSent, qint64) {
            // A new id starts from 0. Reports of 400, 1000 and then 0 leave 1000.
            sent[id] = std::max(sent.value(id), bytesSent);
        });
        uploads.append(reply);
    };
    QElapsedTimer uploadClock;
    uploadClock.start();
    for (int i = 0; i < parallelUploads; ++i)
        startUpload();
    while (secondsOf(uploadClock) < m_seconds) {
        if (!session.wait(passMs))
            throw SpeedTestError::cancelled();
        report(SpeedTestPhase::upload(megabits(sentSum(), secondsOf(uploadClock))));
        if (sentSum() >= m_maxBytes)
            break;
        const auto running = std::count_if(uploads.cbegin(), uploads.cend(), [](QNetworkReply* r) { return r->isRunning(); });
        if (running < parallelUploads)
            startUpload();
    }
    // Includes what unfinished uploads have sent so far.
    const qint64 uploadBytes = sentSum();
    for (QNetworkReply* reply : uploads) {
        reply->disconnect();
        if (reply->isRunning())
            reply->abort();
    }
    const double uploadSeconds = secondsOf(uploadClock);

    SpeedTestResult result;
    result.latencyMs = latency;
    result.jitterMs = jitter;
    result.downloadMbps = megabits(downloadBytes, downloadSeconds);
    result.uploadMbps = megabits(uploadBytes, uploadSeconds);
    // Body bytes of the two transfer phases; the latency probes and HTTP headers are not counted.
    result.bytesUsed = downloadBytes + uploadBytes;
    return result;
}

} // namespace velmora
