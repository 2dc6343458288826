#pragma once

#include "AppModel/HealthServices.h"
#include "Health/HealthMetric.h"
#include "Health/WidgetHealth.h"
#include "System/Insight.h"
#include "System/SystemSnapshot.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {
class HealthHistoryStore;
}

namespace velmora::app {

class AppServices;

// The health features' model: the stored history of hourly checks with the
// insights drawn from it, and live readings repeated while some screen
// shows them (each such screen is one client). Probes and the history file
// run on the thread pool and publish back here. Main thread only; one per run.
class HealthMonitor : public QObject, public WidgetHealth {
    Q_OBJECT
public:
    static constexpr auto liveIntervalKey = "live.interval";
    static constexpr int defaultLiveInterval = 2;
    static constexpr int checkIntervalMs = 3'600'000;
    // The least spacing of stored snapshots within one boot: hourly checks
    // and "Check Now".
    static constexpr double checkSpacing = 3000;
    static constexpr double forcedCheckSpacing = 60;

    // Reads the machine through the app's health services, keeps the
    // history in its health history file and the live interval in its user
    // defaults. `app` outlives the monitor.
    explicit HealthMonitor(AppServices& app, QObject* parent = nullptr);
    ~HealthMonitor() override;

    const QList<SystemSnapshot>& history() const { return m_history; }
    const QList<Insight>& insights() const override { return m_insights; }
    bool isChecking() const { return m_checking; }
    // Why the last snapshot could not be recorded.
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // The newest live reading and when it arrived; kept after live readings stop.
    const std::optional<SystemSnapshot>& live() const { return m_live; }
    const std::optional<QDateTime>& liveUpdatedAt() const { return m_liveUpdatedAt; }
    int liveInterval() const { return m_liveInterval; }
    // The newest stored snapshot (not the live reading).
    std::optional<SystemSnapshot> latest() const;
    // The metric whose detail is open; set by tiles and the widget.
    std::optional<HealthMetric> selectedMetric() const { return m_selectedMetric; }
    void setSelectedMetric(std::optional<HealthMetric> metric);

    // Loads the history, checks once and then hourly. Later calls do nothing.
    void start();
    // Records one snapshot in the background; `force` lowers the spacing to
    // 60 s. Ignored while a check runs.
    void check(bool force);

    // A screen showing live values comes and goes.
    void startLive() override;
    void stopLive() override;
    void selectMetric(HealthMetric metric) override { setSelectedMetric(metric); }
    // The live reading, else the newest stored one.
    std::optional<SystemSnapshot> reading() const override { return m_live ? m_live : latest(); }
    // Takes one of the interval choices; any other value changes nothing.
    void setLiveInterval(int seconds);
    // The timer of live readings: active exactly while there are clients.
    const QTimer& liveTimer() const { return m_liveTimer; }

    // What an insight's button does.
    void perform(Insight::Action action);
    // How settings pages are opened (tests replace the desktop).
    void setLinkOpener(std::function<bool(const QString&)> open) { m_openLink = std::move(open); }

signals:
    // history and insights
    void historyChanged();
    void checkingChanged();
    // live and liveUpdatedAt
    void liveChanged();
    void liveIntervalChanged();
    void selectedMetricChanged();

private:
    void refreshLive();
    void publishHistory(QList<SystemSnapshot> history);

    AppServices& m_app;
    HealthServices m_services;
    std::shared_ptr<HealthHistoryStore> m_store;
    QList<SystemSnapshot> m_history;
    QList<Insight> m_insights;
    bool m_checking = false;
    std::optional<QString> m_errorMessage;
    std::optional<SystemSnapshot> m_live;
    std::optional<QDateTime> m_liveUpdatedAt;
    int m_liveInterval = defaultLiveInterval;
    bool m_liveBusy = false;
    int m_liveClients = 0;
    std::optional<HealthMetric> m_selectedMetric;
    bool m_started = false;
    QTimer m_timer;
    QTimer m_liveTimer;
    std::function<bool(const QString&)> m_openLink;
    // Background work, waited for on destruction.
    QFuture<void> m_checkRun;
    QFuture<void> m_liveRun;
};

} // namespace velmora::app
