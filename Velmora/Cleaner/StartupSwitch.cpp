/*
 * Draws a checkable button as a sliding switch, with a white knob at the right when checked and at
 * the left otherwise. QAbstractButton keeps the checked state and handles input; paintEvent() only
 * reads that state and derives the geometry from the widget's rectangle.
 */
#include "Cleaner/StartupSwitch.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora::app {

namespace {

constexpr double knobInset = 2;
constexpr double disabledOpacity = 0.45;

} // namespace

StartupSwitch::StartupSwitch(const QColor& tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_tint(tint)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

QSize StartupSwitch::sizeHint() const
{
    return {trackWidth, trackHeight};
}

void StartupSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    // Half a unit comes off each side, and the other sizes follow: a widget 24 high gives a track
    // of 23, a radius of 11.5 and a knob of 19.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    QColor off = palette().color(QPalette::Mid);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? m_tint : off);
    painter.drawRoundedRect(track, radius, radius);

    const double knob = track.height() - 2 * knobInset;
    const double x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + knobInset, knob, knob));

    if (hasFocus()) {
        QPen focus(palette().color(QPalette::Highlight), 1.5);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track, radius, radius);
    }
}

} // namespace velmora::app
