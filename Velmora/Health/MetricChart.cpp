/*
 * Turns a list of dated values into a chart whose axes, series and colours are built once, in the
 * constructor, and refilled by each call to setPoints. That call cleans and sorts the points,
 * settles the value axis, then the date axis, and only then fills the series or bar rectangles,
 * which need the final axis bounds. Curves and the threshold line are chart series, while bars and
 * the threshold's caption are painted by hand over the chart, mapped from values to pixels at
 * every repaint so that they follow a resize.
 */
#include "Health/MetricChart.h"

#include "Design/Brand.h"
#include "Design/ChartAxis.h"
#include "Design/ChartMath.h"
#include "Design/Feature.h"
#include "Design/Typography.h"
#include "Store/InterfaceLocale.h"
#include "Store/Localization.h"

#include <QAreaSeries>
#include <QChart>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace velmora::app {

namespace {

// Every curved line of the charts is the same monotone smooth curve.
constexpr int densifySteps = 8;
constexpr double curveWidth = 2;
constexpr double barRadius = 3;
constexpr qint64 hourMs = 3'600'000;
constexpr qint64 dayMs = 86'400'000;
constexpr int desiredValueTicks = 5;

bool isBarMetric(HealthMetric metric)
{
    return metric == HealthMetric::startup || metric == HealthMetric::crashes;
}

// The start of the calendar hour (startup) or local day (crashes) a bar
// stands for.
qint64 barStart(HealthMetric metric, qint64 ms)
{
    // The date is in local time. A startup at 14:37:05 goes back to 14:00 by subtraction, which
    // stays in the right hour even when a clock change repeats it; a day's start is left to Qt, as
    // a day need not have 24 hours.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms);
    if (metric == HealthMetric::startup)
        return ms - date.time().minute() * 60'000LL - date.time().second() * 1000LL - date.time().msec();
    return date.date().startOfDay().toMSecsSinceEpoch();
}

} // namespace

DateMarks dateMarks(qint64 firstMs, qint64 lastMs)
{
    // Within a day and a half the marks are hours (a date would repeat),
    // beyond it midnights; the axis widens to whole hours or days so that
    // every mark falls on one, at most ten marks.
    constexpr int mostMarks = 10;
    DateMarks marks;
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(firstMs);
    // The end is put at least 1 ms after the start, so a single reading still gets an axis with
    // some length.
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(std::max(lastMs, firstMs + 1));
    marks.hours = lastMs - firstMs < qint64(1.5 * double(dayMs));
    qint64 unit = hourMs;
    QDateTime from;
    if (marks.hours) {
        from = QDateTime(first.date(), QTime(first.time().hour(), 0));
    } else {
        unit = dayMs;
        from = first.date().startOfDay();
    }
    // Rounds up to whole units from the rounded-down start. Readings from 9:20 to 14:10 start at
    // 9:00 and span 5 h 10 min, so 6 units, an end at 15:00 and 7 marks.
    const qint64 units = std::max<qint64>(1, (last.toMSecsSinceEpoch() - from.toMSecsSinceEpoch() + unit - 1) / unit);
    qint64 every = 1;
    // Finds the smallest spacing that keeps within ten marks, counting the one at the start. For
    // 30 days, every third day would need 11 marks, so it settles on every fourth: 8 steps, 9
    // marks and an axis of 32 days.
    while (units / every + (units % every ? 1 : 0) + 1 > mostMarks)
        ++every;
    const qint64 steps = units / every + (units % every ? 1 : 0);
    marks.from = from.toMSecsSinceEpoch();
    // Days are added as calendar days, because fixed steps of 24 hours would drift off midnight
    // across a clock change.
    marks.to = marks.hours ? from.addSecs(steps * every * 3600).toMSecsSinceEpoch()
                           : from.addDays(steps * every).toMSecsSinceEpoch();
    marks.count = int(steps) + 1;
    return marks;
}

