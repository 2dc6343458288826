/*
 * Draws a tool's icon with one static routine that serves both the widget and the pixmaps. All
 * measures are shares of the icon's size, so its proportions hold at any size apart from the
 * minimum edge width. The shadow is not part of that drawing: it is a graphics effect on the
 * widget, so pixmaps come without it. The size is set once in the constructor, while a change of
 * tool renews the shadow and repaints.
 */
#include "Design/FeatureIcon.h"

#include "Design/ShapeShadowEffect.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora::app {

FeatureIcon::FeatureIcon(Feature feature, int size, QWidget* parent)
    : QWidget(parent)
    , m_feature(feature)
    , m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString()); // decoration only
    updateShadow();
}

void FeatureIcon::setFeature(Feature feature)
{
    m_feature = feature;
    updateShadow();
    update();
}

double FeatureIcon::borderWidth(double size)
{
    // 72 gives a line of 1.8; below 20 the minimum of 0.5 takes over.
    return std::max(size / 40.0, 0.5);
}

double FeatureIcon::shadowOpacity(double size)
{
    return size > shadowMinimumSize ? shadowOpacityAbove : 0.0;
}

void FeatureIcon::paint(QPainter& painter, const QRectF& rect, Feature feature)
{
    // The shorter side sets the radius, edge and symbol. At 72 the radius is 19.44 and the symbol
    // 36.
    const double size = std::min(rect.width(), rect.height());
    const auto pair = colors(feature);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    const double radius = cornerRatio * size;
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, pair[0]);
    gradient.setColorAt(1, pair[1]);
    painter.fillPath(shape, gradient);

    // The edge lies inside the shape: inset by half the line width.
    const double line = borderWidth(size);
    const QRectF inner = rect.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(withOpacity(Qt::white, 0.18), line));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks with the inset, which keeps the edge parallel to the outer corner.
    painter.drawRoundedRect(inner, radius - line / 2, radius - line / 2);

    const double glyph = symbolRatio * size;
    const QRectF glyphRect(rect.center().x() - glyph / 2, rect.center().y() - glyph / 2, glyph, glyph);
    SymbolIcon::paint(painter, glyphRect, symbol(feature), Qt::white);
    painter.restore();
}

QPixmap FeatureIcon::pixmap(Feature feature, int size, qreal devicePixelRatio)
{
    QPixmap result(qRound(size * devicePixelRatio), qRound(size * devicePixelRatio));
    // Set before the painter opens, so that drawing uses logical units: size 72 at ratio 1.5 fills
    // 108 pixels.
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(painter, QRectF(0, 0, size, size), feature);
    return result;
}

QSize FeatureIcon::sizeHint() const
{
    return {m_size, m_size};
}

void FeatureIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_feature);
}

// Builds a new effect each time, because its colour depends on the tool. The widget owns the
// effect, and setGraphicsEffect deletes the one it replaces.
void FeatureIcon::updateShadow()
{
    const double opacity = shadowOpacity(m_size);
    if (opacity <= 0) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto* shadow = new ShapeShadowEffect(cornerRatio * m_size, this);
    shadow->setColor(withOpacity(colors(m_feature)[1], opacity));
    // Qt's blur radius is a diameter-like extent; twice the point radius
    // gives a comparable softness.
    shadow->setBlurRadius(2.0 * m_size / 6.0);
    // One sixteenth of the size downwards: 4.5 at 72, with a blur radius of 24.
    shadow->setOffset(0, m_size * 0.0625);
    setGraphicsEffect(shadow);
}

} // namespace velmora::app
