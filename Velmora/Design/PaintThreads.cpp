/*
 * Draws fills and pictures in strips small enough for Qt to paint on the calling thread.
 * KeptFill::draw renders a shape once through filled, which fills it band by band with inBands,
 * and then copies the kept picture with drawInBands. Areas come in points and are turned into
 * device pixels by the device pixel ratio.
 */
#include "Design/PaintThreads.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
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
    // A part is rounded outwards to whole pixels and cut to the pixmap: at ratio 1.5, a top of 1
    // and a height of 3 cover 1.5 to 6, so pixel rows 1 to 5.
    const QRect pixels = part.isNull() ? whole
                                       : QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio)
                                             .toAlignedRect()
                                             .intersected(whole);
    // A picture 150 lines tall goes out as bands of 64, 64 and 22.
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
    // 16 lines at ratio 2 are 8 points, so an area 20 points tall is drawn as 8, 8 and 4. `draw`
    // must paint the same each time, or the bands would not match.
    for (int top = whole.top(); top <= whole.bottom(); top += band) {
        painter.save();
        painter.setClipRect(QRect(whole.left(), top, whole.width(), std::min(band, whole.bottom() + 1 - top)),
                            Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

QPixmap filled(const QPainterPath& path, const QBrush& brush, const QRect& area, qreal ratio)
{
    QImage image(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-area.topLeft());
    inBands(painter, area, 8, [&] { painter.fillPath(path, brush); });
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

void KeptFill::draw(QPainter& painter, const QRect& area, const QColor& color,
                    const std::function<QPainterPath()>& shape)
{
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatio() : 1.0;
    // The outline itself is not compared: `shape` must give the same path for the same area.
    if (m_picture.isNull() || m_color != color || m_area != area || m_picture.devicePixelRatio() != ratio) {
        m_picture = filled(shape(), color, area, ratio);
        m_color = color;
        m_area = area;
    }
    drawInBands(painter, area.topLeft(), m_picture);
}

} // namespace velmora::app::PaintThreads
