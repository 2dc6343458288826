#pragma once

#include "Stats/StatHistory.h"
#include "Stats/StatsModule.h"
#include "Stats/StatsReading.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace velmora::app {

// The statistics screen's model: its three settings in the user defaults,
// a sampling timer that runs only while a statistics screen is on show, and
// the latest readings with their 180-point histories. Each tick reads its
// source on one low-priority worker thread (never two ticks at once) and
// applies the reading back on the main thread. Main thread only; the
// destructor waits for a tick in flight.
class StatsModel : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>; // safe from any thread

    static constexpr auto moduleKey = "stats.module";
    static constexpr auto intervalKey = "stats.interval";
    static constexpr auto clocksKey = "stats.clocks";
    static constexpr int slowPeriodSeconds = 5;       // volumes and the network snapshot
    static constexpr int bluetoothPeriodSeconds = 10;
    static constexpr double smallestTimeStep = 0.001; // seconds, in every rate
    static constexpr qsizetype topListLength = 8;
    static const QStringList defaultClocks;

    StatsModel(QSettings& defaults, std::shared_ptr<StatsReadingSource> source, Clock clock = {},
               QObject* parent = nullptr);
    ~StatsModel() override;

    StatsModule module() const { return m_module; }
    // Saves the choice, makes the slow readings due and refreshes at once,
    // even when `module` is the one on show.
    void setModule(StatsModule module);
    int interval() const { return m_interval; }
    // Ignored unless one of intervalChoices; a running timer takes the new
    // period without sampling now.
    void setInterval(int seconds);
    const QStringList& worldClocks() const { return m_worldClocks; }
    void setWorldClocks(const QStringList& zones);

    // A statistics screen came on show / went: the first start samples at
    // once and starts the timer, the last stop stops it.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // One sampling tick, unless stopped; while one is in flight, one more
    // is queued however often this is called.
    void refresh();
    // Makes the Bluetooth read due and refreshes.
    void refreshBluetooth();

    // Fixed facts, read once.
    const QString& chip() const { return m_chip; }
    const std::optional<CoreLayout>& coreLayout() const { return m_coreLayout; }
    bool powerAvailable() const { return m_powerAvailable; }
    const QList<GPUDevice>& graphicsDevices() const { return m_graphicsDevices; }
    // Seconds since boot, read afresh.
    double uptime() const { return m_source->uptime(); }

    // Published state.
    const std::optional<QDateTime>& updatedAt() const { return m_updatedAt; }
    const std::optional<CPUSample>& cpu() const { return m_cpu; }
    const StatHistory& cpuHistory() const { return m_cpuHistory; }
    const std::optional<PowerSample>& power() const { return m_power; }
    const QList<ProcessUsage>& processes() const { return m_processes; }
    const std::optional<GPUSample>& gpu() const { return m_gpu; }
    const StatHistory& gpuHistory() const { return m_gpuHistory; }
    const StatHistory& renderHistory() const { return m_renderHistory; }
    const StatHistory& tilerHistory() const { return m_tilerHistory; }
    const StatHistory& aneHistory() const { return m_aneHistory; }
    const StatHistory& gpuPowerHistory() const { return m_gpuPowerHistory; }
    const std::optional<MemorySample>& memory() const { return m_memory; }
    const StatHistory& memoryHistory() const { return m_memoryHistory; }
    const StatHistory& swapHistory() const { return m_swapHistory; }
    std::optional<double> readRate() const { return m_readRate; }
    std::optional<double> writeRate() const { return m_writeRate; }
    const StatHistory& readHistory() const { return m_readHistory; }
    const StatHistory& writeHistory() const { return m_writeHistory; }
    DiskIO diskTotals() const { return m_diskTotals; }
    const QList<VolumeInfo>& volumes() const { return m_volumes; }
    const QList<SensorReading>& sensors() const { return m_sensors; }
    const StatHistory& cpuTempHistory() const { return m_cpuTempHistory; }
    const StatHistory& ssdTempHistory() const { return m_ssdTempHistory; }
    const StatHistory& batteryTempHistory() const { return m_batteryTempHistory; }
    std::optional<double> downRate() const { return m_downRate; }
    std::optional<double> upRate() const { return m_upRate; }
    const StatHistory& downHistory() const { return m_downHistory; }
    const StatHistory& upHistory() const { return m_upHistory; }
    TrafficCounter trafficTotals() const { return m_trafficTotals; }
    const std::optional<NetworkSnapshot>& network() const { return m_network; }
    const std::optional<BatteryStatus>& battery() const { return m_battery; }
    const StatHistory& batteryHistory() const { return m_batteryHistory; }
    const StatHistory& batteryPowerHistory() const { return m_batteryPowerHistory; }
    bool bluetoothOn() const { return m_bluetoothOn; }
    bool bluetoothHasAdapter() const { return m_bluetoothAdapter; }
    const QList<BluetoothDevice>& bluetoothDevices() const { return m_bluetoothDevices; }
    bool bluetoothLoaded() const { return m_bluetoothLoaded; }

    // The busiest 8 processes by processor share / by memory, stable.
    QList<ProcessUsage> topCPU() const;
    QList<ProcessUsage> topMemory() const;

    // Mean temperature; absent for no readings.
    static std::optional<double> average(const QList<SensorReading>& readings);
    // Bytes per second summed over the keys in both readings, each key's
    // fall counting 0: a disk or interface that appears mid-run adds
    // nothing, one that resets adds nothing that tick.
    template <typename Counter, typename Field>
    static double rate(const QMap<QString, Counter>& previous, const QMap<QString, Counter>& current, Field field,
                       double seconds);

