/*
 * Draws the icon in code at a requested size, with all proportions relative to that size, and
 * collects several sizes into one QIcon.
 */
#include "Shell/AppIcon.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora::app {

QPixmap appIconPixmap(int size, qreal devicePixelRatio)
{
    // Size 16 at ratio 2 allocates 32 by 32 pixels; setting the ratio lets the drawing below keep
    // using coordinates from 0 to 16.
    QPixmap result(qRound(size * devicePixelRatio), qRound(size * devicePixelRatio));
    result.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, and the corners outside the rounded shape are not
    // painted.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size, size);
    QPainterPath shape;
    shape.addRoundedRect(box, 0.225 * size, 0.225 * size);
    painter.fillPath(shape, Brand::heroGradient(box));
    const double glyph = 0.62 * size;
    SymbolIcon::paint(painter, QRectF((size - glyph) / 2, (size - glyph) / 2, glyph, glyph),
                      QStringLiteral("sparkles"), Brand::goldLight);
    return result;
}

QIcon appIcon()
{
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64, 128, 256})
        icon.addPixmap(appIconPixmap(size));
    return icon;
}

} // namespace velmora::app
