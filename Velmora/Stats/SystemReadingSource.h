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

private:
    const QString m_root;
    std::unique_ptr<CPUMonitor> m_cpu;
    std::unique_ptr<PowerMonitor> m_power;
    std::unique_ptr<GPUMonitor> m_gpu;
    std::unique_ptr<ProcessMonitor> m_processes;
};

} // namespace velmora::app