signals:
    void moduleChanged();
    void intervalChanged();
    void worldClocksChanged();
    // A reading was applied: every published reading may have changed.
    void updated();

private:
    void schedule();
    void apply(const StatsReading& reading);

    QSettings& m_defaults;
    std::shared_ptr<StatsReadingSource> m_source;
    Clock m_clock;
    QThreadPool m_pool;
    QTimer m_timer;

    StatsModule m_module = StatsModule::cpu;
    int m_interval = 1;
    QStringList m_worldClocks;
    QString m_chip;
    std::optional<CoreLayout> m_coreLayout;
    bool m_powerAvailable = false;
    QList<GPUDevice> m_graphicsDevices;

    std::optional<QDateTime> m_updatedAt;
    std::optional<CPUSample> m_cpu;
    StatHistory m_cpuHistory;
    std::optional<PowerSample> m_power;
    QList<ProcessUsage> m_processes;
    std::optional<GPUSample> m_gpu;
    StatHistory m_gpuHistory, m_renderHistory, m_tilerHistory, m_aneHistory, m_gpuPowerHistory;
    std::optional<MemorySample> m_memory;
    StatHistory m_memoryHistory, m_swapHistory;
    std::optional<double> m_readRate, m_writeRate;
    StatHistory m_readHistory, m_writeHistory;
    DiskIO m_diskTotals;
    QList<VolumeInfo> m_volumes;
    QList<SensorReading> m_sensors;
    StatHistory m_cpuTempHistory, m_ssdTempHistory, m_batteryTempHistory;
    std::optional<double> m_downRate, m_upRate;
    StatHistory m_downHistory, m_upHistory;
    TrafficCounter m_trafficTotals;
    std::optional<NetworkSnapshot> m_network;
    std::optional<BatteryStatus> m_battery;
    StatHistory m_batteryHistory, m_batteryPowerHistory;
    bool m_bluetoothOn = false;
    bool m_bluetoothAdapter = false;
    QList<BluetoothDevice> m_bluetoothDevices;
    bool m_bluetoothLoaded = false;

    std::optional<StatsReading> m_previous;
    bool m_busy = false;
    bool m_pending = false;
    int m_clients = 0;
    std::optional<QDateTime> m_lastBluetooth;
    std::optional<QDateTime> m_lastSlow;
};

template <typename Counter, typename Field>
double StatsModel::rate(const QMap<QString, Counter>& previous, const QMap<QString, Counter>& current, Field field,
                        double seconds)
{
    std::uint64_t bytes = 0;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        const auto before = previous.constFind(it.key());
        if (before == previous.cend())
            continue;
        const std::uint64_t now = it.value().*field, then = before.value().*field;
        bytes += now >= then ? now - then : 0;
    }
    return double(bytes) / std::max(smallestTimeStep, seconds);
}

} // namespace velmora::app
