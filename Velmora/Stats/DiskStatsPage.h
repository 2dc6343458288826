#pragma once

#include "Stats/StatsPage.h"
#include "System/VolumeInfo.h"

#include <functional>

class QLabel;
class QVBoxLayout;

namespace velmora::app {

class HistoryChart;
class StatNumber;

// The disk page: the mounted volumes with how full each is, the read and
// write rates and their history, the totals since start-up and the way to
// the disk health screen (`openHealth`).
class DiskStatsPage : public StatsPage {
    Q_OBJECT
public:
    DiskStatsPage(StatsModel& model, std::function<void()> openHealth, QWidget* parent = nullptr);

    // What is shown, for tests: per volume its name, ring text, ring colour
    // and "free of" text.
    struct VolumeRow {
        QString name, percent, detail;
        QColor color;
        bool operator==(const VolumeRow&) const = default;
    };
    QList<VolumeRow> volumeRows() const { return m_rows; }
    bool showsWaitingText() const;
    QString readRate() const;
    QString writeRate() const;
    void openHealth() const { m_openHealth(); }

protected:
    void refresh() override;

private:
    std::function<void()> m_openHealth;
    QVBoxLayout* m_volumes;
    QLabel* m_waiting;
    QList<VolumeInfo> m_shown;
    QList<VolumeRow> m_rows;
    QList<QWidget*> m_rowWidgets;
    StatNumber* m_read;
    StatNumber* m_write;
    HistoryChart* m_chart;
};

} // namespace velmora::app
