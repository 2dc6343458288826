/*
 * Makes blurred shadows on the processor. roundedShadow scales its sizes from points to pixels and
 * draws the shape, softShadow spreads its alpha over a padded float buffer and colours the result.
 * The blur runs along rows, then columns, three times over, with a cost per pixel that does not
 * grow with the radius.
 */
#include "Design/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::app {

namespace {

// A running box average over one line of `values`; samples past the ends count as 0.
void boxBlurLine(float* first, int length, int stride, int radius, std::vector<float>& copy)
{
    // The line is overwritten as it goes, so the sum reads from a copy; the caller passes the same
    // vector each time to reuse its memory.
    copy.resize(size_t(length));
    for (int i = 0; i < length; ++i)
        copy[size_t(i)] = first[i * stride];
    const float scale = 1.0f / float(2 * radius + 1);
    float sum = 0;
    for (int i = 0; i < std::min(radius, length); ++i)
        sum += copy[size_t(i)];
    for (int i = 0; i < length; ++i) {
        if (i + radius < length)
            sum += copy[size_t(i + radius)];
        if (i - radius - 1 >= 0)
            sum -= copy[size_t(i - radius - 1)];
        first[i * stride] = sum * scale;
    }
}

} // namespace

QImage softShadow(const QImage& shape, const QColor& color, int padding, double sigma)
{
    const int width = shape.width() + 2 * padding;
    const int height = shape.height() + 2 * padding;
    std::vector<float> alpha(size_t(width) * size_t(height), 0.0f);
    const QImage source = shape.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x)
            alpha[size_t(y + padding) * size_t(width) + size_t(x + padding)] = float(qAlpha(line[x])) / 255.0f;
    }
    // Three boxes of radius r together have a deviation of sqrt(r * (r + 1)), just over r, so the
    // rounded sigma serves as the radius. At least 1, so there is always some blur.
    const int radius = std::max(1, int(std::lround(sigma)));
    std::vector<float> copy;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxBlurLine(alpha.data() + size_t(y) * size_t(width), width, 1, radius, copy);
        for (int x = 0; x < width; ++x)
            boxBlurLine(alpha.data() + x, height, width, radius, copy);
    }
    QImage result(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = alpha[size_t(y) * size_t(width) + size_t(x)] * float(color.alphaF());
            line[x] = qRgba(color.red(), color.green(), color.blue(), std::clamp(int(std::lround(a * 255)), 0, 255));
        }
    }
    return result;
}

QPixmap roundedShadow(QSize size, double radius, const QColor& color, int reach, qreal ratio)
{
    if (size.isEmpty())
        return {};
    QImage shape(size * ratio, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would end up in the shadow.
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size) * ratio), radius * ratio, radius * ratio);
    painter.fillPath(path, Qt::black);
    painter.end();
    // Three passes spread the alpha by three radii, which a sigma of a third of the reach fits to
    // the padding: reach 12 at ratio 2 gives padding 24, radius 8 and a spread of 24.
    QImage shadow = softShadow(shape, color, int(std::lround(reach * ratio)), reach * ratio / 3.0);
    // Marks the pixels as dense, so the pixmap draws at its size in points.
    shadow.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(shadow);
}

} // namespace velmora::app
