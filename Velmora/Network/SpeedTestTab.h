#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora::app {

class AdaptiveGrid;
class NetworkModel;
class NoticeBanner;
class SpeedGauge;

// The "Speed Test" tab of the network screen: the introduction with the
// run or cancel button, the warning of a failed test, the four result
// tiles, the data the test used and the guide. Follows the model; not owned.
class SpeedTestTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumTileWidth = 190;
    static constexpr int tileSpacing = 12;

    explicit SpeedTestTab(NetworkModel& model, QWidget* parent = nullptr);

    QPushButton* runButton() const { return m_run; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The warning banner; absent without an error.
    NoticeBanner* banner() const { return m_banner; }
    const QList<SpeedGauge*>& gauges() const { return m_gauges; }
    AdaptiveGrid* grid() const { return m_grid; }
    // Hidden when the test moved no data.
    QLabel* dataUsedLabel() const { return m_dataUsed; }

private:
    void refresh();

    NetworkModel& m_model;
    QPushButton* m_run;
    QPushButton* m_cancel;
    QVBoxLayout* m_bannerSlot;
    NoticeBanner* m_banner = nullptr;
    AdaptiveGrid* m_grid;
    QList<SpeedGauge*> m_gauges;
    QLabel* m_dataUsed;
};

} // namespace velmora::app
