/*
 * Stands between the widget panels and the settings, the health source and the main window's
 * selection. The choice of metrics is not cached: chosen() decodes the stored text at each call,
 * and setChosen writes it back and signals, so listeners read it anew. Readings and warnings are
 * likewise pulled on request, while the monitor's change signals are passed on as readingChanged.
 * Without a health source, readings and warnings are empty and live claims do nothing.
 */
#include "Shell/Widget/WidgetModel.h"

#include "AppModel/AppModel.h"
#include "Health/HealthMonitor.h"
#include "Health/WidgetHealth.h"
#include "Shell/Widget/WidgetChoice.h"
#include "Store/Localization.h"
#include "System/BatteryMonitor.h"
#include "System/DiskHealthReader.h"

#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace velmora::app {

namespace {

bool anyLogNeedsAdmin()
{
    const QMap<QString, DiskHealthReader::NVMeAccess> access = DiskHealthReader().readNVMeAccess();
    // One disk that withholds its log is enough; an empty map gives false.
    return std::any_of(access.cbegin(), access.cend(),
                       [](const DiskHealthReader::NVMeAccess& disk) { return disk.logNeedsAdmin; });
}

} // namespace

// An empty function is replaced by the real check here, so the members can be called without
// testing them first.
WidgetModel::WidgetModel(QSettings& defaults, AppModel& app, DiskReader readDisk, BatteryCheck hasBattery,
                         AdminCheck logNeedsAdmin, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_app(app)
    , m_readDisk(readDisk ? std::move(readDisk) : DiskReader(&DiskSpace::current))
    , m_hasBattery(hasBattery ? std::move(hasBattery)
                              : BatteryCheck([] { return !BatteryMonitor::batteryFolder(QStringLiteral("/")).isEmpty(); }))
    , m_logNeedsAdmin(logNeedsAdmin ? std::move(logNeedsAdmin) : AdminCheck(&anyLogNeedsAdmin))
{
}

QString WidgetModel::unavailableText(HealthMetric metric) const
{
    // Asked before looking at the reading, so a machine without a battery says so even while no
    // reading exists.
    if (metric == HealthMetric::battery && !m_hasBattery())
        return L("No battery");
    // A reading was taken and still lacks the value: the machine cannot give it.
    if (const std::optional<SystemSnapshot> taken = reading(); taken && !value(metric, *taken)) {
        switch (metric) {
        case HealthMetric::ssdTemperature: return L("No sensor");
        // Linux gives an NVMe disk's health log to administrators only;
        // other disks give no wear at all.
        case HealthMetric::ssdWear:
            return m_logNeedsAdmin() ? L("Needs admin rights") : L("Not reported");
        // Measured only where a known desktop shell started within minutes
        // of the boot.
        case HealthMetric::startup: return L("Not measured here");
        // Ping and the handshake that stands in for it both went unanswered.
        case HealthMetric::latency: return L("No connection");
        default: break;
        }
    }
    return L("Not available yet");
}

QList<HealthMetric> WidgetModel::chosen() const
{
    const QVariant stored = m_defaults.value(QLatin1String(metricsKey));
    // Anything but text counts as absent; the empty text means none.
    const QString text = stored.typeId() == QMetaType::QString ? stored.toString() : QString::fromLatin1(defaultMetrics);
    return WidgetChoice::decode(text);
}

void WidgetModel::setChosen(HealthMetric metric, bool on)
{
    QList<HealthMetric> list = chosen();
    if (on)
        list.append(metric);
    else
        list.removeAll(metric);
    // Rebuilding in case order moves the appended metric to its place and drops a duplicate:
    // switching on a metric already chosen leaves it in the list once.
    QList<HealthMetric> canonical;
    for (HealthMetric candidate : allCases<HealthMetric>()) {
        if (list.contains(candidate))
            canonical.append(candidate);
    }
    // Stored before the signal, because listeners call chosen() in response and must find the new
    // text.
    m_defaults.setValue(QLatin1String(metricsKey), WidgetChoice::encode(canonical));
    emit chosenChanged();
}

void WidgetModel::setHealth(WidgetHealth* health)
{
    m_health = health;
    emit readingChanged();
}

void WidgetModel::setMonitor(HealthMonitor& monitor)
{
    m_monitor = &monitor;
    connect(&monitor, &HealthMonitor::liveChanged, this, &WidgetModel::notifyReading);
    connect(&monitor, &HealthMonitor::historyChanged, this, &WidgetModel::notifyReading);
    // Comes last because it emits readingChanged at once, and a listener may then ask for
    // monitor().
    setHealth(&monitor);
}

std::optional<SystemSnapshot> WidgetModel::reading() const
{
    return m_health ? m_health->reading() : std::nullopt;
}

std::optional<Insight> WidgetModel::warning() const
{
    return m_health ? firstNeedingAttention(m_health->insights()) : std::nullopt;
}

SystemSnapshot WidgetModel::shownReading() const
{
    SystemSnapshot shown = reading().value_or(SystemSnapshot());
    if (const DiskSpace disk = m_readDisk(); disk.values)
        shown.freeBytes = disk.values->free;
    return shown;
}

void WidgetModel::startLive()
{
    if (m_health)
        m_health->startLive();
}

void WidgetModel::stopLive()
{
    if (m_health)
        m_health->stopLive();
}

void WidgetModel::showInApp(SidebarItem item, std::optional<HealthMetric> metric)
{
    m_app.setSelection(item);
    if (!metric)
        return;
    // The timer is tied to this object, so nothing fires after the model is gone. The metric is
    // copied into the lambda, but m_health is looked up when the 200 ms are over, so a source set
    // or cleared meanwhile counts.
    QTimer::singleShot(metricSelectionDelayMs, this, [this, m = *metric] {
        if (m_health)
            m_health->selectMetric(m);
    });
}

} // namespace velmora::app