MetricChart::MetricChart(HealthMetric metric, Look look, QWidget* parent)
    // Made with its chart: a chart set later would orphan the view's own.
    : QChartView(new QChart, parent)
    , m_metric(metric)
    , m_look(look)
    , m_bars(look == Look::detail && isBarMetric(metric))
{
    // The chart was handed to the base class and belongs to the view; the axes and lines made
    // below take the chart as parent.
    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // The date axis writes its month names, and the value axis its decimal
    // sign, in the chart's locale.
    chart->setLocale(interfaceLocale());
    chart->setLocalizeNumbers(true);
    setRenderHint(QPainter::Antialiasing);
    setStyleSheet(QStringLiteral("background: transparent"));
    setFrameShape(QFrame::NoFrame);

    const QColor secondary = palette().color(QPalette::PlaceholderText);
    QColor grid = palette().color(QPalette::WindowText);
    grid.setAlphaF(0.12);
    QPen gridPen(grid, 0.5, Qt::CustomDashLine);
    gridPen.setDashPattern({3, 4});

    m_dates = new QDateTimeAxis(chart);
    m_dates->setFormat(QStringLiteral("d MMM"));
    m_dates->setTitleText(QString());
    m_values = new QValueAxis(chart);
    m_values->setTitleText(look == Look::overview ? QStringLiteral("GB") : MetricSeries::unitLabel(metric));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(m_dates), static_cast<QAbstractAxis*>(m_values)}) {
        axis->setLabelsFont(app::font(TextStyle::caption));
        axis->setTitleFont(app::font(TextStyle::caption));
        axis->setLabelsColor(secondary);
        axis->setTitleBrush(secondary);
        axis->setLineVisible(false);
        axis->setGridLinePen(gridPen);
    }
    // Dynamic ticks are placed from an anchor and an interval instead of a fixed count, which lets
    // setPoints put them on round values inside a range that need not begin on one.
    m_values->setTickType(QValueAxis::TicksDynamic);
    chart->addAxis(m_dates, Qt::AlignBottom);
    chart->addAxis(m_values, Qt::AlignLeft);

    // The area's edge and its floor, then the line on top.
    m_upper = new QLineSeries(chart);
    m_lower = new QLineSeries(chart);
    // Made without a parent: addSeries below hands it to the chart. It keeps using the two lines
    // as its edges, so refilling them reshapes the area.
    m_area = new QAreaSeries(m_upper, m_lower);
    m_area->setName(L("Date"));
    m_line = new QLineSeries(chart);
    m_line->setName(m_values->titleText());
    QColor lineColor = tint(metric);
    QLinearGradient fill(QPointF(0, 0), QPointF(0, 1));
    // In this mode 0 to 1 spans the filled shape itself, so the fade fits whatever the chart's
    // size or values.
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    if (look == Look::overview) {
        const auto cleaner = colors(Feature::cleaner);
        lineColor = cleaner[1];
        fill = QLinearGradient(QPointF(0, 0), QPointF(1, 1));
        fill.setCoordinateMode(QGradient::ObjectBoundingMode);
        fill.setColorAt(0, withOpacity(cleaner[0], 0.25));
        fill.setColorAt(1, withOpacity(cleaner[1], 0.25));
    } else {
        fill.setColorAt(0, withOpacity(lineColor, 0.35));
        fill.setColorAt(1, withOpacity(lineColor, 0.03));
    }
    m_area->setBrush(fill);
    m_area->setPen(Qt::NoPen);
    m_line->setPen(QPen(lineColor, curveWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The axes are already in the chart, and each series is added before it is attached; Qt
    // refuses an attachment when either one is not yet part of the chart.
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(m_area), static_cast<QAbstractSeries*>(m_line)}) {
        chart->addSeries(series);
        series->attachAxis(m_dates);
        series->attachAxis(m_values);
    }
    // With bars, the curve and its area are hidden but stay attached to both axes, because
    // drawForeground maps the bars through the line series.
    m_area->setVisible(!m_bars);
    m_line->setVisible(!m_bars);

    if (look == Look::detail) {
        // Only a metric that has a threshold gets this line, and only in the detail look. The
        // pointer otherwise stays null, which the other methods take to mean that there is no
        // threshold to draw.
        if (const auto line = MetricSeries::threshold(metric)) {
            m_threshold = new QLineSeries(chart);
            m_threshold->setName(MetricSeries::unitLabel(metric));
            QPen dashed(withOpacity(SystemColor::orange(), 0.6), 1, Qt::CustomDashLine);
            dashed.setDashPattern({4, 4});
            m_threshold->setPen(dashed);
            chart->addSeries(m_threshold);
            m_threshold->attachAxis(m_dates);
            m_threshold->attachAxis(m_values);
        }
    }
    // Gives the axes a valid range and marks before any reading arrives.
    setPoints({});
}

