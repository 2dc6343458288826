/*
 * Keeps all state on the main thread and moves slow work to a pool. A task holds copies of the
 * engine function and a guarded pointer, and hands its results to post(), which changes the
 * members and emits the signal on the main thread. The busy flags are set before a task starts and
 * cleared by its last posted step. Live rates take another path: a timer calls tick(), which reads
 * the counters directly and compares them with the previous reading.
 */
#include "Network/NetworkModel.h"

#include "AppModel/BackgroundPool.h"
#include "Network/NetworkDoctor.h"
#include "Store/Localization.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace velmora::app {

NetworkEngines NetworkEngines::live(const NetworkEndpoints& endpoints, const QString& root)
{
    NetworkEngines engines;
    // The functions capture by value, so the engines may outlive `endpoints`, `root` and the local
    // doctor.
    engines.snapshot = [root] { return NetworkInfo::snapshot(root); };
    engines.counters = [root] { return NetworkInfo::internetTraffic(root); };
    const NetworkDoctor doctor(endpoints, DoctorEnvironment::live(endpoints));
    engines.doctor = [doctor](const std::function<void(const DoctorCheck&)>& onCheck) { return doctor.run(onCheck); };
    engines.speedTest = [endpoints](const std::function<void(const SpeedTestPhase&)>& progress, std::stop_token stop) {
        return SpeedTest(endpoints, NetworkModel::speedTestSeconds, NetworkModel::speedTestMaxBytes).run(progress, stop);
    };
    engines.sampler = [](double seconds) { return AppTrafficMonitor::sample(seconds); };
    engines.nowMs = [] {
        // The clock starts at the first call and is shared by all engines made here, so only
        // differences between readings mean something.
        static const QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return clock.elapsed();
    };
    engines.speedTestServer = endpoints.speedTestServer();
    return engines;
}

NetworkModel::NetworkModel(NetworkEngines engines, QObject* parent) : QObject(parent), m_engines(std::move(engines)) {}

NetworkModel::~NetworkModel()
{
    // The running test stops at its next check; its results are dropped.
    if (m_speedStop)
        m_speedStop->request_stop();
}

void NetworkModel::post(const QPointer<NetworkModel>& guard, std::function<void(NetworkModel&)> apply)
{
    // Queued on the application object, which outlives every model: calls
    // keep the order they were posted in, and a model gone meanwhile is
    // skipped.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, apply = std::move(apply)] {
            // Tested on the main thread, where the model lives, so it cannot be deleted from
            // elsewhere between the test and the call.
            if (guard)
                apply(*guard);
        },
        Qt::QueuedConnection);
}

void NetworkModel::refresh()
{
    // Copied so that the task never touches the model, which may be deleted during the read.
    // Overlapping calls are not held back; each publishes its own snapshot.
    auto read = m_engines.snapshot;
    (void)QtConcurrent::run(&backgroundPool(), [read, guard = QPointer<NetworkModel>(this)] {
        NetworkSnapshot snapshot = read();
        post(guard, [snapshot = std::move(snapshot)](NetworkModel& model) {
            model.m_snapshot = snapshot;
            emit model.snapshotChanged();
        });
    });
}

void NetworkModel::startLive()
{
    refresh();
    if (m_rateTimer)
        return;
    // A new baseline, so that the first tick does not average over the whole pause since
    // stopLive().
    m_lastCounters = Counters{m_engines.nowMs(), m_engines.counters()};
    m_rateTimer = new QTimer(this);
    m_rateTimer->setInterval(rateIntervalMs);
    connect(m_rateTimer, &QTimer::timeout, this, &NetworkModel::tick);
    m_rateTimer->start();
}

void NetworkModel::stopLive()
{
    delete m_rateTimer;
    // isLive() and startLive() take this pointer as the running flag, so it must not keep the
    // deleted timer. The last rates stay readable.
    m_rateTimer = nullptr;
}

void NetworkModel::tick()
{
    const qint64 now = m_engines.nowMs();
    QMap<QString, TrafficCounter> current = m_engines.counters();
    if (m_lastCounters) {
        // The floor prevents a division by zero and inflated rates when ticks come close together:
        // 5,000 bytes after 20 ms count as 5,000 / 0.1 = 50,000 bytes per second, not 250,000.
        const double seconds = std::max(minimumTickSeconds, double(now - m_lastCounters->atMs) / 1000.0);
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            const auto before = m_lastCounters->byInterface.constFind(it.key());
            if (before == m_lastCounters->byInterface.cend())
                continue; // new since the last tick
            // A restarted or wrapped counter adds nothing, not even its
            // other direction.
            if (it->bytesIn < before->bytesIn || it->bytesOut < before->bytesOut)
                continue;
            received += it->bytesIn - before->bytesIn;
            sent += it->bytesOut - before->bytesOut;
        }
        m_downRate = double(received) / seconds;
        m_upRate = double(sent) / seconds;
        emit ratesChanged();
    }
    // Replaced as a whole, so an interface skipped as new or restarted has a baseline for the next
    // tick, and one that vanished is forgotten.
    m_lastCounters = Counters{now, std::move(current)};
}

