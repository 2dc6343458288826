#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

class QPalette;
class QWidget;

namespace velmora::app {

// A colour with one value for the light and one for the dark appearance,
// resolved each time it is drawn. The top byte of each 0xRRGGBB is ignored.
class AdaptiveColor {
public:
    constexpr AdaptiveColor(quint32 light, quint32 dark) : m_light(light & 0xFFFFFF), m_dark(dark & 0xFFFFFF) {}

    // The dark value when the palette's window colour is dark, else the light one.
    QColor resolve(const QPalette& palette) const;

    QColor light() const { return QColor::fromRgb(m_light); }
    QColor dark() const { return QColor::fromRgb(m_dark); }

private:
    quint32 m_light;
    quint32 m_dark;
};

// Whether `palette` looks like the dark appearance.
bool isDark(const QPalette& palette);

// The brand's colours and gradients. Gradients are made for a rectangle,
// running from its top-leading to its bottom-trailing corner.
namespace Brand {

inline const QColor navy = QColor::fromRgb(0x141C3F);
inline const QColor navyDeep = QColor::fromRgb(0x0A0F24);
inline constexpr AdaptiveColor accent{0x8F6A12, 0xE2BE5A};
inline const QColor goldLight = QColor::fromRgb(0xF3D98A);
inline const QColor gold = QColor::fromRgb(0xC9982E);

QLinearGradient goldGradient(const QRectF& rect);
QLinearGradient heroGradient(const QRectF& rect);
// The system's control background and the primary label colour at 0.08.
QColor cardBackground(const QPalette& palette);
QColor cardStroke(const QPalette& palette);

} // namespace Brand

// A colour at the given opacity.
QColor withOpacity(QColor color, double opacity);

// The system colours the components name.
namespace SystemColor {
QColor green();
QColor orange();
QColor red();
QColor blue();
QColor purple();
QColor teal();
} // namespace SystemColor

} // namespace velmora::app
