#pragma once

#include "Stats/StatsPage.h"

class QLabel;
class QVBoxLayout;

namespace velmora::app {

class HistoryChart;
class InfoRow;
class Panel;
class Ring;

// The battery page: the charge ring with its state, the power source, time
// and power rows, the charge and power histories and the health rows; one
// panel saying there is no battery when the machine has none.
class BatteryStatsPage : public StatsPage {
    Q_OBJECT
public:
    explicit BatteryStatsPage(StatsModel& model, QWidget* parent = nullptr);

    // What is shown, for tests.
    bool showsNoBattery() const;
    QString ringText() const;
    QString ringCaption() const;
    QColor ringColor() const;
    QList<std::pair<QString, QString>> rows() const;
    QList<std::pair<QString, QString>> healthRows() const;
    HistoryChart* powerChart() const { return m_power; }

protected:
    void refresh() override;

private:
    Panel* m_none;
    QWidget* m_full;
    Ring* m_ring;
    QVBoxLayout* m_rowLayout;
    QList<InfoRow*> m_rows;
    HistoryChart* m_charge;
    HistoryChart* m_power;
    QVBoxLayout* m_healthLayout;
    QList<InfoRow*> m_health;
};

} // namespace velmora::app
