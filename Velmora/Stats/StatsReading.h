#pragma once

#include "Stats/StatsModule.h"
#include "System/BatteryStatus.h"
#include "System/BluetoothDevice.h"
#include "System/CPUSample.h"
#include "System/DiskMonitor.h"
#include "System/GPUMonitor.h"
#include "System/GPUSample.h"
#include "System/MemorySample.h"
#include "System/NetworkInfo.h"
#include "System/PowerSample.h"
#include "System/ProcessUsage.h"
#include "System/SensorReading.h"
#include "System/SystemInfo.h"
#include "System/VolumeInfo.h"

#include <QDateTime>
#include <QList>
#include <QMap>

#include <optional>

namespace velmora::app {

// What one sampling tick asks for beyond the cheap readings.
struct StatsRequest {
    StatsModule module = StatsModule::cpu;
    bool wantProcesses = false; // the processor and memory pages list processes
    bool slowDue = false;       // volumes on the disk page, the snapshot on the network page
    bool bluetoothDue = false;
    bool operator==(const StatsRequest&) const = default;
};

// Everything one tick read. Optional lists are absent when the tick did not
// ask for them; an empty list is a reading that found nothing.
struct StatsReading {
    QDateTime date;
    std::optional<CPUSample> cpu;
    std::optional<PowerSample> power;
    std::optional<GPUSample> gpu;
    std::optional<MemorySample> memory;
    QMap<QString, DiskIO> diskIO;           // per whole disk
    QMap<QString, TrafficCounter> traffic;  // per counted interface (Wi-Fi, Ethernet, cellular)
    QList<SensorReading> sensors;
    std::optional<BatteryStatus> battery;
    std::optional<QList<ProcessUsage>> processes;
    std::optional<QList<VolumeInfo>> volumes;
    std::optional<NetworkSnapshot> network;
    std::optional<BluetoothState> bluetooth;
};

// Where the statistics model's readings come from: the machine's monitors,
// or a fake in tests and the screenshots tool. read() runs on a worker
// thread, never twice at once; the facts are read once, on the main thread.
class StatsReadingSource {
public:
    virtual ~StatsReadingSource() = default;
    // Everything but the date, which the model stamps.
    virtual StatsReading read(const StatsRequest& request) = 0;
    virtual QString chip() const = 0;
    virtual std::optional<CoreLayout> coreLayout() const = 0;
    virtual bool powerAvailable() const = 0;
    // The graphics devices the kernel lists; empty on a machine without one.
    virtual QList<GPUDevice> graphicsDevices() const = 0;
    virtual double uptime() const = 0; // seconds since boot
};

} // namespace velmora::app
