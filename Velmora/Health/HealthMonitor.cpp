/*
 * Runs two kinds of background reading and publishes their results on the main thread: a slow
 * check that adds to the stored history and redraws the insights, and a quick live reading
 * repeated while clients want it. Each kind has a busy flag, so at most one run of it is in
 * flight, and a watcher brings the result back. `start` loads the history and sets the hourly
 * timer going. Calls to `startLive` and `stopLive` must be paired, as their count decides whether
 * the live timer runs.
 */
#include "Health/HealthMonitor.h"

#include "AppModel/AppServices.h"
#include "AppModel/BackgroundPool.h"
#include "Design/IntervalChoices.h"
#include "Design/SystemSettings.h"
#include "Files/SettingsStore.h"
#include "Platform/SystemSettingsLinks.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FailureReason.h"
#include "System/HealthHistoryStore.h"
#include "System/InsightEngine.h"

#include <QFutureWatcher>
#include <QSettings>
#include <QtConcurrent>

#include <algorithm>
#include <exception>

namespace velmora::app {

namespace {

constexpr int millisecondsPerSecond = 1000;

// What the background part of a check gives: the history as it now
// stands, or why the snapshot could not be recorded.
struct CheckOutcome {
    // Meaningful only when `error` is absent; a failed append leaves it empty.
    QList<SystemSnapshot> history;
    std::optional<QString> error;
};

} // namespace

HealthMonitor::HealthMonitor(AppServices& app, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_services(app.healthServices())
    , m_store(std::make_shared<HealthHistoryStore>(app.healthHistoryPath()))
    , m_openLink(openSystemSettings)
{
    // A missing or non-numeric setting leaves `isNumber` false and gives the default of 2 seconds,
    // as does a number that is not among the choices.
    const QVariant stored = app.userDefaults().value(QLatin1String(liveIntervalKey));
    bool isNumber = false;
    const int seconds = stored.toInt(&isNumber);
    // Anything else is replaced for this run, not written back.
    m_liveInterval = isNumber && isIntervalChoice(seconds) ? seconds : defaultLiveInterval;

    // Only configured here; the hourly timer begins in `start`, and the live timer gets its
    // interval in `startLive`.
    m_timer.setInterval(checkIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { check(false); });
    connect(&m_liveTimer, &QTimer::timeout, this, &HealthMonitor::refreshLive);
}

HealthMonitor::~HealthMonitor()
{
    // The background work holds copies of the services; waiting keeps it
    // from outliving what they point at. Its results are dropped.
    m_checkRun.waitForFinished();
    // A future that was never assigned counts as finished, so this returns at once if no live
    // reading was made.
    m_liveRun.waitForFinished();
}

std::optional<SystemSnapshot> HealthMonitor::latest() const
{
    if (m_history.isEmpty())
        return std::nullopt;
    return m_history.last();
}

void HealthMonitor::setSelectedMetric(std::optional<HealthMetric> metric)
{
    // Setting the same value again emits nothing, so a handler that repeats the current selection
    // cannot start a loop.
    if (metric == m_selectedMetric)
        return;
    m_selectedMetric = metric;
    emit selectedMetricChanged();
}

void HealthMonitor::start()
{
    if (m_started)
        return;
    m_started = true;
    // Loaded on the calling thread before the first check, so stored readings show while that
    // check runs and the load cannot overlap its append.
    publishHistory(m_store->load());
    check(false);
    m_timer.start();
}

void HealthMonitor::publishHistory(QList<SystemSnapshot> history)
{
    // The history is replaced first because the insights are computed from it, and the signal
    // comes last so that its handlers see the two in step.
    m_history = std::move(history);
    m_insights = InsightEngine::analyze(m_history, m_services.now());
    emit historyChanged();
}

void HealthMonitor::check(bool force)
{
    // A request made during a check is dropped, not queued, even a forced one.
    if (m_checking)
        return;
    m_checking = true;
    emit checkingChanged();

    // The worker gets copies and a shared pointer instead of `this`, so it never touches members
    // that the main thread may be changing.
    const auto snapshot = m_services.snapshot;
    const QDateTime now = m_services.now();
    const std::shared_ptr<HealthHistoryStore> store = m_store;
    // With a stored snapshot 1200 s old, a forced check clears its 60 s spacing while an hourly
    // one falls short of 3000 s.
    const double spacing = force ? forcedCheckSpacing : checkSpacing;
    auto* watcher = new QFutureWatcher<CheckOutcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const CheckOutcome outcome = watcher->result();
        watcher->deleteLater();
        // On failure the history and insights already on show are left as they are.
        if (outcome.error) {
            m_errorMessage = outcome.error;
            m_app.log().error(QStringLiteral("health"),
                              QStringLiteral("Could not record a health snapshot: ") + *outcome.error);
        } else {
            publishHistory(outcome.history);
        }
        // Cleared after publishing, so handlers of `historyChanged` still find a check in
        // progress.
        m_checking = false;
        emit checkingChanged();
    });
    const QFuture<CheckOutcome> run = QtConcurrent::run(&backgroundPool(), [snapshot, now, store, spacing] {
        const SystemSnapshot taken = snapshot(true, now);
        CheckOutcome outcome;
        try {
            outcome.history = store->append(taken, spacing);
        } catch (const std::exception& error) {
            outcome.error = failureDescription(error);
        }
        return outcome;
    });
    m_checkRun = run;
    // Set after the connection is made, so a run that finishes at once is still reported.
    watcher->setFuture(run);
}

