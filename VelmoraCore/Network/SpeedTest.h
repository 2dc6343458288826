#pragma once

#include "Network/NetworkEndpoints.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

namespace velmora {

// The measures of one speed test; absent until measured.
struct SpeedTestResult {
    std::optional<double> latencyMs;
    std::optional<double> jitterMs;
    std::optional<double> downloadMbps; // 10^6 bits per second
    std::optional<double> uploadMbps;
    qint64 bytesUsed = 0; // download and upload phases, not the latency probes
    bool operator==(const SpeedTestResult&) const = default;
};

// One progress report of a running speed test.
class SpeedTestPhase {
public:
    enum class Kind { latency, latencyMeasured, download, upload };

    static SpeedTestPhase latency() { return {Kind::latency, 0, 0}; }
    static SpeedTestPhase latencyMeasured(double ms, double jitter) { return {Kind::latencyMeasured, ms, jitter}; }
    // Mbit/s measured since the phase began.
    static SpeedTestPhase download(double mbps) { return {Kind::download, mbps, 0}; }
    static SpeedTestPhase upload(double mbps) { return {Kind::upload, mbps, 0}; }

    Kind kind() const { return m_kind; }
    // The latency in ms, or the speed in Mbit/s.
    double value() const { return m_value; }
    double jitter() const { return m_jitter; }
    bool operator==(const SpeedTestPhase&) const = default;

private:
    SpeedTestPhase(Kind kind, double value, double jitter) : m_kind(kind), m_value(value), m_jitter(jitter) {}
    Kind m_kind;
    double m_value;
    double m_jitter;
};

// Why a speed test ended without a result.
class SpeedTestError : public std::exception {
public:
    enum class Kind { cancelled, requestFailed };

    static SpeedTestError cancelled() { return SpeedTestError(Kind::cancelled, {}); }
    // `reason` is the failure's reason in the interface language (FailureReason).
    static SpeedTestError requestFailed(const QString& reason) { return SpeedTestError(Kind::requestFailed, reason); }

    Kind kind() const { return m_kind; }
    const QString& reason() const { return m_reason; }
    const char* what() const noexcept override { return m_what.constData(); }
    bool operator==(const SpeedTestError& other) const { return m_kind == other.m_kind && m_reason == other.m_reason; }

private:
    SpeedTestError(Kind kind, QString reason)
        : m_kind(kind), m_reason(std::move(reason)),
          m_what(kind == Kind::cancelled ? QByteArray("cancelled") : m_reason.toUtf8())
    {
    }
    Kind m_kind;
    QString m_reason;
    QByteArray m_what;
};

// Measures latency, jitter, download and upload speed against the HTTPS
// speed-test service of the endpoints ("__down?bytes=N", "__up"). One object
// serves one run. The run blocks its thread and drives a network manager of
// its own with a local event loop there, so call it on a pool thread (tests
// may call it on the main thread). HTTP/2 is off, so the parallel requests
// are real parallel HTTP/1.1 connections. Certificates are fully checked,
// against the endpoints' CAs when given, else the system's store. Download
// bodies are counted and dropped, never kept.
class SpeedTest {
public:
    static constexpr int latencyProbes = 9; // the first only warms the connection
    static constexpr int parallelDownloads = 4;
    static constexpr int parallelUploads = 3;
    static constexpr int passMs = 250;
    static constexpr qint64 downloadRequestBytes = 25'000'000;
    static constexpr qint64 uploadBodyBytes = 5'000'000;
    static constexpr int requestTimeoutMs = 15'000; // also the bound of one whole probe
    static constexpr int uploadTimeoutMs = 60'000;

    SpeedTest(NetworkEndpoints endpoints, double seconds, qint64 maxBytes);

    // Runs the test and returns all four measures. `progress` is called on
    // this thread: `latency`, `latencyMeasured`, then `download` and `upload`
    // every pass. Throws SpeedTestError::cancelled when `stop` is requested
    // (checked before each latency probe and during every wait), and
    // requestFailed with the request's error when a latency probe fails to
    // reach the server; HTTP error statuses count as answers.
    SpeedTestResult run(const std::function<void(const SpeedTestPhase&)>& progress, std::stop_token stop = {});

    // Latency (the element at count/2 of the sorted samples) and jitter (the
    // mean absolute difference of sorted neighbours); (0, 0) for no samples.
    static std::pair<double, double> latencyOf(QList<double> samples);

private:
    NetworkEndpoints m_endpoints;
    double m_seconds;
    qint64 m_maxBytes;
};

} // namespace velmora
