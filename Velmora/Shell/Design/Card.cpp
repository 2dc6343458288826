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
    const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Brand::cardStroke(palette()), 1));
    painter.setBrush(Brand::cardBackground(palette()));
    painter.drawRoundedRect(inner, cornerRadius, cornerRadius);
}

Card* card(QWidget* content, int padding)
{
    auto* result = new Card(padding);
    result->contentLayout()->addWidget(content);
    return result;
}

} // namespace velmora::app
