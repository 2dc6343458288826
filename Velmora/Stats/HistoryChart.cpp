#include "Stats/HistoryChart.h"

#include "Design/Brand.h"
#include "Design/Typography.h"
#include "Stats/HistoryMath.h"
#include "Stats/StatsModule.h"
#include "Store/Localization.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora::app {

namespace {

// Points drawn per reading: enough for a smooth curve at the charts' widths.
constexpr int densifySteps = 4;
constexpr double lineWidth = 2.5;
constexpr qsizetype linePiece = 8; // segments
constexpr double areaTopOpacity = 0.32;
constexpr double haloOpacity = 0.25;
constexpr double haloSize = 13;
constexpr double dotSize = 6.5;
constexpr double gridOpacity = 0.15;
constexpr int desiredTicks = 3;
constexpr double labelGap = 6;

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

} // namespace

// The plot: dashed grid lines at the marks with their labels on the trailing
// side, each centred on its line; per series the smooth line (a single
// series with its area fading to the bottom) and a dot with a halo on its
// latest point.
class HistoryChart::Plot : public QWidget {
public:
    struct Line {
        QList<QPointF> smooth; // time in milliseconds, value
        std::optional<QPointF> latest;
        QColor color;
    };

    Plot(const QList<std::pair<QString, double>>& marks, QWidget* parent) : QWidget(parent), m_marks(marks) {}

    void set(QList<Line> lines, bool filled, double first, double last, double top, QList<double> grid, QMargins margins)
    {
        m_lines = std::move(lines);
        m_filled = filled;
        m_first = first;
        m_last = last;
        m_top = top;
        m_grid = std::move(grid);
        m_margins = margins;
        update();
    }
    double top() const { return m_top; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QRectF plot = QRectF(rect()).marginsRemoved(m_margins);
        if (plot.width() <= 0 || plot.height() <= 0 || !(m_top > 0))
            return;
        // A value far off the axis (a negative reading) is held just past
        // the plot, where the clip cuts it: the painter needs coordinates
        // it can rasterize.
        const auto y = [&](double value) {
            return std::clamp(plot.bottom() - value / m_top * plot.height(), plot.top() - plot.height(),
                              plot.bottom() + plot.height());
        };
        const double span = std::max(m_last - m_first, 1.0);
        const auto x = [&](double ms) { return plot.left() + (ms - m_first) / span * plot.width(); };

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor gridColor = palette().color(QPalette::WindowText);
        gridColor.setAlphaF(gridOpacity);
        QPen gridPen(gridColor, 0.5, Qt::CustomDashLine);
        gridPen.setDashPattern({3, 4});
        painter.setPen(gridPen);
        for (const double value : std::as_const(m_grid))
            painter.drawLine(QPointF(plot.left(), y(value)), QPointF(plot.right(), y(value)));

        painter.setFont(app::font(TextStyle::caption));
        painter.setPen(palette().color(QPalette::PlaceholderText));
        const QFontMetricsF metrics(painter.font());
        for (const auto& [text, value] : m_marks)
            painter.drawText(QPointF(plot.right() + labelGap, y(value) + (metrics.ascent() - metrics.descent()) / 2), text);

        painter.setClipRect(plot.adjusted(-haloSize / 2, -haloSize / 2, haloSize / 2, haloSize / 2));
        for (const Line& line : std::as_const(m_lines)) {
            QPolygonF points;
            points.reserve(line.smooth.size() + 2);
            for (const QPointF& point : line.smooth)
                points.append({x(point.x()), y(point.y())});
            if (m_filled && points.size() >= 2) {
                QPolygonF area = points;
                area.append({points.constLast().x(), y(0)});
                area.append({points.constFirst().x(), y(0)});
                const QRectF bounds = area.boundingRect();
                QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
                gradient.setColorAt(0, withOpacity(line.color, areaTopOpacity));
                gradient.setColorAt(1, withOpacity(line.color, 0));
                painter.setPen(Qt::NoPen);
                painter.setBrush(gradient);
                // Without antialiasing, at a fraction of the cost: the line
                // covers the area's top edge, and its other edges fade out
                // or lie under the dot.
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.drawPolygon(area);
                painter.setRenderHint(QPainter::Antialiasing);
            }
            // Bevelled joins: the segments meet at shallow angles, where a
            // round join looks the same and costs the stroker a third more.
            painter.setPen(QPen(line.color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
            painter.setBrush(Qt::NoBrush);
            // In pieces that share their end points: Qt's antialiasing
            // works in a small pool of cells, and a shape that overflows it
            // is walked again for every band of rows it is split into, so
            // one long line cost several times its pieces (of the sizes
            // tried, pieces of two readings cost least for a picture that
            // differs only in a few edge pixels where they meet).
            for (qsizetype first = 0; first + 1 < points.size(); first += linePiece)
                painter.drawPolyline(points.constData() + first,
                                     int(std::min<qsizetype>(linePiece + 1, points.size() - first)));
            if (!line.latest)
                continue;
            const QPointF centre(x(line.latest->x()), y(line.latest->y()));
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(line.color, haloOpacity));
            painter.drawEllipse(centre, haloSize / 2, haloSize / 2);
            painter.setBrush(line.color);
            painter.drawEllipse(centre, dotSize / 2, dotSize / 2);
        }
    }

private:
    const QList<std::pair<QString, double>>& m_marks;
    QList<Line> m_lines;
    bool m_filled = false;
    double m_first = 0, m_last = 1, m_top = 1;
    QList<double> m_grid;
    QMargins m_margins;
};

HistoryChart::HistoryChart(int height, std::optional<double> maximum, Label label, QWidget* parent)
    : QWidget(parent), m_maximum(maximum),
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

