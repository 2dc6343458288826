/*
 * Draws a kept shadow pixmap under the widget, then the widget itself. The setters only store
 * values; draw compares them with what the pixmap was made for and rebuilds it on a difference, so
 * an unchanged widget repaints without any blurring.
 */
#include "Design/ShapeShadowEffect.h"

#include "Design/SoftShadow.h"

#include <QPainter>

#include <cmath>

namespace velmora::app {

ShapeShadowEffect::ShapeShadowEffect(double cornerRadius, QObject* parent)
    : QGraphicsDropShadowEffect(parent), m_cornerRadius(cornerRadius)
{
}

void ShapeShadowEffect::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void ShapeShadowEffect::draw(QPainter* painter)
{
    const QRectF shape = sourceBoundingRect(Qt::LogicalCoordinates);
    if (color().alpha() > 0 && !shape.isEmpty()) {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const int reach = int(std::ceil(blurRadius()));
        const QSize size = shape.size().toSize();
        if (m_shadow.isNull() || size != m_size || ratio != m_ratio || color() != m_color || reach != m_reach
            || m_cornerRadius != m_madeRadius) {
            m_shadow = roundedShadow(size, m_cornerRadius, color(), reach, ratio);
            m_size = size;
            m_ratio = ratio;
            m_color = color();
            m_reach = reach;
            m_madeRadius = m_cornerRadius;
        }
        // The pixmap has a margin of reach on every side, so it starts that much up and left:
        // reach 12 and offset (0, 4) put it at (-12, -8) from the shape.
        painter->drawPixmap(shape.topLeft() + offset() - QPointF(reach, reach), m_shadow);
    }
    drawSource(painter);
}

} // namespace velmora::app
