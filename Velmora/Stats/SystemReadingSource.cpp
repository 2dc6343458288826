/*
 * Collects one StatsReading per call from the system monitors, all reading below the same root.
 * CPU, power, graphics and process monitors are kept as members and sampled again on each use,
 * while the others are plain calls with the root. The request decides which of the optional parts
 * are read.
 */
#include "Stats/SystemReadingSource.h"

#include "System/BatteryMonitor.h"
#include "System/BluetoothMonitor.h"
#include "System/CPUMonitor.h"
#include "System/GPUMonitor.h"
#include "System/MemoryMonitor.h"
#include "System/PowerMonitor.h"
#include "System/ProcessMonitor.h"
#include "System/SensorMonitor.h"

namespace velmora::app {

// The monitors are built from m_root, not from the moved-from parameter, so m_root must stay
// declared before them in the class.
SystemReadingSource::SystemReadingSource(QString root)
    : m_root(std::move(root)), m_cpu(std::make_unique<CPUMonitor>(m_root)),
      m_power(std::make_unique<PowerMonitor>(m_root)), m_gpu(std::make_unique<GPUMonitor>(m_root)), m_processes(std::make_unique<ProcessMonitor>(m_root))
{
}

// Defined here because the unique_ptr members need the complete monitor types, which the header
// merely declares.
SystemReadingSource::~SystemReadingSource() = default;

StatsReading SystemReadingSource::read(const StatsRequest& request)
{
    StatsReading reading;
    reading.cpu = m_cpu->sample();
    reading.power = m_power->sample();
    // One device from the first reading on, whichever device answers first.
    reading.gpu = m_gpu->shownSample(m_gpu->sample());
    reading.memory = MemoryMonitor::sample(m_root);
    reading.diskIO = DiskMonitor::ioCounters(m_root);
    reading.traffic = NetworkInfo::internetTraffic(m_root);
    reading.sensors = SensorMonitor::read(m_root);
    reading.battery = BatteryMonitor::read(m_root);
    // Parts not asked for keep their StatsReading defaults.
    if (request.wantProcesses)
        reading.processes = m_processes->sample();
    // Volumes and the network snapshot need both a slow turn and their own module; Bluetooth below
    // depends on its own flag, whatever the module.
    if (request.slowDue && request.module == StatsModule::disk)
        reading.volumes = DiskMonitor::volumes(m_root);
    if (request.slowDue && request.module == StatsModule::network)
        reading.network = NetworkInfo::snapshot(m_root);
    if (request.bluetoothDue)
        reading.bluetooth = BluetoothMonitor::read(m_root);
    return reading;
}

QString SystemReadingSource::chip() const
{
    return SystemInfo::chip(m_root);
}

std::optional<CoreLayout> SystemReadingSource::coreLayout() const
{
    return SystemInfo::coreLayout(m_root);
}

QList<GPUDevice> SystemReadingSource::graphicsDevices() const
{
    return m_gpu->devices();
}

bool SystemReadingSource::powerAvailable() const
{
    return m_power->isAvailable();
}

double SystemReadingSource::uptime() const
{
    return SystemInfo::uptime(m_root);
}

} // namespace velmora::app