    m_plot = new Plot(m_marks, m_body);
    m_plot->setFixedHeight(height);
    m_body->addWidget(m_plot);
    layout->addWidget(m_body);

    m_spanRow = new QWidget(this);
    auto* spanLayout = new QHBoxLayout(m_spanRow);
    spanLayout->setContentsMargins(0, 0, 0, 0);
    m_span = secondaryText(QString(), TextStyle::caption, m_spanRow);
    spanLayout->addWidget(m_span);
    spanLayout->addStretch();
    spanLayout->addWidget(secondaryText(L("now"), TextStyle::caption, m_spanRow));
    layout->addWidget(m_spanRow);
    setSeries({});
}

void HistoryChart::setSeries(const QList<Series>& given)
{
    // A reading that is not a number (a counter that wrapped, a sensor that
    // failed) has no place on the plot: its point is left out.
    QList<Series> series = given;
    for (Series& s : series)
        s.points.removeIf([](const StatPoint& point) { return !std::isfinite(point.value); });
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
    QList<double> grid;
    for (const double tick : ticks.values)
        grid.append(tick * unit);
    // Room on the trailing side for the widest label.
    const QFontMetrics metrics(app::font(TextStyle::caption));
    int widest = 0;
    for (const auto& mark : std::as_const(m_marks))
        widest = std::max(widest, metrics.horizontalAdvance(mark.first));
    const int halfLabel = metrics.height() / 2 + 1;

    std::optional<double> first, last;
    QList<Plot::Line> lines;
    for (const Series& s : std::as_const(series)) {
        QList<QPointF> raw;
        raw.reserve(s.points.size());
        for (const StatPoint& point : s.points) {
            const double ms = double(point.date.toMSecsSinceEpoch());
            raw.append({ms, point.value});
            first = first ? std::min(*first, ms) : ms;
            last = last ? std::max(*last, ms) : ms;
        }
        lines.append({HistoryMath::densify(raw, densifySteps),
                      raw.isEmpty() ? std::nullopt : std::optional<QPointF>(raw.constLast()), effective(s)});
    }
    m_plot->set(std::move(lines), series.size() == 1, first.value_or(0), last.value_or(1), top, std::move(grid),
                QMargins(0, halfLabel, widest + int(labelGap) + 2, halfLabel));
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
    return m_plot->top();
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
