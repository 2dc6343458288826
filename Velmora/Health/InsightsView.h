#pragma once

#include "Health/HealthMetric.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora::app {

class HealthMonitor;
class InsightCard;
class LearningRing;
class LiveBadge;
class MetricChart;
class MetricDetailView;
class MetricTile;

// The Insights tool: how far the app has come learning this machine, the
// insights as cards (or "Nothing unusual right now"), the current readings
// as tiles with the live badge, free space over time and the footer. While
// on screen it holds one claim on live readings; the metric the monitor has
// selected is shown in its detail sheet. The monitor is not owned.
class InsightsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileMinimumWidth = 200;
    static constexpr int tileSpacing = 12;

    explicit InsightsView(HealthMonitor& monitor, QWidget* parent = nullptr);
    ~InsightsView() override;

    QPushButton* checkButton() const { return m_check; }
    QString learningHeadline() const;
    QString learningText() const;
    double learningProgress() const;
    const QList<InsightCard*>& insightCards() const { return m_cards; }
    bool showsEmptyInsights() const;
    // The readings group (heading, badge, tiles, chart) is shown.
    bool showsReadings() const;
    // The tiles shown, in order.
    QList<MetricTile*> tiles() const;
    LiveBadge* liveBadge() const { return m_badge; }
    // The free-space chart; shown from the second point on.
    MetricChart* spaceChart() const { return m_spaceChart; }
    bool showsSpaceChart() const;
    // The open detail sheet, if any.
    MetricDetailView* detailView() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHistory();
    void showInsights();
    void showReadings();
    void layOutTiles();
    void showChecking();
    void followSelection();
    void release();

    HealthMonitor& m_monitor;
    bool m_claimed = false;
    QPushButton* m_check;
    LearningRing* m_ring;
    QLabel* m_learningHeadline;
    QLabel* m_learningText;
    QWidget* m_insightsHeading;
    QVBoxLayout* m_cardColumn;
    QList<InsightCard*> m_cards;
    QWidget* m_emptyInsights;
    QWidget* m_readings;
    LiveBadge* m_badge;
    QWidget* m_tileArea;
    QGridLayout* m_tileGrid;
    QList<MetricTile*> m_allTiles; // one per metric, in canonical order
    int m_tileColumns = 0;
    QWidget* m_spaceCard;
    MetricChart* m_spaceChart;
    QPointer<MetricDetailView> m_detail;
};

} // namespace velmora::app