void HealthMonitor::refreshLive()
{
    // A reading that falls due while another is in flight is dropped.
    if (m_liveBusy)
        return;
    m_liveBusy = true;
    const auto liveSnapshot = m_services.liveSnapshot;
    const QDateTime now = m_services.now();
    auto* watcher = new QFutureWatcher<SystemSnapshot>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        m_live = watcher->result();
        watcher->deleteLater();
        // The time of arrival, not the `now` given to the probe, which was taken before the work
        // began.
        m_liveUpdatedAt = m_services.now();
        m_liveBusy = false;
        emit liveChanged();
    });
    const QFuture<SystemSnapshot> run = QtConcurrent::run(&backgroundPool(), [liveSnapshot, now] { return liveSnapshot(now); });
    m_liveRun = run;
    watcher->setFuture(run);
}

void HealthMonitor::startLive()
{
    // Counted even when the timer already runs; a second screen then joins the current rhythm
    // without an extra reading.
    ++m_liveClients;
    if (m_liveTimer.isActive())
        return;
    refreshLive();
    m_liveTimer.start(m_liveInterval * millisecondsPerSecond);
}

void HealthMonitor::stopLive()
{
    // Held at zero so that a surplus call cannot push the count to -1, which would make a later
    // client's departure miss the zero test.
    m_liveClients = std::max(0, m_liveClients - 1);
    if (m_liveClients == 0)
        m_liveTimer.stop();
}

void HealthMonitor::setLiveInterval(int seconds)
{
    if (!isIntervalChoice(seconds) || seconds == m_liveInterval)
        return;
    m_liveInterval = seconds;
    m_app.userDefaults().setValue(QLatin1String(liveIntervalKey), seconds);
    emit liveIntervalChanged();
    if (!m_liveTimer.isActive())
        return;
    // Starting a running timer again drops the old countdown; the reading that follows makes the
    // change visible at once.
    m_liveTimer.start(m_liveInterval * millisecondsPerSecond);
    refreshLive();
}

void HealthMonitor::perform(Insight::Action action)
{
    switch (action) {
    case Insight::Action::freeUpSpace: m_app.setSelection(SidebarItem::cleaner); break;
    case Insight::Action::diskHealth: m_app.setSelection(SidebarItem::diskHealth); break;
    case Insight::Action::network: m_app.setSelection(SidebarItem::network); break;
    case Insight::Action::loginItems:
        // Calling an empty std::function throws, and `setLinkOpener` accepts one.
        if (m_openLink)
            m_openLink(QString::fromLatin1(SystemSettingsLinks::loginItems));
        break;
    case Insight::Action::none: break;
    }
}

} // namespace velmora::app
