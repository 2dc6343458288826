#pragma once

#include "AppModel/PanelIcon.h"
#include "Store/SavingsEntry.h"
#include "System/HealthAlert.h"

#include <QDateTime>
#include <QFuture>
#include <QFutureInterface>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

class QSettings;
class QTimer;

namespace velmora::app {

class AppServices;
class WatchService;

// The alerts tool's state: looks once an hour (and on request) for the
// conditions that need the user's attention, publishes them, and while
// alerts are on posts each as a desktop notification, again only after its
// repeat period while the condition lasts; once a month it announces the
// space freed in the previous calendar month. Also keeps the savings ledger's
// entries, read again after every recorded saving. Holds the application
// model without owning it; its choices live in the application's user
// defaults. Main thread only: the probe runs on the thread pool and hands
// its result back through a queued call.
class AlertsModel : public QObject {
    Q_OBJECT
public:
    // Reads the machine and returns the conditions that hold at `now` (the
    // model's clock, read on the main thread when the check starts). Runs
    // on the thread pool; must not throw.
    using Probe = std::function<QList<HealthAlert>(const QDateTime& now)>;
    using Clock = std::function<QDateTime()>;

    static constexpr int checkIntervalSeconds = 3600;
    static constexpr auto enabledKey = "alerts.enabled";
    static constexpr auto lastSentKey = "alerts.lastSent";
    static constexpr auto lastAnnouncedKey = "report.lastAnnounced";
    // The monthly announcement's notification id and the section it opens.
    static constexpr auto reportID = "report";
    static constexpr auto reportSection = "report";

    // `probe` takes the readings; nothing runs until start() or check().
    AlertsModel(AppServices& app, Probe probe, QObject* parent = nullptr);
    ~AlertsModel() override;

    // Replaces the clock and the calendar that decides where months begin
    // (the system clock and time zone by default).
    void setClock(Clock now, QTimeZone calendar);
    // Posts through `watch` instead of the application's service (tests).
    void setWatchService(WatchService* watch) { m_watch = watch; }

    const QList<HealthAlert>& current() const { return m_current; }
    const std::optional<QDateTime>& checkedAt() const { return m_checkedAt; }
    bool isChecking() const { return m_isChecking; }
    const QList<SavingsEntry>& entries() const { return m_entries; }
    const std::optional<QString>& reportError() const { return m_reportError; }

    // This run's panel icon, as the shell set it up at launch (shown until
    // told otherwise), and what the screen says of it: notifications need
    // the program running, which closing its window ends without the icon.
    PanelIcon panelIcon() const { return m_panelIcon; }
    void setPanelIcon(PanelIcon icon) { m_panelIcon = icon; }
    QString runningNote() const;

    bool enabled() const { return m_enabled; }
    // Stores the switch; switching on starts a check at once.
    void setEnabled(bool enabled);

    // Once: reads the ledger, checks, then checks again every hour. A
    // second call does nothing.
    void start();
    // The hourly timer; null until start().
    QTimer* timer() const { return m_timer; }

    // Starts a check and returns at once; while one runs, leaves it (and
    // work()) as it is.
    void check();
    // Finishes after the whole of the latest check: probe, publishing, the
    // sending pass and the announcement. Finished before the first check.
    QFuture<void> work() const { return m_work; }

    // Reads the savings ledger: publishes its entries and clears the
    // error, or keeps the entries and sets the error.
    void reloadEntries();

signals:
    void changed();

private:
    QDateTime now() const;
    QSettings& defaults() const;
    WatchService& watch() const;
    void finishCheck(const QList<HealthAlert>& alerts);
    void send(const QList<HealthAlert>& alerts);
    void announceReport();
    QHash<QString, QDateTime> storedLastSent() const;
    std::optional<QDateTime> storedLastAnnounced() const;

    AppServices& m_app;
    Probe m_probe;
    Clock m_now;
    QTimeZone m_calendar = QTimeZone::systemTimeZone();
    WatchService* m_watch = nullptr;
    QList<HealthAlert> m_current;
    std::optional<QDateTime> m_checkedAt;
    bool m_isChecking = false;
    QList<SavingsEntry> m_entries;
    std::optional<QString> m_reportError;
    bool m_enabled = true;
    PanelIcon m_panelIcon = PanelIcon::shown;
    QTimer* m_timer = nullptr;
    QFuture<void> m_work;
    QFutureInterface<void> m_done; // behind m_work while a check runs
    QFuture<QList<HealthAlert>> m_probing;
};

} // namespace velmora::app
