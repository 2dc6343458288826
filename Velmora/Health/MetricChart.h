#pragma once

#include "Health/HealthMetric.h"
#include "Health/MetricSeries.h"

#include <QChartView>
#include <QList>

#include <optional>

class QAreaSeries;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace velmora::app {

// The date axis of a chart of readings from `firstMs` to `lastMs`: whole
// hours (within a day and a half) or whole local days around them, with a
// mark every `count - 1`th of the way, each on a round hour or a midnight.
struct DateMarks {
    qint64 from = 0;
    qint64 to = 0;
    int count = 2;
    bool hours = true;

    bool operator==(const DateMarks&) const = default;
};
DateMarks dateMarks(qint64 firstMs, qint64 lastMs);

// A metric's readings over time on a date axis: a smooth line over an area
// filled down to the value axis's lower bound, or, for startup times and
// crash counts, one bar per point (an hour or a day wide). The detail look
// fits the value axis to the metric and draws its dashed threshold; the
// overview look (the insights screen's free space) lets the axis fit the
// values and takes the Free Up Space colours.
class MetricChart : public QChartView {
    Q_OBJECT
public:
    enum class Look { detail, overview };

    MetricChart(HealthMetric metric, Look look, QWidget* parent = nullptr);

    // Replaces what is drawn; fewer than two points draw nothing.
    void setPoints(const QList<MetricPoint>& points);

    // For tests: the value axis's range, the date axis's span, whether the
    // points are drawn as bars and the threshold drawn, if any.
    std::pair<double, double> valueRange() const;
    std::pair<QDateTime, QDateTime> dateRange() const;
    bool drawsBars() const { return m_bars; }
    // The bars' rectangles in chart values (x in ms since the epoch).
    const QList<QRectF>& bars() const { return m_barRects; }
    std::optional<MetricSeries::Threshold> threshold() const;
    QLineSeries* thresholdLine() const { return m_threshold; }
    QString valueAxisTitle() const;
    // The value axis's marks, bottom up, and a date as the date axis writes it.
    QList<double> valueTicks() const;
    QString dateLabel(const QDateTime& date) const;

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    const HealthMetric m_metric;
    const Look m_look;
    const bool m_bars;
    QDateTimeAxis* m_dates;
    QValueAxis* m_values;
    QLineSeries* m_line;
    QLineSeries* m_upper;
    QLineSeries* m_lower;
    QAreaSeries* m_area;
    QLineSeries* m_threshold = nullptr;
    QList<QRectF> m_barRects;
};

} // namespace velmora::app
