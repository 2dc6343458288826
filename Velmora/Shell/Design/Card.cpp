#include "Shell/Design/Card.h"

#include "Shell/Design/Brand.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace velmora::app {

Card::Card(int padding, QWidget* parent)
    : QWidget(parent)
    , m_padding(padding)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(withOpacity(Qt::black, 0.06));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = m_border.isValid() ? m_borderWidth : 1;
    const QRectF inner = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(m_border.isValid() ? m_border : Brand::cardStroke(palette()), width));
    painter.setBrush(Brand::cardBackground(palette()));
    painter.drawRoundedRect(inner, cornerRadius, cornerRadius);
}

void Card::setBorder(const QColor& color, double width)
{
    m_border = color;
    m_borderWidth = width;
    update();
}

Card* card(QWidget* content, int padding)
{
    auto* result = new Card(padding);
    result->contentLayout()->addWidget(content);
    return result;
}

} // namespace velmora::app