void NetworkModel::refreshApps()
{
    if (m_loadingApps)
        return;
    m_loadingApps = true;
    // Announces the loading state; the previous list stays in place until the new sample replaces
    // it.
    emit appsChanged();
    auto sampler = m_engines.sampler;
    (void)QtConcurrent::run(&backgroundPool(), [sampler, guard = QPointer<NetworkModel>(this)] {
        QList<AppTraffic> apps = sampler(appSampleSeconds);
        post(guard, [apps = std::move(apps)](NetworkModel& model) {
            model.m_apps = apps;
            model.m_loadingApps = false;
            model.m_appsMeasured = true;
            emit model.appsChanged();
        });
    });
}

void NetworkModel::diagnose()
{
    if (m_diagnosing)
        return;
    m_diagnosing = true;
    m_doctorChecks.clear();
    m_doctorReport.reset();
    emit doctorChanged();
    auto doctor = m_engines.doctor;
    (void)QtConcurrent::run(&backgroundPool(), [doctor, guard = QPointer<NetworkModel>(this)] {
        // The doctor calls back on the pool thread. Each check is copied and posted at once, so
        // the list grows during the run and is filled before the report lands.
        const DoctorReport report = doctor([guard](const DoctorCheck& check) {
            post(guard, [check](NetworkModel& model) {
                model.m_doctorChecks.append(check);
                emit model.doctorChanged();
            });
        });
        post(guard, [report](NetworkModel& model) {
            // The report's own list replaces the collected one, so checks and report agree from
            // here on.
            model.m_doctorChecks = report.checks;
            model.m_doctorReport = report;
            model.m_diagnosing = false;
            emit model.doctorChanged();
            model.refresh();
        });
    });
}

void NetworkModel::runSpeedTest()
{
    if (m_speedRunning)
        return;
    m_speedRunning = true;
    m_speedError.reset();
    m_speed = SpeedTestResult();
    emit speedChanged();
    // A stop request cannot be taken back, so each run needs a new source; with a reused one, a
    // test started after a cancelled one would stop at once.
    m_speedStop = std::make_shared<std::stop_source>();
    auto test = m_engines.speedTest;
    (void)QtConcurrent::run(&backgroundPool(), [test, stop = m_speedStop, guard = QPointer<NetworkModel>(this)] {
        const auto progress = [guard](const SpeedTestPhase& phase) {
            post(guard, [phase](NetworkModel& model) {
                model.m_speedPhase = phase;
                switch (phase.kind()) {
                case SpeedTestPhase::Kind::latency: break;
                case SpeedTestPhase::Kind::latencyMeasured:
                    model.m_speed.latencyMs = phase.value();
                    model.m_speed.jitterMs = phase.jitter();
                    break;
                case SpeedTestPhase::Kind::download: model.m_speed.downloadMbps = phase.value(); break;
                case SpeedTestPhase::Kind::upload: model.m_speed.uploadMbps = phase.value(); break;
                }
                emit model.speedChanged();
            });
        };
        std::optional<SpeedTestResult> result;
        std::optional<QString> error;
        try {
            result = test(progress, stop->get_token());
        } catch (const SpeedTestError& failure) {
            // Cancelling also ends as an error text, so m_speedError covers both outcomes.
            error = failure.kind() == SpeedTestError::Kind::cancelled
                        ? L("Cancelled.")
                        : L("The speed test could not finish: %@", {failure.reason()});
        }
        post(guard, [result, error](NetworkModel& model) {
            // After a failure the figures measured so far stay beside the error; after a success
            // the final result replaces them and the error is empty.
            if (result)
                model.m_speed = *result;
            model.m_speedError = error;
            model.m_speedPhase.reset();
            model.m_speedRunning = false;
            emit model.speedChanged();
        });
    });
}

void NetworkModel::cancelSpeedTest()
{
    // This only asks: m_speedRunning stays true until the task posts its last step, so no new test
    // can start before then. Before the first run there is no source to ask.
    if (m_speedStop)
        m_speedStop->request_stop();
}

} // namespace velmora::app
