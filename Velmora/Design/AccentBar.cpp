/*
 * Paints a rounded strip over its host's left edge, placing itself from the host's resize events,
 * which it sees through an event filter.
 */
#include "Design/AccentBar.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace velmora::app {

namespace {
constexpr double cornerRadius = 2;
} // namespace

AccentBar::AccentBar(const QColor& color, QWidget* host)
    : QWidget(host)
    , m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    host->installEventFilter(this);
    follow();
    raise();
}

void AccentBar::setColor(const QColor& color)
{
    m_color = color;
    update();
}

bool AccentBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        follow();
    return QWidget::eventFilter(watched, event);
}

void AccentBar::follow()
{
    // A host 100 high gives a bar from y 12 with height 76; under 24 the height stays 0 instead of
    // turning negative.
    setGeometry(0, inset, width, std::max(0, parentWidget()->height() - 2 * inset));
}

void AccentBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

} // namespace velmora::app
