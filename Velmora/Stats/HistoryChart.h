#pragma once

#include "Stats/StatHistory.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;
class QStackedWidget;

namespace velmora::app {

// The statistics screens' chart: one or more histories as smooth lines
// over time (one series also fills its area and shows "Now", "Average" and
// "Peak" above), the value axis from 0 to its top, and the time the points
// cover below. The plot is painted straight from the points: it is redrawn
// on every reading of a screen that stays open, and a chart scene's item
// bookkeeping cost several times its drawing.
class HistoryChart : public QWidget {
    Q_OBJECT
public:
    // The heights of a page's main history and of its smaller ones.
    static constexpr int pageHeight = 150;
    static constexpr int smallHeight = 100;

    struct Series {
        QString name;
        QList<StatPoint> points;
        QColor color; // invalid: the page accent (statsAccent) when the series are set
    };
    using Label = std::function<QString(double)>;

    HistoryChart(int height, std::optional<double> maximum, Label label = {}, QWidget* parent = nullptr);

    // Points whose value is not a finite number are left out.
    void setSeries(const QList<Series>& series);
    // Marks at round numbers of binary units (512 MB of 1024 × 1024 bytes),
    // for charts of memory sizes; decimal round numbers otherwise.
    void setBinaryMarks(bool binary) { m_binaryMarks = binary; }

    // What is shown, for tests: the pill texts ("Now 20%", …), the span text,
    // whether the plot or the waiting text stands, the value axis top.
    QStringList pillTexts() const;
    QString spanText() const;
    bool showsPlot() const;
    double axisTop() const;
    // The value axis's marks, bottom up, as the chart's label writes them.
    QStringList axisLabels() const;

private:
    class Plot;

    std::optional<double> m_maximum;
    bool m_binaryMarks = false;
    Label m_label;
    QWidget* m_pills;
    QHBoxLayout* m_pillLayout;
    QStackedWidget* m_body;
    Plot* m_plot;
    QList<std::pair<QString, double>> m_marks; // label and value, bottom up
    QLabel* m_span;
    QWidget* m_spanRow;
};

// The names and colours of a chart's lines, as small capsules.
class Legend : public QWidget {
    Q_OBJECT
public:
    explicit Legend(const QList<std::pair<QString, QColor>>& items, QWidget* parent = nullptr);
};

} // namespace velmora::app
