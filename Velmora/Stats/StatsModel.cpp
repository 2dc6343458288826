/*
 * Turns periodic readings of the machine into the values and histories the statistics screens
 * show. Timer ticks, page changes and screens coming on show all end in refresh(), which works out
 * what is due, hands a request to the one-thread pool and gets the reading back through a queued
 * call to apply(). m_busy and m_pending are touched only on the model's own thread and hold it to
 * one read in flight plus one follow-up. start() and stop() count the screens on show, and that
 * count decides whether the timer runs.
 */
#include "Stats/StatsModel.h"

#include "Design/IntervalChoices.h"

#include <QMetaObject>
#include <QPointer>
#include <QSettings>

#include <algorithm>

namespace velmora::app {

namespace {

constexpr int millisecondsPerSecond = 1000;
constexpr double percent = 100.0;

// Works on its own copy, so m_processes keeps the source's order. The sort is stable, so processes
// with equal values stay in that order instead of being shuffled by the sort.
QList<ProcessUsage> topBy(QList<ProcessUsage> processes, const std::function<bool(const ProcessUsage&, const ProcessUsage&)>& before)
{
    std::stable_sort(processes.begin(), processes.end(), before);
    if (processes.size() > StatsModel::topListLength)
        processes.resize(StatsModel::topListLength);
    return processes;
}

// Absent when no sensor belongs to the group, so a missing sensor is never recorded as 0 degrees.
std::optional<double> groupAverage(const QList<SensorReading>& sensors, SensorReading::Group group)
{
    QList<SensorReading> members;
    for (const SensorReading& reading : sensors)
        if (reading.group == group)
            members.append(reading);
    return StatsModel::average(members);
}

} // namespace

const QStringList StatsModel::defaultClocks = {QStringLiteral("Europe/London"), QStringLiteral("America/New_York"),
                                               QStringLiteral("Asia/Tokyo")};

StatsModel::StatsModel(QSettings& defaults, std::shared_ptr<StatsReadingSource> source, Clock clock, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_source(std::move(source)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::LowPriority);
    connect(&m_timer, &QTimer::timeout, this, &StatsModel::refresh);

    m_module = fromRaw<StatsModule>(m_defaults.value(QLatin1String(moduleKey)).toString()).value_or(StatsModule::cpu);
    const QVariant storedInterval = m_defaults.value(QLatin1String(intervalKey));
    bool isNumber = false;
    const int seconds = storedInterval.toInt(&isNumber);
    // Text that is no number, or a number that is not offered as a choice, falls back to 1 second.
    m_interval = isNumber && isIntervalChoice(seconds) ? seconds : 1;
    const QVariant storedClocks = m_defaults.value(QLatin1String(clocksKey));
    m_worldClocks = defaultClocks;
    // setWorldClocks() writes a variant list, but a settings store may hand back a string list, so
    // both shapes are accepted. A single entry that is not text rejects the whole variant list in
    // favour of the defaults, while an empty variant list is kept as a choice of no clocks.
    if (storedClocks.isValid() && storedClocks.typeId() == QMetaType::QVariantList) {
        QStringList zones;
        bool allText = true;
        for (const QVariant& zone : storedClocks.toList()) {
            allText = allText && zone.typeId() == QMetaType::QString;
            zones.append(zone.toString());
        }
        if (allText)
            m_worldClocks = zones;
    } else if (storedClocks.typeId() == QMetaType::QStringList) {
        m_worldClocks = storedClocks.toStringList();
    }
    m_chip = m_source->chip();
    m_coreLayout = m_source->coreLayout();
    m_graphicsDevices = m_source->graphicsDevices();
    m_powerAvailable = m_source->powerAvailable();
}

StatsModel::~StatsModel()
{
    m_timer.stop();
    m_pool.waitForDone();
}

void StatsModel::setModule(StatsModule module)
{
    const bool changed = module != m_module;
    m_module = module;
    m_defaults.setValue(QLatin1String(moduleKey), toRaw(module));
    if (changed)
        emit moduleChanged();
    // Without this a newly opened page could wait up to 5 seconds for its volumes or network
    // details. If a read is in flight, refresh() only marks one as pending and the cleared time
    // still applies to that follow-up.
    m_lastSlow.reset();
    refresh();
}

void StatsModel::setInterval(int seconds)
{
    if (!isIntervalChoice(seconds) || seconds == m_interval)
        return;
    m_interval = seconds;
    m_defaults.setValue(QLatin1String(intervalKey), seconds);
    // Restarting a running timer begins the new period from zero. A stopped one is left alone, as
    // start() picks up m_interval later.
    if (m_timer.isActive())
        schedule();
    emit intervalChanged();
}

void StatsModel::setWorldClocks(const QStringList& zones)
{
    m_worldClocks = zones;
    QVariantList stored;
    for (const QString& zone : zones)
        stored.append(zone);
    m_defaults.setValue(QLatin1String(clocksKey), stored);
    emit worldClocksChanged();
}

void StatsModel::start()
{
    // Counted even when the timer already runs, so each start() needs its own stop().
    ++m_clients;
    if (m_timer.isActive())
        return;
    schedule();
    refresh();
}

void StatsModel::stop()
{
    // The floor of 0 absorbs a surplus stop(). With a count of -1, two later starts would reach
    // only 1, and the first stop would halt the timer while a screen is still on show.
    m_clients = std::max(0, m_clients - 1);
    if (m_clients > 0)
        return;
    // A read in flight is still applied after this, but a pending follow-up ends at the first
    // check in refresh().
    m_timer.stop();
}

void StatsModel::schedule()
{
    m_timer.start(m_interval * millisecondsPerSecond);
}

void StatsModel::refreshBluetooth()
{
    // The cleared time is used up only on the Bluetooth page, so on another page the read stays
    // due until that page is shown.
    m_lastBluetooth.reset();
    refresh();
}

void StatsModel::refresh()
{
    if (!m_timer.isActive() && m_clients <= 0)
        return;
    if (m_busy) {
        m_pending = true;
        return;
    }
    m_busy = true;
    const QDateTime now = m_clock();
    StatsRequest request;
    request.module = m_module;
    request.wantProcesses = m_module == StatsModule::cpu || m_module == StatsModule::ram;
    // Due times are only checked on ticks, so they round up to the sampling interval: at 3
    // seconds, a tick 3000 ms after the last slow read is too early and the one at 6000 ms is due.
    request.slowDue = !m_lastSlow || m_lastSlow->msecsTo(now) >= slowPeriodSeconds * millisecondsPerSecond;
    if (request.slowDue)
        m_lastSlow = now;
    if (m_module == StatsModule::bluetooth) {
        request.bluetoothDue =
            !m_lastBluetooth || m_lastBluetooth->msecsTo(now) >= bluetoothPeriodSeconds * millisecondsPerSecond;
        if (request.bluetoothDue)
            m_lastBluetooth = now;
    }
    // The destructor waits for the pool, so `this` outlives the task; the
    // queued call is dropped if the model is gone by the time it runs.
    m_pool.start([this, source = m_source, clock = m_clock, request] {
        StatsReading reading = source->read(request);
        // Stamped once read() has returned, so rates divide by the time between finished reads,
        // not between requests.
        reading.date = clock();
        QMetaObject::invokeMethod(
            this,
            [this, reading = std::move(reading)] {
                // m_busy is cleared only after apply(), so a slot on updated() that calls
                // refresh() sets m_pending instead of starting a second read.
                apply(reading);
                m_busy = false;
                if (m_pending) {
                    m_pending = false;
                    refresh();
                }
            },
            Qt::QueuedConnection);
    });
}

std::optional<double> StatsModel::average(const QList<SensorReading>& readings)
{
    if (readings.isEmpty())
        return std::nullopt;
    double sum = 0;
    for (const SensorReading& reading : readings)
        sum += reading.celsius;
    return sum / double(readings.size());
}

QList<ProcessUsage> StatsModel::topCPU() const
{
    return topBy(m_processes, [](const ProcessUsage& a, const ProcessUsage& b) { return a.cpu > b.cpu; });
}

QList<ProcessUsage> StatsModel::topMemory() const
{
    return topBy(m_processes, [](const ProcessUsage& a, const ProcessUsage& b) { return a.memoryBytes > b.memoryBytes; });
}

// m_previous is replaced only after the rates have used it, and updated() comes last so its slots
// see one complete reading.
void StatsModel::apply(const StatsReading& reading)
{
    const QDateTime& date = reading.date;
    // Turns a fraction into percent, 0.25 into 25, and keeps an absent value absent.
    const auto scaled = [](std::optional<double> value) {
        return value ? std::optional<double>(*value * percent) : std::nullopt;
    };

    m_cpu = reading.cpu;
    m_cpuHistory.append(m_cpu ? std::optional<double>(m_cpu->total * percent) : std::nullopt, date);
    // Power and processes keep their last known value when a tick brings none, whereas the
    // processor and graphics samples are overwritten even by an absent one.
    if (reading.power)
        m_power = reading.power;
    if (reading.processes)
        m_processes = *reading.processes;

    m_gpu = reading.gpu;
    m_gpuHistory.append(m_gpu ? std::optional<double>(m_gpu->utilization * percent) : std::nullopt, date);
    m_renderHistory.append(m_gpu ? scaled(m_gpu->renderer) : std::nullopt, date);
    m_tilerHistory.append(m_gpu ? scaled(m_gpu->tiler) : std::nullopt, date);
    // Takes the power from this reading, not from m_power, so a kept older sample is not recorded
    // again under a new date.
    m_aneHistory.append(reading.power ? reading.power->aneWatts : std::nullopt, date);
    m_gpuPowerHistory.append(reading.power ? reading.power->gpuWatts : std::nullopt, date);

    m_memory = reading.memory;
    if (m_memory) {
        // A total of 0 counts as 0 percent, which avoids dividing by zero.
        m_memoryHistory.append(m_memory->total > 0 ? double(m_memory->used()) / double(m_memory->total) * percent : 0.0,
                               date);
        m_swapHistory.append(double(m_memory->swapUsed), date);
    }

    m_diskTotals = DiskMonitor::ioTotals(reading.diskIO);
    m_trafficTotals = {};
    for (const TrafficCounter& counter : reading.traffic) {
        m_trafficTotals.bytesIn += counter.bytesIn;
        m_trafficTotals.bytesOut += counter.bytesOut;
    }

    // The first reading has nothing to compare with, so rates stay absent until the second. A
    // counter going from 1,000,000 to 3,000,000 bytes over 2000 ms gives 1,000,000 bytes per
    // second. Equal dates, or a clock set back, count as 1 ms.
    if (m_previous) {
        const double seconds = std::max(smallestTimeStep, double(m_previous->date.msecsTo(date)) / millisecondsPerSecond);
        m_readRate = rate(m_previous->diskIO, reading.diskIO, &DiskIO::read, seconds);
        m_writeRate = rate(m_previous->diskIO, reading.diskIO, &DiskIO::written, seconds);
        m_downRate = rate(m_previous->traffic, reading.traffic, &TrafficCounter::bytesIn, seconds);
        m_upRate = rate(m_previous->traffic, reading.traffic, &TrafficCounter::bytesOut, seconds);
        m_readHistory.append(m_readRate, date);
        m_writeHistory.append(m_writeRate, date);
        m_downHistory.append(m_downRate, date);
        m_upHistory.append(m_upRate, date);
    }

    if (reading.volumes)
        m_volumes = *reading.volumes;
    if (reading.network)
        m_network = reading.network;

    m_sensors = reading.sensors;
    m_cpuTempHistory.append(groupAverage(m_sensors, SensorReading::Group::cpu), date);
    m_ssdTempHistory.append(groupAverage(m_sensors, SensorReading::Group::ssd), date);
    // The battery's own temperature wins; the mean of the battery sensors stands in when it gives
    // none.
    const std::optional<double> batteryTemperature = reading.battery && reading.battery->temperature
        ? reading.battery->temperature
        : groupAverage(m_sensors, SensorReading::Group::battery);
    m_batteryTempHistory.append(batteryTemperature, date);

    m_battery = reading.battery;
    // Without a battery these two histories get no entry at all, not even an absent one.
    if (m_battery) {
        m_batteryHistory.append(double(m_battery->percent), date);
        m_batteryPowerHistory.append(m_battery->watts, date);
    }

    if (reading.bluetooth) {
        m_bluetoothAdapter = reading.bluetooth->hasAdapter;
        m_bluetoothOn = reading.bluetooth->powerOn;
        m_bluetoothDevices = reading.bluetooth->devices;
        // Never goes back to false, so an empty device list can be told apart from one not read
        // yet.
        m_bluetoothLoaded = true;
    }

    m_previous = reading;
    m_updatedAt = date;
    emit updated();
}

} // namespace velmora::app
