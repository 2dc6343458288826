#pragma once

#include "Stats/StatsPage.h"

class QLabel;

namespace velmora::app {

class HistoryChart;
class Panel;
class Ring;

// The graphics page: the utilisation ring with render, tiler and frequency,
// the utilisation history, the render, tiler and power histories, and the
// details, each shown only where this machine fills it. Without a graphics
// device the page says so; a device whose driver reports no load is named
// with a note instead of an empty ring.
class GPUStatsPage : public StatsPage {
    Q_OBJECT
public:
    explicit GPUStatsPage(StatsModel& model, QWidget* parent = nullptr);

    // What is shown, for tests.
    QString title() const;
    QString ringText() const;
    QString note() const;
    bool showsRing() const;
    // The headings of the panels on show, top to bottom.
    QStringList shownPanels() const;

protected:
    void refresh() override;

private:
    Ring* m_ring;
    QLabel* m_title;
    QLabel* m_note;
    QWidget* m_chips;
    Panel* m_history;
    QWidget* m_grid;
    Panel* m_details;
    QList<Panel*> m_smallPanels;
    HistoryChart* m_chart;
    HistoryChart* m_render;
    HistoryChart* m_tiler;
    HistoryChart* m_power;
    HistoryChart* m_ane;
};

} // namespace velmora::app
