#pragma once

#include "Stats/StatsPage.h"

#include <functional>

class QVBoxLayout;

namespace velmora::app {

class HistoryChart;
class InfoRow;
class StatNumber;

// The network page: download and upload rates and their history, the
// connection that carries the traffic, the totals since start-up and the
// way to the network screen (`openNetwork`).
class NetworkStatsPage : public StatsPage {
    Q_OBJECT
public:
    NetworkStatsPage(StatsModel& model, std::function<void()> openNetwork, QWidget* parent = nullptr);

    // What is shown, for tests.
    QString downRate() const;
    QString upRate() const;
    QList<std::pair<QString, QString>> connectionRows() const;
    void openNetwork() const { m_openNetwork(); }

protected:
    void refresh() override;

private:
    std::function<void()> m_openNetwork;
    StatNumber* m_down;
    StatNumber* m_up;
    HistoryChart* m_chart;
    QVBoxLayout* m_rows;
    QList<InfoRow*> m_rowWidgets;
};

} // namespace velmora::app
