/*
 * Runs a health check in the background at a fixed interval or on request, publishes what it found
 * and posts notifications about it. A pass goes from check() through the probe on the thread pool
 * to finishCheck(), and from there, while alerts are enabled, to send() and announceReport(). The
 * switch and the record of earlier posts live in the user defaults, so they last across launches.
 * m_isChecking admits one pass at a time, and completing m_done, the future behind work(), is the
 * last step of a pass.
 */
#include "Health/AlertsModel.h"

#include "AppModel/AppServices.h"
#include "AppModel/BackgroundPool.h"
#include "AppModel/LedgerRead.h"
#include "AppModel/WatchService.h"
#include "Files/SettingsStore.h"
#include "Store/ByteCountFormatter.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"
#include "Store/MonthlyReport.h"
#include "System/HealthAlertEngine.h"

#include <QFutureWatcher>
#include <QLocale>
#include <QSettings>
#include <QTimer>
#include <QVariantMap>
#include <QtConcurrent>

namespace velmora::app {

namespace {

constexpr auto alertsCategory = "alerts";

// Gives work() a completed future before the first check; a default-made QFuture would count as
// cancelled as well.
QFuture<void> finished()
{
    QFutureInterface<void> done;
    done.reportStarted();
    done.reportFinished();
    return done.future();
}

std::optional<QDateTime> dateOf(const QVariant& value)
{
    // Other types are refused instead of converted, and text that does not parse gives nothing, so
    // callers treat a damaged entry like a missing one.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QString textOf(const QDateTime& date)
{
    // UTC with milliseconds is a form that dateOf() reads back to the same moment.
    return date.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

AlertsModel::AlertsModel(AppServices& app, Probe probe, QObject* parent)
    : QObject(parent), m_app(app), m_probe(std::move(probe)), m_work(finished())
{
    // A missing value, or one that is not a bool, leaves alerts on.
    const QVariant stored = defaults().value(QString::fromLatin1(enabledKey));
    m_enabled = stored.typeId() == QMetaType::Bool ? stored.toBool() : true;
}

AlertsModel::~AlertsModel()
{
    // The probe holds only its own copies; waiting keeps it from outliving
    // what they point at. Its result is dropped.
    m_probing.waitForFinished();
    // The interrupted pass will not reach finishCheck(), so its future is completed here;
    // otherwise anyone waiting on work() would wait forever.
    if (m_isChecking)
        m_done.reportFinished();
}

void AlertsModel::setClock(Clock now, QTimeZone calendar)
{
    m_now = std::move(now);
    m_calendar = std::move(calendar);
}

QDateTime AlertsModel::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

QSettings& AlertsModel::defaults() const
{
    return m_app.userDefaults();
}

WatchService& AlertsModel::watch() const
{
    return m_watch ? *m_watch : m_app.watch();
}

QString AlertsModel::runningNote() const
{
    switch (m_panelIcon) {
    case PanelIcon::shown:
        break;
    case PanelIcon::turnedOff:
        return L("Notifications arrive only while Quenfold is running. With its panel widget turned off, closing "
                 "Quenfold's windows quits it, so turn this on to get them after every login. The same warning "
                 "repeats at most every 3 days.");
    case PanelIcon::unavailable:
        return L("Notifications arrive only while Quenfold is running. This desktop shows no panel icons, so closing "
                 "Quenfold's windows quits it: turn this on to get them after every login. The same warning repeats "
                 "at most every 3 days.");
    }
    return L("Notifications arrive only while Quenfold is running. It keeps running in the menu bar after you close "
             "its window, so turn this on to always get them. The same warning repeats at most every 3 days.");
}

void AlertsModel::setEnabled(bool enabled)
{
    // Set before check() is called. If a pass is already running, check() returns at once, but
    // that pass reads m_enabled when it ends and so still sends. Switching off midway silences it
    // in the same way.
    m_enabled = enabled;
    defaults().setValue(QString::fromLatin1(enabledKey), enabled);
    emit changed();
    if (enabled)
        check();
}

void AlertsModel::start()
{
    if (m_timer)
        return;
    reloadEntries();
    // Called directly because the timer first fires after a full interval, 3600 * 1000 = 3,600,000
    // ms.
    check();
    m_timer = new QTimer(this);
    m_timer->setInterval(checkIntervalSeconds * 1000);
    connect(m_timer, &QTimer::timeout, this, &AlertsModel::check);
    m_timer->start();
}

void AlertsModel::check()
{
    if (m_isChecking)
        return;
    m_isChecking = true;
    emit changed();

    // A finished interface cannot serve again, so each pass gets a new one. A future taken from
    // work() earlier stays tied to its own pass.
    m_done = QFutureInterface<void>();
    m_done.reportStarted();
    m_work = m_done.future();
    auto* watcher = new QFutureWatcher<QList<HealthAlert>>(this);
    // Connected before setFuture(), so that a probe that ends quickly is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const QList<HealthAlert> alerts = watcher->result();
        watcher->deleteLater();
        finishCheck(alerts);
    });
    // The task works on copies and so does not touch the model's members from the pool thread. An
    // empty probe yields an empty list.
    const Probe probe = m_probe;
    const QDateTime at = now();
    m_probing = QtConcurrent::run(&backgroundPool(), [probe, at] { return probe ? probe(at) : QList<HealthAlert>(); });
    watcher->setFuture(m_probing);
}

void AlertsModel::finishCheck(const QList<HealthAlert>& alerts)
{
    m_current = alerts;
    m_checkedAt = now();
    // Cleared before the signal, so listeners find the check over and its results in place.
    m_isChecking = false;
    emit changed();

    if (m_enabled) {
        WatchService& service = watch();
        // The question runs by itself; this pass does not wait for its answer.
        if (!service.notificationsAllowed().has_value())
            service.requestNotificationPermission();
        send(alerts);
        announceReport();
    }
    m_done.reportFinished();
}

QHash<QString, QDateTime> AlertsModel::storedLastSent() const
{
    QHash<QString, QDateTime> lastSent;
    const QVariant stored = defaults().value(QString::fromLatin1(lastSentKey));
    if (stored.typeId() != QMetaType::QVariantMap)
        return lastSent;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // An entry that is no date counts as never sent.
        if (const std::optional<QDateTime> date = dateOf(it.value()))
            lastSent.insert(it.key(), *date);
    }
    return lastSent;
}

std::optional<QDateTime> AlertsModel::storedLastAnnounced() const
{
    return dateOf(defaults().value(QString::fromLatin1(lastAnnouncedKey)));
}

void AlertsModel::send(const QList<HealthAlert>& alerts)
{
    // A post overwrites the alert's time, while an alert not yet due keeps its earlier one. The
    // hourly pass therefore does not push the next notification back.
    QHash<QString, QDateTime> lastSent = storedLastSent();
    for (const HealthAlert& alert : HealthAlertEngine::due(alerts, lastSent, now())) {
        watch().postAlert(alert.id, alert.title, alert.body, toRaw(alert.target));
        lastSent.insert(alert.id, now());
        m_app.log().info(QString::fromLatin1(alertsCategory), QStringLiteral("Alert sent: ") + alert.id);
    }

    // Only the current conditions keep their time, so one that clears and
    // comes back is sent again at once.
    QVariantMap kept;
    for (const HealthAlert& alert : alerts) {
        const auto found = lastSent.constFind(alert.id);
        if (found != lastSent.cend())
            kept.insert(alert.id, textOf(*found));
    }
    defaults().setValue(QString::fromLatin1(lastSentKey), kept);
}

void AlertsModel::announceReport()
{
    // Read first, so that savings recorded since the last read count towards the report.
    reloadEntries();
    const std::optional<MonthlyReport> report =
        MonthlyReport::toAnnounce(m_entries, storedLastAnnounced(), now(), m_calendar);
    if (!report)
        return;
    // The month is taken in the model's calendar: 1 May 00:00 at UTC+2 is 30 April 22:00 in UTC,
    // where month() would give 4 instead of 5.
    const int month = report->month.toTimeZone(m_calendar).date().month();
    const QString monthName = QLocale(Localization::loadedLanguage()).standaloneMonthName(month, QLocale::LongFormat);
    // The report is of the month before: the title names it, the text says "last month".
    watch().postAlert(QString::fromLatin1(reportID), L("Your report for %@", {monthName}),
                      L("You cleaned up %@ last month. Click to see the details.", {formatFileBytes(report->bytes)}),
                      QString::fromLatin1(reportSection));
    // Stores the month reported and not the time of posting; toAnnounce() gets it back on the next
    // pass.
    defaults().setValue(QString::fromLatin1(lastAnnouncedKey), textOf(report->month));
}

void AlertsModel::reloadEntries()
{
    LedgerRead read = readLedger(m_app.savings(), m_app.log());
    if (read.entries)
        m_entries = std::move(*read.entries);
    m_reportError = std::move(read.error);
    emit changed();
}

} // namespace velmora::app
