#include "Shell/Design/Card.h"

#include "Shell/Design/Brand.h"
#include "Shell/Design/SoftShadow.h"

#include <QBoxLayout>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <qdrawutil.h>

#include <cmath>

namespace velmora::app {

namespace {

constexpr double shadowOpacity = 0.06;
constexpr int shadowReach = 16; // how far past the card the shadow fades out
constexpr double shadowSigma = shadowReach / 3.0;
constexpr int shadowOffset = 2; // downwards

} // namespace

// The card's shadow, drawn from the card's known shape instead of from a
// picture of the card: a blur of the whole card on every repaint of anything
// inside it (what a drop-shadow effect does) cost most of a busy screen's
// drawing. The card itself is drawn straight onto the painter. A card larger
// than the blur's corners draws the shadow of a small rounded square with its
// corners kept and its middle stretched; a smaller one gets its own shadow,
// kept for its size.
class Card::ShadowEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    QRectF boundingRectFor(const QRectF& rect) const override
    {
        return rect.united(
            rect.translated(0, shadowOffset).adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach));
    }

protected:
    void draw(QPainter* painter) override
    {
        const QRectF card = sourceBoundingRect(Qt::LogicalCoordinates);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QRect outer = card.translated(0, shadowOffset)
                                .adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach)
                                .toAlignedRect();
        const int corner = int(std::ceil(cornerRadius)) + 2 * shadowReach;
        if (card.width() >= 2 * corner - 2 * shadowReach + 1 && card.height() >= 2 * corner - 2 * shadowReach + 1) {
            const QPixmap& patch = shadowFor(QSize(2 * (corner - shadowReach) + 1, 2 * (corner - shadowReach) + 1), ratio);
            qDrawBorderPixmap(painter, outer, QMargins(corner, corner, corner, corner), patch);
        } else {
            painter->drawPixmap(outer.topLeft(), shadowFor(card.size().toSize(), ratio));
        }
        drawSource(painter);
    }

private:
    // The shadow of a card of `size` points, at `ratio` pixels a point.
    const QPixmap& shadowFor(QSize size, qreal ratio)
    {
        if (size != m_size || ratio != m_ratio || m_shadow.isNull()) {
            QImage shape(size * ratio, QImage::Format_ARGB32_Premultiplied);
            shape.fill(Qt::transparent);
            QPainter painter(&shape);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size) * ratio), cornerRadius * ratio, cornerRadius * ratio);
            painter.fillPath(path, Qt::black);
            painter.end();
            QImage shadow = softShadow(shape, withOpacity(Qt::black, shadowOpacity), int(std::lround(shadowReach * ratio)),
                                       shadowSigma * ratio);
            shadow.setDevicePixelRatio(ratio);
            m_shadow = QPixmap::fromImage(shadow);
            m_size = size;
            m_ratio = ratio;
        }
        return m_shadow;
    }

    QSize m_size;
    qreal m_ratio = 0;
    QPixmap m_shadow;
};

Card::Card(int padding, QWidget* parent)
    : QWidget(parent)
    , m_padding(padding)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    setGraphicsEffect(new ShadowEffect(this));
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
