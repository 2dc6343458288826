#pragma once

#include "Network/AppTrafficMonitor.h"
#include "Network/DoctorCheck.h"
#include "Network/NetworkEndpoints.h"
#include "Network/SpeedTest.h"
#include "System/NetworkInfo.h"
#include "System/NetworkSnapshot.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QTimer;

namespace velmora::app {

// What the network screen's model runs, made by one small factory so that
// tests and screenshots give fixtures instead. Every function is called on a
// pool thread except `counters` and `nowMs`, which the rate timer calls on
// the main thread.
struct NetworkEngines {
    std::function<NetworkSnapshot()> snapshot;
    // The counters of the interfaces that carry the machine's internet
    // traffic (NetworkInfo::internetTraffic), as the statistics count them.
    std::function<QMap<QString, TrafficCounter>()> counters;
    std::function<DoctorReport(const std::function<void(const DoctorCheck&)>& onCheck)> doctor;
    std::function<SpeedTestResult(const std::function<void(const SpeedTestPhase&)>& progress, std::stop_token stop)> speedTest;
    std::function<QList<AppTraffic>(double seconds)> sampler;
    // A monotonic clock in milliseconds.
    std::function<qint64()> nowMs;
    // The host name of the speed-test service, as the screen quotes it.
    QString speedTestServer;

    // This machine's readers (its kernel files under `root`), the doctor and
    // the speed test aimed at `endpoints`.
    static NetworkEngines live(const NetworkEndpoints& endpoints, const QString& root = QStringLiteral("/"));
};

// The network screen's state: the snapshot, live rates over the interfaces
// the counters engine gives, traffic per application, the doctor's checks
// and report, and the speed test's phase, result and error. Main thread
// only; the slow work runs on the global pool and comes back as queued
// calls, in the order it was reported, dropped once the model is gone.
// Diagnosis, traffic sample and speed test are independent; a second
// request of a running one is ignored.
class NetworkModel : public QObject {
    Q_OBJECT
public:
    static constexpr int rateIntervalMs = 1000;
    static constexpr double minimumTickSeconds = 0.1;
    static constexpr double appSampleSeconds = 2;
    static constexpr double speedTestSeconds = 8;
    static constexpr qint64 speedTestMaxBytes = 150'000'000;

    explicit NetworkModel(NetworkEngines engines, QObject* parent = nullptr);
    ~NetworkModel() override;

    const std::optional<NetworkSnapshot>& snapshot() const { return m_snapshot; }
    double downRate() const { return m_downRate; } // bytes per second
    double upRate() const { return m_upRate; }
    const QList<AppTraffic>& apps() const { return m_apps; }
    bool loadingApps() const { return m_loadingApps; }
    // Whether a sample has finished since the model was made (an empty
    // `apps` then means that no app used the network).
    bool appsMeasured() const { return m_appsMeasured; }
    const QList<DoctorCheck>& doctorChecks() const { return m_doctorChecks; }
    const std::optional<DoctorReport>& doctorReport() const { return m_doctorReport; }
    bool diagnosing() const { return m_diagnosing; }
    const SpeedTestResult& speed() const { return m_speed; }
    const std::optional<SpeedTestPhase>& speedPhase() const { return m_speedPhase; }
    bool speedRunning() const { return m_speedRunning; }
    const std::optional<QString>& speedError() const { return m_speedError; }
    bool isLive() const { return m_rateTimer != nullptr; }
    const QString& speedTestServer() const { return m_engines.speedTestServer; }

    // Reads a new snapshot in the background and publishes it.
    void refresh();
    // refresh(), then the one-second rates unless they already run.
    void startLive();
    void stopLive();
    // One step of the rates (the timer's); public so that tests drive it.
    void tick();
    void refreshApps();
    void diagnose();
    void runSpeedTest();
    void cancelSpeedTest();

signals:
    void snapshotChanged();
    void ratesChanged();
    void appsChanged();
    void doctorChanged();
    void speedChanged();

private:
    // Runs `apply` on the main thread after what was queued before, unless
    // the model is gone by then. Safe from any thread.
    static void post(const QPointer<NetworkModel>& guard, std::function<void(NetworkModel&)> apply);

    NetworkEngines m_engines;
    std::optional<NetworkSnapshot> m_snapshot;
    double m_downRate = 0;
    double m_upRate = 0;
    QList<AppTraffic> m_apps;
    bool m_loadingApps = false;
    bool m_appsMeasured = false;
    QList<DoctorCheck> m_doctorChecks;
    std::optional<DoctorReport> m_doctorReport;
    bool m_diagnosing = false;
    SpeedTestResult m_speed;
    std::optional<SpeedTestPhase> m_speedPhase;
    bool m_speedRunning = false;
    std::optional<QString> m_speedError;

    QTimer* m_rateTimer = nullptr;
    struct Counters {
        qint64 atMs = 0;
        QMap<QString, TrafficCounter> byInterface;
    };
    std::optional<Counters> m_lastCounters;
    // Shared with the running test, which checks it.
    std::shared_ptr<std::stop_source> m_speedStop;
};

} // namespace velmora::app
