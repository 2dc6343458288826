#pragma once

#include "Stats/StatsPage.h"

class QLabel;

namespace velmora::app {

class HistoryChart;
class Ring;

// The graphics page: the utilisation ring with render, tiler and frequency,
// the utilisation history, the render, tiler and power histories, and the
// details. Without a graphics sample the title is the processor's name and
// the values are dashes.
class GPUStatsPage : public StatsPage {
    Q_OBJECT
public:
    explicit GPUStatsPage(StatsModel& model, QWidget* parent = nullptr);

    // What is shown, for tests.
    QString title() const;
    QString ringText() const;

protected:
    void refresh() override;

private:
    Ring* m_ring;
    QLabel* m_title;
    HistoryChart* m_chart;
    HistoryChart* m_render;
    HistoryChart* m_tiler;
    HistoryChart* m_power;
    HistoryChart* m_ane;
};

} // namespace velmora::app
