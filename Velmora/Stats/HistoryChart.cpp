#include "Stats/HistoryChart.h"

#include "Design/ChartAxis.h"
#include "Design/Typography.h"
#include "Stats/HistoryMath.h"
#include "Stats/StatsModule.h"
#include "Store/Localization.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QScatterSeries>
#include <QStackedWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::app {

namespace {

constexpr int densifySteps = 6;
constexpr double lineWidth = 2.5;
constexpr double areaTopOpacity = 0.32;
constexpr double haloOpacity = 0.25;
constexpr double haloSize = 13;
constexpr double dotSize = 6.5;
constexpr double gridOpacity = 0.15;
constexpr int desiredTicks = 3;

// A capsule holding a title and a value (a pill above the chart) or a line
// swatch and a name (a legend chip), painted as one shape.
class Capsule : public QWidget {
public:
    enum class Kind { pill, legend };
    Capsule(Kind kind, const QString& title, const QString& value, const QColor& color, bool strong, QWidget* parent)
        : QWidget(parent), m_kind(kind), m_title(title), m_value(value), m_color(color), m_strong(strong)
    {
        setFont(app::font(TextStyle::caption));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString text() const { return m_value.isEmpty() ? m_title : m_title + QStringLiteral(" ") + m_value; }
    // A new value or colour for the same capsule.
    void set(const QString& value, const QColor& color)
    {
        if (value == m_value && color == m_color)
            return;
        const QSize before = sizeHint();
        m_value = value;
        m_color = color;
        if (sizeHint() != before)
            updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        const int lead = m_kind == Kind::legend ? swatchWidth + innerGap : 0;
        const int value = m_value.isEmpty() ? 0 : innerGap + QFontMetrics(bold).horizontalAdvance(m_value);
        const int padX = m_kind == Kind::pill ? 9 : 8, padY = m_kind == Kind::pill ? 4 : 3;
        return {2 * padX + lead + metrics.horizontalAdvance(m_title) + value, metrics.height() + 2 * padY};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_color;
        fill.setAlphaF(m_kind == Kind::legend ? 0.1 : m_strong ? 0.16 : 0.07);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(path, fill);
        const int padX = m_kind == Kind::pill ? 9 : 8;
        double x = padX;
        if (m_kind == Kind::legend) {
            QPainterPath swatch;
            swatch.addRoundedRect(QRectF(x, height() / 2.0 - 2, swatchWidth, 4), 2, 2);
            painter.fillPath(swatch, m_color);
            x += swatchWidth + innerGap;
        }
        const QFontMetrics metrics(font());
        painter.setFont(font());
        painter.setPen(m_kind == Kind::pill ? palette().color(QPalette::PlaceholderText) : palette().color(QPalette::WindowText));
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
        if (m_value.isEmpty())
            return;
        x += metrics.horizontalAdvance(m_title) + innerGap;
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        painter.setFont(bold);
        painter.setPen(m_strong ? m_color : palette().color(QPalette::WindowText));
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_value);
    }

private:
    static constexpr int swatchWidth = 14;
    static constexpr int innerGap = 5;
    Kind m_kind;
    QString m_title, m_value;
    QColor m_color;
    bool m_strong;
};

// The plot with the marks' labels on its trailing side, each centred on its
// grid line, written by the chart's own label function.
class MarkedChartView : public QChartView {
public:
    MarkedChartView(QChart* chart, const QList<std::pair<QString, double>>& marks, QWidget* parent)
        : QChartView(chart, parent), m_marks(marks)
    {
    }

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override
    {
        QChartView::drawForeground(painter, rect);
        const QList<QAbstractSeries*> series = chart()->series();
        if (series.isEmpty())
            return;
        painter->save();
        painter->setFont(app::font(TextStyle::caption));
        painter->setPen(palette().color(QPalette::PlaceholderText));
        const QFontMetricsF metrics(painter->font());
        const QRectF plot = chart()->plotArea();
        for (const auto& [text, value] : m_marks) {
            const double y = chart()->mapToPosition(QPointF(0, value), series.constFirst()).y();
            painter->drawText(QPointF(plot.right() + labelGap, y + (metrics.ascent() - metrics.descent()) / 2), text);
        }
        painter->restore();
    }

private:
    static constexpr double labelGap = 6;
    const QList<std::pair<QString, double>>& m_marks;
};

} // namespace

