/*
 * Turns a push button into a clickable card and animates a hover look over it. Pointer enter and
 * leave events start an animation whose values go to a graphics effect, which redraws the button's
 * rendered picture, slightly enlarged and with a tinted border. Effect and animation are created
 * together on the first valid tint, so until then both pointers are null and hovering does
 * nothing. The effect holds the current progress, and the button's getters read it from there.
 */
#include "Design/CardButton.h"

#include "Design/Brand.h"
#include "Design/Card.h"

#include <QBoxLayout>
#include <QGraphicsEffect>
#include <QPainter>
#include <QVariantAnimation>

namespace velmora::app {

// Draws the card's picture enlarged about its centre, cut to the card's
// rounded outline, with the tinted border along that outline. The outline
// itself stays put: cards sit flush with the edges of their section, where
// anything drawn past them would be cut off square.
class CardButton::HoverEffect : public QGraphicsEffect {
public:
    HoverEffect(const QColor& tint, QObject* parent)
        : QGraphicsEffect(parent)
        , m_tint(tint)
    {
    }

    void setTint(const QColor& tint)
    {
        m_tint = tint;
        update();
    }

    void setProgress(double progress)
    {
        // At progress 0 the effect is disabled, so a card at rest is painted directly instead of
        // through two pixmaps.
        m_progress = progress;
        setEnabled(progress > 0);
        update();
    }

    double progress() const { return m_progress; }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRectF area(QPointF(0, 0), source.deviceIndependentSize());
        // At full progress a card 200 points wide is drawn 202 wide, so 1 point is cut off at
        // either side.
        const double scale = 1 + (hoverScale - 1) * m_progress;

        QPixmap canvas(source.size());
        canvas.setDevicePixelRatio(source.devicePixelRatio());
        canvas.fill(Qt::transparent);
        QPainter picture(&canvas);
        picture.setRenderHint(QPainter::Antialiasing);
        picture.setRenderHint(QPainter::SmoothPixmapTransform);
        picture.translate(area.center());
        picture.scale(scale, scale);
        picture.translate(-area.center());
        picture.drawPixmap(QPointF(0, 0), source);
        // The outline must be cut at the unscaled size, so the enlargement ends here.
        picture.resetTransform();
        // DestinationIn keeps the picture only where the shape drawn next is opaque, so the black
        // brush counts for its alpha, not its colour. SourceOver has to return before the border
        // is drawn, or the stroke would erase the picture instead of lying on it.
        picture.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        picture.setPen(Qt::NoPen);
        picture.setBrush(Qt::black);
        picture.drawRoundedRect(area, Card::cornerRadius, Card::cornerRadius);
        picture.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // A pen straddles its path, so moving the path in by 0.75 puts the stroke's outer edge on
        // the card's outline; the radius shrinks to 13.25 to stay concentric.
        const double inset = hoverBorderWidth / 2;
        picture.setPen(QPen(withOpacity(m_tint, hoverBorderOpacity * m_progress), hoverBorderWidth));
        picture.setBrush(Qt::NoBrush);
        picture.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), Card::cornerRadius - inset,
                                Card::cornerRadius - inset);
        picture.end();
        painter->drawPixmap(offset, canvas);
    }

private:
    QColor m_tint;
    double m_progress = 0;
};

CardButton::CardButton(int padding, QWidget* parent)
    : QPushButton(parent)
    , m_card(new Card(padding, this))
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The button takes every click; the card only draws.
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_card);
}

QVBoxLayout* CardButton::contentLayout() const
{
    return m_card->contentLayout();
}

void CardButton::setHoverTint(const QColor& tint)
{
    m_tint = tint;
    // The effect and animation are kept for a later tint; stopping the animation first keeps it
    // from raising the progress again after the reset.
    if (!tint.isValid()) {
        if (m_animation)
            m_animation->stop();
        if (m_effect)
            m_effect->setProgress(0);
        return;
    }
    // A new tint changes only the colour, so a running hover change carries on undisturbed.
    if (m_effect) {
        m_effect->setTint(tint);
        return;
    }
    m_effect = new HoverEffect(tint, this);
    m_effect->setEnabled(false);
    setGraphicsEffect(m_effect);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(hoverMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_effect->setProgress(value.toDouble()); });
}

double CardButton::hoverProgress() const
{
    return m_effect ? m_effect->progress() : 0.0;
}

QVariantAnimation* CardButton::hoverAnimation() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running ? m_animation : nullptr;
}

void CardButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    setHovering(true);
}

void CardButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    setHovering(false);
}

void CardButton::setHovering(bool hovering)
{
    if (!m_effect || !m_tint.isValid())
        return;
    m_animation->stop();
    // Starting from the progress drawn now avoids a jump when the pointer turns back midway:
    // leaving at 0.4 runs from 0.4 to 0.
    m_animation->setStartValue(m_effect->progress());
    m_animation->setEndValue(hovering ? 1.0 : 0.0);
    m_animation->start();
}

} // namespace velmora::app
