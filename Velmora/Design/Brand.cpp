#include "Design/Brand.h"

#include <QPalette>

namespace velmora::app {

namespace {

// A gradient with evenly spaced stops across the diagonal of `rect`.
QLinearGradient diagonal(const QRectF& rect, std::initializer_list<QRgb> stops)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    const int last = int(stops.size()) - 1;
    int index = 0;
    for (QRgb stop : stops)
        gradient.setColorAt(last > 0 ? double(index++) / last : 0.0, QColor::fromRgb(stop));
    return gradient;
}

} // namespace

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QColor AdaptiveColor::resolve(const QPalette& palette) const
{
    return isDark(palette) ? dark() : light();
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

namespace Brand {

QLinearGradient goldGradient(const QRectF& rect)
{
    return diagonal(rect, {0xF6DE95, 0xC9982E});
}

QLinearGradient heroGradient(const QRectF& rect)
{
    return diagonal(rect, {0x2A3A7A, 0x141C3F, 0x0A0F24});
}

QColor cardBackground(const QPalette& palette)
{
    return palette.color(QPalette::Base);
}

QColor cardStroke(const QPalette& palette)
{
    return withOpacity(palette.color(QPalette::WindowText), 0.08);
}

} // namespace Brand

namespace SystemColor {
// The desktop has no named system colours; these are the usual light-appearance
// tones of green, orange, red, blue, purple and teal.
QColor green() { return QColor::fromRgb(0x28A745); }
QColor orange() { return QColor::fromRgb(0xF08C00); }
QColor red() { return QColor::fromRgb(0xE5383B); }
QColor blue() { return QColor::fromRgb(0x1F7AE0); }
QColor purple() { return QColor::fromRgb(0xAF52DE); }
QColor teal() { return QColor::fromRgb(0x30B0C7); }
} // namespace SystemColor

} // namespace velmora::app