HistoryChart::HistoryChart(int height, std::optional<double> maximum, Label label, QWidget* parent)
    : QWidget(parent), m_height(height), m_maximum(maximum),
      m_label(label ? std::move(label) : Label(HistoryMath::percentLabel))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_pills = new QWidget(this);
    m_pillLayout = new QHBoxLayout(m_pills);
    m_pillLayout->setContentsMargins(0, 0, 0, 0);
    m_pillLayout->setSpacing(8);
    layout->addWidget(m_pills);

    m_body = new QStackedWidget(this);
    QLabel* waiting = secondaryText(L("Collecting readings…"), TextStyle::callout, m_body);
    waiting->setAlignment(Qt::AlignCenter);
    waiting->setMinimumHeight(height);
    m_body->addWidget(waiting);

    m_chart = new QChart();
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_timeAxis = new QValueAxis(m_chart);
    m_timeAxis->setVisible(false);
    m_valueAxis = new QValueAxis(m_chart);
    m_valueAxis->setTickType(QValueAxis::TicksDynamic);
    m_valueAxis->setTickAnchor(0);
    m_valueAxis->setLabelsVisible(false);
    m_valueAxis->setLineVisible(false);
    m_valueAxis->setLabelsFont(app::font(TextStyle::caption));
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignRight);
    m_view = new MarkedChartView(m_chart, m_marks, m_body);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFixedHeight(height);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    m_body->addWidget(m_view);
    layout->addWidget(m_body);

    m_spanRow = new QWidget(this);
    auto* spanLayout = new QHBoxLayout(m_spanRow);
    spanLayout->setContentsMargins(0, 0, 0, 0);
    m_span = secondaryText(QString(), TextStyle::caption, m_spanRow);
    spanLayout->addWidget(m_span);
    spanLayout->addStretch();
    spanLayout->addWidget(secondaryText(L("now"), TextStyle::caption, m_spanRow));
    layout->addWidget(m_spanRow);
    restyle();
    setSeries({});
}

HistoryChart::Drawn& HistoryChart::drawnFor(qsizetype index)
{
    while (m_drawn.size() <= index) {
        Drawn drawn;
        drawn.upper = new QLineSeries(m_chart);
        drawn.area = new QAreaSeries(drawn.upper);
        drawn.line = new QLineSeries(m_chart);
        drawn.halo = new QScatterSeries(m_chart);
        drawn.dot = new QScatterSeries(m_chart);
        drawn.halo->setMarkerSize(haloSize);
        drawn.dot->setMarkerSize(dotSize);
        for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(drawn.area), static_cast<QAbstractSeries*>(drawn.line),
                                        static_cast<QAbstractSeries*>(drawn.halo), static_cast<QAbstractSeries*>(drawn.dot)}) {
            m_chart->addSeries(series);
            series->attachAxis(m_timeAxis);
            series->attachAxis(m_valueAxis);
        }
        m_drawn.append(drawn);
    }
    return m_drawn[index];
}

void HistoryChart::restyle()
{
    QColor grid = palette().color(QPalette::WindowText);
    grid.setAlphaF(gridOpacity);
    QPen gridPen(grid, 0.5, Qt::CustomDashLine);
    gridPen.setDashPattern({3, 4});
    m_valueAxis->setGridLinePen(gridPen);
}

