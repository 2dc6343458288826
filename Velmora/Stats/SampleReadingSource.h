#pragma once

#include "Stats/StatsModel.h"
#include "Stats/StatsReading.h"

#include <atomic>

namespace velmora::app {

// Made-up readings of an imaginary machine that fill every panel of every
// statistics page (hybrid cores, power, graphics, battery, sensors,
// Bluetooth, two volumes, Wi-Fi): the screenshots tool draws the pages from
// it. Each read is one second after the previous one; clock() gives that
// time, for the model. Safe from any thread.
class SampleReadingSource : public StatsReadingSource {
public:
    StatsReading read(const StatsRequest& request) override;
    QString chip() const override;
    std::optional<CoreLayout> coreLayout() const override;
    QList<GPUDevice> graphicsDevices() const override;
    bool powerAvailable() const override { return true; }
    double uptime() const override;

    // The time of the latest read (a fixed day, one second per read).
    QDateTime now() const;
    StatsModel::Clock clock() const;

private:
    std::atomic<int> m_step = 0;
};

} // namespace velmora::app