void MetricChart::setPoints(const QList<MetricPoint>& points)
{
    QList<QPointF> raw;
    QList<double> values;
    for (const MetricPoint& point : points) {
        // A NaN or infinite reading would spoil both the axis range and the curve, so it is left
        // out of both lists.
        if (!std::isfinite(point.second))
            continue;
        raw.append({double(point.first.toMSecsSinceEpoch()), point.second});
        values.append(point.second);
    }
    // The input may come in any order; the date span below takes the first and last entries as the
    // earliest and latest.
    std::sort(raw.begin(), raw.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });

    const qint64 barWidth = m_metric == HealthMetric::startup ? hourMs : dayMs;
    if (m_bars) {
        for (QPointF& point : raw)
            point.setX(double(barStart(m_metric, qint64(point.x()))));
    }
    double first = raw.isEmpty() ? 0 : raw.first().x();
    double last = raw.isEmpty() ? 1 : raw.last().x();
    // Points now sit at their bar's left edge, so the axis must reach one bar further to show the
    // last one whole.
    if (m_bars)
        last += double(barWidth);
    if (last <= first)
        last = first + 1;

    MetricSeries::Domain range = MetricSeries::domain(m_metric, values);
    if (m_look == Look::overview && !values.isEmpty()) {
        // The axis fits the values by itself.
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        // One unit of room on either side, but not below zero: values from 0.4 to 12 give 0 to 13.
        range = {std::max(0.0, *lo - 1), *hi + 1};
    }
    // For now a single interval spans the whole range. The final marks wait until the overview
    // look has widened the range to nice numbers, and this interval remains if no round values are
    // found.
    ChartAxis::setRange(*m_values, range.lower, range.upper, range.lower, range.upper - range.lower);
    if (m_look == Look::overview)
        m_values->applyNiceNumbers();
    // Marks at round values inside the domain (40, 50, 60, 70 over
    // 38.5 … 75), written with the decimals their step needs.
    const ChartMath::Ticks ticks = ChartMath::niceTicks(m_values->min(), m_values->max(), desiredValueTicks);
    if (!ticks.values.isEmpty()) {
        ChartAxis::setRange(*m_values, m_values->min(), m_values->max(), ticks.values.constFirst(), ticks.step);
        m_values->setLabelFormat(QStringLiteral("%.") + QString::number(ticks.decimals) + u'f');
    }
    const DateMarks marks = dateMarks(qint64(first), qint64(last));
    m_dates->setFormat(marks.hours ? QStringLiteral("H:mm") : QStringLiteral("d MMM"));
    m_dates->setTickCount(marks.count);
    m_dates->setRange(QDateTime::fromMSecsSinceEpoch(marks.from, Qt::UTC), QDateTime::fromMSecsSinceEpoch(marks.to, Qt::UTC));
    // From here the bounds are those of the widened axis, so the threshold line runs across the
    // full plot and not just between the readings.
    first = double(marks.from);
    last = double(marks.to);
    // Read after the last change to the value axis; an earlier reading could leave the area or the
    // bars ending above the plot's lower edge.
    const double floor = m_values->min();

    m_barRects.clear();
    if (m_bars) {
        for (const QPointF& point : raw)
            m_barRects.append(QRectF(QPointF(point.x(), point.y()), QPointF(point.x() + double(barWidth), floor)));
        m_upper->clear();
        m_lower->clear();
        m_line->clear();
    } else {
        const QList<QPointF> smooth = ChartMath::densify(raw, densifySteps);
        m_line->replace(smooth);
        m_upper->replace(smooth);
        QList<QPointF> base;
        base.reserve(smooth.size());
        // The floor repeats the curve's x positions, so the area closes straight down at both
        // ends.
        for (const QPointF& point : smooth)
            base.append({point.x(), floor});
        m_lower->replace(base);
    }
    if (m_threshold) {
        // Dereferenced without a check because the line exists only if the metric has a threshold.
        const double at = MetricSeries::threshold(m_metric)->value;
        m_threshold->replace({{first, at}, {last, at}});
    }
    // Bars and the caption are not series, so the chart does not know when they change and the
    // viewport has to be told.
    viewport()->update();
}

