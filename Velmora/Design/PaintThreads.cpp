#include "Design/PaintThreads.h"

#include <QPainter>
#include <QPixmap>
#include <QThreadPool>

#include <algorithm>

namespace velmora::app::PaintThreads {

void keepFillsOnOneThread()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

void drawInBands(QPainter& painter, const QPointF& topLeft, const QPixmap& pixmap, const QRect& part)
{
    const qreal ratio = pixmap.devicePixelRatio();
    const QRect whole = pixmap.rect();
    const QRect pixels = part.isNull() ? whole
                                       : QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio)
                                             .toAlignedRect()
                                             .intersected(whole);
    for (int top = pixels.top(); top <= pixels.bottom(); top += bandLines) {
        const QRectF source(pixels.left(), top, pixels.width(), std::min(bandLines, pixels.bottom() + 1 - top));
        painter.drawPixmap(QRectF(topLeft + source.topLeft() / ratio, source.size() / ratio), pixmap, source);
    }
}

void inBands(QPainter& painter, const QRectF& area, int lines, const std::function<void()>& draw)
{
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatio() : 1.0;
    // Bands on whole points, so that each clip is a plain rectangle.
    const int band = std::max(1, int(lines / ratio));
    const QRect whole = area.toAlignedRect();
    for (int top = whole.top(); top <= whole.bottom(); top += band) {
        painter.save();
        painter.setClipRect(QRect(whole.left(), top, whole.width(), std::min(band, whole.bottom() + 1 - top)),
                            Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

} // namespace velmora::app::PaintThreads