void HistoryChart::setSeries(const QList<Series>& given)
{
    // A reading that is not a number (a counter that wrapped, a sensor that
    // failed) has no place on the plot: its point is left out.
    QList<Series> series = given;
    for (Series& s : series)
        s.points.removeIf([](const StatPoint& point) { return !std::isfinite(point.value); });
    m_series = series;
    // Pills for a single series with points: made once and given new values
    // on each reading (making them anew laid the whole page out every tick).
    const auto effective = [&](const Series& s) { return s.color.isValid() ? s.color : statsAccent(this); };
    const std::optional<HistoryMath::Pills> values =
        series.size() == 1 ? HistoryMath::pills(series[0].points) : std::nullopt;
    const bool shown = m_pillLayout->count() > 1;
    if (values && shown) {
        const QColor color = effective(series[0]);
        const double figures[] = {values->now, values->average, values->peak};
        for (int i = 0; i < 3; ++i)
            static_cast<Capsule*>(m_pillLayout->itemAt(i)->widget())->set(m_label(figures[i]), color);
    } else if (values || shown || m_pillLayout->count() == 0) {
        while (QLayoutItem* item = m_pillLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (values) {
            const QColor color = effective(series[0]);
            m_pillLayout->addWidget(new Capsule(Capsule::Kind::pill, L("Now"), m_label(values->now), color, true, m_pills));
            m_pillLayout->addWidget(
                new Capsule(Capsule::Kind::pill, L("Average"), m_label(values->average), color, false, m_pills));
            m_pillLayout->addWidget(new Capsule(Capsule::Kind::pill, L("Peak"), m_label(values->peak), color, false, m_pills));
        }
        m_pillLayout->addStretch();
    }
    m_pills->setVisible(m_pillLayout->count() > 1);

    bool plot = false;
    QList<QList<StatPoint>> all;
    for (const Series& s : series) {
        plot = plot || s.points.size() >= 2;
        all.append(s.points);
    }
    m_body->setCurrentIndex(plot ? 1 : 0);
    m_spanRow->setVisible(plot);
    m_span->setText(HistoryMath::span(all));
    const double top = HistoryMath::axisTop(all, m_maximum);
    // The marks carry the page's own label (bytes per second, watts, °C);
    // a mark whose text repeats the one below it is left out.
    double unit = 1;
    while (m_binaryMarks && top / unit >= 1024)
        unit *= 1024;
    const HistoryMath::Ticks ticks = HistoryMath::niceTicks(0, top / unit, desiredTicks);
    m_marks.clear();
    for (const double tick : ticks.values) {
        const double value = tick * unit;
        const QString text = m_label(value);
        if (m_marks.isEmpty() || m_marks.constLast().first != text)
            m_marks.append({text, value});
    }
    ChartAxis::setRange(*m_valueAxis, 0, top, 0, ticks.step * unit);
    // Room on the trailing side for the widest label.
    const QFontMetrics metrics(app::font(TextStyle::caption));
    int widest = 0;
    for (const auto& mark : std::as_const(m_marks))
        widest = std::max(widest, metrics.horizontalAdvance(mark.first));
    const int halfLabel = metrics.height() / 2 + 1;
    m_chart->setMargins(QMargins(0, halfLabel, widest + 8, halfLabel));
    m_view->viewport()->update();

    std::optional<qint64> first, last;
    for (qsizetype i = 0; i < std::max(series.size(), m_drawn.size()); ++i) {
        Drawn& drawn = drawnFor(i);
        const Series s = series.value(i);
        const QColor color = effective(s);
        QList<QPointF> raw;
        for (const StatPoint& point : s.points) {
            const qint64 ms = point.date.toMSecsSinceEpoch();
            raw.append({double(ms), point.value});
            first = first ? std::min(*first, ms) : ms;
            last = last ? std::max(*last, ms) : ms;
        }
        const QList<QPointF> smooth = HistoryMath::densify(raw, densifySteps);
        drawn.line->replace(smooth);
        drawn.line->setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        drawn.upper->replace(series.size() == 1 ? smooth : QList<QPointF>{});
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, 1));
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        QColor top = color, bottom = color;
        top.setAlphaF(areaTopOpacity);
        bottom.setAlphaF(0);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        drawn.area->setBrush(gradient);
        drawn.area->setPen(Qt::NoPen);
        QColor halo = color;
        halo.setAlphaF(haloOpacity);
        drawn.halo->setColor(halo);
        drawn.halo->setBorderColor(Qt::transparent);
        drawn.dot->setColor(color);
        drawn.dot->setBorderColor(Qt::transparent);
        const QList<QPointF> end = raw.isEmpty() ? QList<QPointF>{} : QList<QPointF>{raw.constLast()};
        drawn.halo->replace(end);
        drawn.dot->replace(end);
    }
    if (first && last)
        m_timeAxis->setRange(double(*first), double(std::max(*last, *first + 1)));
}

QStringList HistoryChart::pillTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_pillLayout->count(); ++i)
        if (auto* capsule = dynamic_cast<Capsule*>(m_pillLayout->itemAt(i)->widget()))
            texts.append(capsule->text());
    return texts;
}

QString HistoryChart::spanText() const
{
    return m_span->text();
}

bool HistoryChart::showsPlot() const
{
    return m_body->currentIndex() == 1;
}

double HistoryChart::axisTop() const
{
    return m_valueAxis->max();
}

QStringList HistoryChart::axisLabels() const
{
    QStringList labels;
    for (const auto& mark : m_marks)
        labels.append(mark.first);
    return labels;
}

Legend::Legend(const QList<std::pair<QString, QColor>>& items, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const auto& [name, color] : items)
        layout->addWidget(new Capsule(Capsule::Kind::legend, name, QString(), color, false, this));
    layout->addStretch();
}

} // namespace velmora::app
