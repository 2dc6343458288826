#pragma once

#include "Stats/StatsReading.h"

#include <memory>

namespace velmora {
class CPUMonitor;
class GPUMonitor;
class PowerMonitor;
class ProcessMonitor;
} // namespace velmora

namespace velmora::app {

// The statistics readings of this machine, from the System monitors under
// `root`. Owns the four monitors that keep state between readings.
class SystemReadingSource : public StatsReadingSource {
public:
    explicit SystemReadingSource(QString root = QStringLiteral("/"));
    ~SystemReadingSource() override;

    StatsReading read(const StatsRequest& request) override;
    QString chip() const override;
    std::optional<CoreLayout> coreLayout() const override;
    bool powerAvailable() const override;
    QList<GPUDevice> graphicsDevices() const override;
    double uptime() const override;

    // The traffic counters of the interfaces whose bytes are the machine's
    // internet traffic: Wi-Fi, Ethernet and cellular, by kind (Linux names
    // them eth0, wlp2s0, wwan0, …); loopback, tunnels and bridges are left out.
    static QMap<QString, TrafficCounter> countedTraffic(const QString& root);

private:
    const QString m_root;
    std::unique_ptr<CPUMonitor> m_cpu;
    std::unique_ptr<PowerMonitor> m_power;
    std::unique_ptr<GPUMonitor> m_gpu;
    std::unique_ptr<ProcessMonitor> m_processes;
};

} // namespace velmora::app
