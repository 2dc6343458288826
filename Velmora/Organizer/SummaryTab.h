#pragma once

#include "Organizer/OrganizationReport.h"

#include <QScrollArea>

class QLabel;
class QPlainTextEdit;

namespace velmora::app {

class StatTile;

// The bars of the "By type" box: one row per category statistic, the
// category's label, a bar in proportion to the largest (at least 2 points)
// and "count · size". Painted in one widget.
class CategoryBars : public QWidget {
    Q_OBJECT
public:
    // The label column: this wide, wider where a label needs it (up to the
    // maximum), so that no category name is cut.
    static constexpr int labelWidth = 140;
    static constexpr int maximumLabelWidth = 280;
    static constexpr int figuresWidth = 150;
    static constexpr int barHeight = 10;
    static constexpr int rowSpacing = 6;
    static constexpr double minimumBarWidth = 2;

    explicit CategoryBars(QWidget* parent = nullptr);

    void setStats(QList<CategoryStat> stats);
    const QList<CategoryStat>& stats() const { return m_stats; }
    // The width of each row's bar for a bar area of `areaWidth`.
    QList<double> barWidths(double areaWidth) const;
    int labelColumnWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int rowHeight() const;

    QList<CategoryStat> m_stats;
};

// The Summary tab: five figures of the report (files scanned, total size,
// files to sort, what can be freed safely and with review), the "By type"
// bars and the report's text, selectable. Shows the report it is given.
class SummaryTab : public QScrollArea {
    Q_OBJECT
public:
    explicit SummaryTab(QWidget* parent = nullptr);

    void setReport(const OrganizationReport& report);

    // The figures' values, in tile order.
    QStringList figures() const;
    CategoryBars* bars() const { return m_bars; }
    QString summaryText() const;

private:
    QList<StatTile*> m_tiles;
    CategoryBars* m_bars;
    QPlainTextEdit* m_text;
};

} // namespace velmora::app
