#include "Stats/Ring.h"

#include "Design/PaintThreads.h"
#include "Design/Typography.h"

#include <QList>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace velmora::app {

namespace {
constexpr double trackOpacity = 0.08;
constexpr int sixteenthsPerDegree = 16;
constexpr double startAngle = 225; // the lower left, in Qt's degrees
constexpr double centreShare = 0.22;
constexpr double textDrop = 0.04;
} // namespace

Ring::Ring(int size, double span, double lineWidth, QWidget* parent)
    : QWidget(parent), m_size(size), m_span(span), m_lineWidth(lineWidth)
{
    setFixedSize(size, size);
}

void Ring::setSegments(const QList<Segment>& segments)
{
    m_segments = segments;
    update();
}

void Ring::setTexts(const QString& centre, const QString& caption)
{
    m_centre = centre;
    m_caption = caption;
    update();
}

void Ring::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = m_lineWidth / 2 + 1;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt's angles run counter-clockwise from 3 o'clock; the arc starts at the
    // lower left and runs clockwise, leaving its opening at the bottom.
    const double turn = 360.0 * m_span;
    // Each arc as the outline of its stroke, filled in thin bands: an arc's
    // every line is several spans, and the ring repaints on every reading
    // (see PaintThreads).
    const auto stroke = [&](double from, double to, Qt::PenCapStyle cap) -> std::optional<QPainterPath> {
        const double a = std::min(std::max(from, 0.0), 1.0) * turn, b = std::min(std::max(to, 0.0), 1.0) * turn;
        if (b <= a)
            return std::nullopt;
        QPainterPath path;
        const double start = double(std::lround((startAngle - a) * sixteenthsPerDegree)) / sixteenthsPerDegree;
        const double sweep = double(std::lround(-(b - a) * sixteenthsPerDegree)) / sixteenthsPerDegree;
        path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
        QPainterPathStroker stroker;
        stroker.setWidth(m_lineWidth);
        stroker.setCapStyle(cap);
        return stroker.createStroke(path);
    };
    // The track looks the same on every reading (the ring's size is fixed):
    // kept as a picture, drawn in a fraction of what filling it takes.
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(trackOpacity);
    m_track.draw(painter, rect(), track, [&] { return stroke(0, 1, Qt::RoundCap).value_or(QPainterPath()); });
    QList<std::pair<QPainterPath, QColor>> arcs;
    QRectF covered;
    const auto arc = [&](double from, double to, const QColor& color, Qt::PenCapStyle cap) {
        if (std::optional<QPainterPath> path = stroke(from, to, cap)) {
            covered |= path->controlPointRect();
            arcs.append({std::move(*path), color});
        }
    };
    double at = 0;
    const Qt::PenCapStyle cap = m_segments.size() == 1 ? Qt::RoundCap : Qt::FlatCap;
    for (const Segment& segment : m_segments) {
        const double share = std::isfinite(segment.fraction) ? segment.fraction : 0.0;
        arc(at, at + share, segment.color, cap);
        at += share;
    }
    // Only the rows the arcs reach: a short arc is a band or two.
    PaintThreads::inBands(painter, covered & QRectF(rect()), 8, [&] {
        for (const auto& [path, color] : arcs)
            painter.fillPath(path, color);
    });
    const double drop = m_size * textDrop;
    QFont centre = app::font(TextStyle::body, QFont::Bold);
    centre.setPixelSize(std::max(1, int(std::lround(m_size * centreShare))));
    const QFontMetricsF centreMetrics(centre);
    const QFont caption = app::font(TextStyle::caption);
    const QFontMetricsF captionMetrics(caption);
    const double block = centreMetrics.height() + (m_caption.isEmpty() ? 0 : captionMetrics.height());
    double y = (height() - block) / 2 + drop;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(centre);
    painter.drawText(QRectF(0, y, width(), centreMetrics.height()), Qt::AlignCenter, m_centre);
    y += centreMetrics.height();
    if (!m_caption.isEmpty()) {
        painter.setFont(caption);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(QRectF(0, y, width(), captionMetrics.height()), Qt::AlignCenter, m_caption);
    }
}

} // namespace velmora::app
