#pragma once

#include "Health/HealthMetric.h"
#include "Health/MetricSeries.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace velmora::app {

class FittedLabel;
class HealthMonitor;
class MetricChart;

// The sheet of one metric: header, range segments, five statistics, the
// chart (or a notice while there are fewer than two readings in the range)
// and, for auto-start items and crashes, what the newest reading holds.
// Follows the monitor's history and live reading while open; changes
// nothing. The range starts at 7 days each time.
class MetricDetailView : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 720;
    static constexpr int sheetMinimumHeight = 520;

    MetricDetailView(HealthMetric metric, HealthMonitor& monitor, QWidget* parent = nullptr);

    HealthMetric metric() const { return m_metric; }
    MetricRange range() const { return m_range; }
    void setRange(MetricRange range);
    // The clock the range is cut by (tests fix it).
    void setClock(std::function<QDateTime()> now);

    QTabBar* rangeBar() const { return m_rangeBar; }
    QToolButton* closeButton() const { return m_close; }
    // The five boxes' value texts: now, lowest, highest, average, change.
    QStringList statTexts() const;
    bool showsChart() const;
    MetricChart* chart() const { return m_chart; }
    // The heading and lines under the chart; empty without a list.
    QStringList detailTexts() const;
    // The scroll area holding that list.
    QScrollArea* detailArea() const { return m_detailScroll; }

private:
    void refresh();
    // Makes the sheet at least as tall as its content needs.
    void fitHeight();

    const HealthMetric m_metric;
    HealthMonitor& m_monitor;
    MetricRange m_range = MetricRange::week;
    std::function<QDateTime()> m_now;
    QTabBar* m_rangeBar;
    QToolButton* m_close;
    QList<FittedLabel*> m_statValues;
    QStackedWidget* m_body;
    MetricChart* m_chart;
    QScrollArea* m_detailScroll;
    QWidget* m_details;
    QVBoxLayout* m_detailLayout;
    QStringList m_detailTexts;
};

} // namespace velmora::app