std::pair<double, double> MetricChart::valueRange() const
{
    return {m_values->min(), m_values->max()};
}

std::pair<QDateTime, QDateTime> MetricChart::dateRange() const
{
    return {m_dates->min(), m_dates->max()};
}

std::optional<MetricSeries::Threshold> MetricChart::threshold() const
{
    if (!m_threshold)
        return std::nullopt;
    return MetricSeries::threshold(m_metric);
}

QList<double> MetricChart::valueTicks() const
{
    QList<double> values;
    const double step = m_values->tickInterval();
    // Without a positive step the loop below would never pass the upper bound.
    if (step <= 0)
        return values;
    // Each mark is computed from the anchor, so rounding errors do not add up. The small allowance
    // keeps a mark on the upper bound: 3 * 0.1 comes out slightly above 0.3 and would otherwise be
    // lost.
    for (double k = 0; m_values->tickAnchor() + k * step <= m_values->max() + step * 1e-9; ++k)
        values.append(m_values->tickAnchor() + k * step);
    return values;
}

QString MetricChart::dateLabel(const QDateTime& date) const
{
    // Uses the format chosen by the latest setPoints, so the same date reads as a time on a short
    // span and as day and month on a longer one.
    return chart()->locale().toString(date, m_dates->format());
}

QString MetricChart::valueAxisTitle() const
{
    return m_values->titleText();
}

void MetricChart::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    QChart* chart = this->chart();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF plot = chart->plotArea();
    // Keeps bars and caption off the axis labels when they reach past the plot.
    painter->setClipRect(plot);
    if (m_bars) {
        // Each bar spans its hour or day, in a vertical gradient of the tint.
        const QColor color = tint(m_metric);
        for (const QRectF& bar : m_barRects) {
            const QPointF topLeft = chart->mapToPosition(bar.topLeft(), m_line);
            const QPointF bottomRight = chart->mapToPosition(bar.bottomRight(), m_line);
            // Values grow upwards and pixels downwards, so the mapped corners are put in order
            // before the width is used.
            QRectF drawn = QRectF(topLeft, bottomRight).normalized();
            // One pixel is given up as a gap between neighbours, but a bar on a long axis keeps at
            // least 1 px and stays visible.
            drawn.setWidth(std::max(1.0, drawn.width() - 1));
            QLinearGradient fill(drawn.topLeft(), drawn.bottomLeft());
            fill.setColorAt(0, color.lighter(115));
            fill.setColorAt(1, color.darker(110));
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(drawn, barRadius, barRadius);
        }
    }
    if (const auto line = threshold()) {
        // The caption at the leading end, above or below its line.
        const QPointF at = chart->mapToPosition(QPointF(m_dates->min().toMSecsSinceEpoch(), line->value), m_threshold);
        painter->setFont(app::font(TextStyle::caption));
        painter->setPen(SystemColor::orange());
        const QFontMetrics metrics(painter->font());
        // Text is placed by its baseline, so the descent or ascent is added to leave 3 px between
        // the line and the letters on either side.
        const double y = line->captionAbove ? at.y() - 3 - metrics.descent() : at.y() + 3 + metrics.ascent();
        painter->drawText(QPointF(plot.left() + 4, y), line->caption);
    }
    painter->restore();
}

} // namespace velmora::app
