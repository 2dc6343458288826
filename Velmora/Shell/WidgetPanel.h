#pragma once

#include "Design/SidebarItem.h"
#include "Health/HealthMetric.h"

#include <QList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QToolButton;

namespace velmora::app {

class LiveBadge;
class MetricTile;
class WidgetInsightLine;
class WidgetModel;

// The small health panel of the menu bar and of the desktop window: the
// header with the monitor's live badge and three buttons, then the choice of
// metrics while customising, else "Reading…" until the monitor has a
// reading, else the insight that needs attention and the chosen metrics as
// compact tiles. While on screen it holds one claim on live readings. The
// model is shared, not owned.
class WidgetPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 340;

    WidgetPanel(WidgetModel& model, bool onDesktop, QWidget* parent = nullptr);
    ~WidgetPanel() override;

    bool onDesktop() const { return m_onDesktop; }
    bool isCustomizing() const { return m_customizing; }
    void setCustomizing(bool customizing);

    QToolButton* chooseButton() const { return m_choose; }
    QToolButton* pinButton() const { return m_pin; }
    QToolButton* openButton() const { return m_open; }
    // The compact live badge; null while the model has no monitor.
    LiveBadge* liveBadge() const { return m_badge; }
    // The line of the insight that needs attention (hidden without one).
    WidgetInsightLine* insightLine() const { return m_insightLine; }
    // "Reading…", shown until the monitor has a reading.
    QWidget* readingIndicator() const { return m_waiting; }
    bool showsReadings() const;
    // One checkbox per metric, in canonical order.
    const QList<QCheckBox*>& choiceBoxes() const { return m_boxes; }
    const QList<MetricTile*>& tiles() const { return m_tiles; }
    // "Nothing chosen yet…" while no metric is chosen.
    QLabel* nothingChosenLabel() const { return m_nothingChosen; }
    bool showsChoice() const;

    // The symbol shown next to a metric in the choice list.
    static QString symbol(HealthMetric metric);

    // Brings the main window forward showing `item` and, with a metric,
    // opens that metric there.
    void showInApp(SidebarItem item, std::optional<HealthMetric> metric = std::nullopt);

    // The panel's fixed width and the height its wrapping texts take there.
    QSize sizeHint() const override;

signals:
    void pinToDesktop();
    void removeFromDesktop();
    // The main window should come forward.
    void showMainWindow();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildChoice();
    QWidget* buildReadings();
    QWidget* buildWaiting();
    void showBody();
    void showChosen();
    void showReading();
    void showHeader();
    void release();

    WidgetModel& m_model;
    const bool m_onDesktop;
    bool m_customizing = false;
    bool m_claimed = false;
    QToolButton* m_choose = nullptr;
    QToolButton* m_pin = nullptr;
    QToolButton* m_open = nullptr;
    LiveBadge* m_badge = nullptr;
    QWidget* m_choice = nullptr;
    QWidget* m_readings = nullptr;
    QWidget* m_waiting = nullptr;
    WidgetInsightLine* m_insightLine = nullptr;
    QList<QCheckBox*> m_boxes;
    QGridLayout* m_grid = nullptr;
    QList<MetricTile*> m_tiles;
    QLabel* m_nothingChosen = nullptr;
};

} // namespace velmora::app
