#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace velmora::app {

// A soft shadow of `shape`'s alpha in `color`, padded by `padding` pixels on
// every side: three box passes approximate a Gaussian of `sigma` pixels.
// The result is ARGB32 at `shape`'s size plus the padding, in pixels.
QImage softShadow(const QImage& shape, const QColor& color, int padding, double sigma);

// The soft shadow of a rounded rectangle of `size` points and corner
// `radius`, in `color`, reaching `reach` points past every edge (a Gaussian
// of a third of that), at `ratio` pixels a point: `size` plus `reach` on
// every side; none for an empty size.
QPixmap roundedShadow(QSize size, double radius, const QColor& color, int reach, qreal ratio);

} // namespace velmora::app
