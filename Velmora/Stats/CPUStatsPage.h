#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace velmora::app {

class CoreColumn;
class HistoryChart;
class Panel;
class ProcessTable;
class Ring;
class StatsModel;
class ValueChip;

// The processor page: load ring with user, system and idle, the load
// history, one column per core, load averages, frequencies, power and
// uptime, and the busiest processes. Reads the model's published state
// only; redraws on every applied reading.
class CPUStatsPage : public QWidget {
    Q_OBJECT
public:
    explicit CPUStatsPage(StatsModel& model, QWidget* parent = nullptr);

    // What is shown, for tests.
    QString ringText() const;
    QString chipValue(const QString& label) const;
    // Whether the chip of `label` is shown: only what this machine fills.
    bool showsChip(const QString& label) const;
    QStringList coreLabels() const;
    QStringList coreHelps() const;
    QString layoutText() const;
    bool showsPower() const;
    // The efficiency / performance legend, shown only where the kernel
    // reports two kinds of cores.
    bool showsCoreKindLegend() const;
    HistoryChart* chart() const { return m_chart; }
    ProcessTable* processTable() const { return m_processes; }

private:
    void refresh();
    ValueChip* chip(const QString& label, QColor color = {});

    StatsModel& m_model;
    Ring* m_ring;
    QLabel* m_layout;
    QList<ValueChip*> m_chips;
    HistoryChart* m_chart;
    QHBoxLayout* m_coreRow;
    QList<CoreColumn*> m_cores;
    QWidget* m_coreKindLegend;
    Panel* m_power;
    QLabel* m_notAvailable;
    QWidget* m_frequencyGrid;
    ProcessTable* m_processes;
    // The energy counters gave the processor's power once: its chip stays,
    // with a dash when a reading misses it.
    bool m_readsWatts = false;
};

} // namespace velmora::app
