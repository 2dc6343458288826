#pragma once

#include <QColor>
#include <QImage>

namespace velmora::app {

// A soft shadow of `shape`'s alpha in `color`, padded by `padding` pixels on
// every side: three box passes approximate a Gaussian of `sigma` pixels.
// The result is ARGB32 at `shape`'s size plus the padding, in pixels.
QImage softShadow(const QImage& shape, const QColor& color, int padding, double sigma);

} // namespace velmora::app
