#pragma once

#include "Stats/StatsPage.h"

class QLabel;

namespace velmora::app {

class HistoryChart;
class ProcessTable;
class Ring;
class SymbolView;
class UsageBar;

// The memory page: a ring of app, kernel and (where zram or zswap is set up)
// compressed memory with the pressure badge, the load history, the details, swap with its note and
// history, and the processes using the most memory.
class RAMStatsPage : public StatsPage {
    Q_OBJECT
public:
    explicit RAMStatsPage(StatsModel& model, QWidget* parent = nullptr);

    // What is shown, for tests.
    QString ringText() const;
    QString headline() const;
    QString badgeText() const;
    QColor badgeColor() const;
    QString swapLabel() const;
    QString swapNote() const;
    ProcessTable* processTable() const { return m_processes; }

protected:
    void refresh() override;

private:
    Ring* m_ring;
    QLabel* m_headline;
    QWidget* m_badge;
    SymbolView* m_badgeSymbol;
    QLabel* m_badgeText;
    QColor m_badgeColor;
    HistoryChart* m_chart;
    UsageBar* m_swap;
    QLabel* m_swapNote;
    HistoryChart* m_swapChart;
    ProcessTable* m_processes;
};

} // namespace velmora::app
