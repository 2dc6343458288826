/*
 * Animates one widget in and out through a graphics effect that is enabled only during a change.
 * setShown records the wanted state and starts the animation, whose values drive the effect;
 * settle then turns the effect off and applies the real visibility. While hiding, the widget
 * therefore stays visible to its layout until the end.
 */
#include "Design/SlideReveal.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace velmora::app {

// Draws the widget shifted up by the part not yet shown, clipped to its own
// area and faded by the same share.
class SlideReveal::Effect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

    double progress() const { return m_progress; }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        painter->setClipRect(bounds, Qt::IntersectClip);
        painter->setOpacity(painter->opacity() * m_progress);
        // At progress 0.25 a widget 40 high is drawn 30 higher, so only its lowest 10 show, at the
        // top of its area.
        painter->drawPixmap(QPointF(offset) - QPointF(0, (1 - m_progress) * bounds.height()), source);
        painter->restore();
    }

private:
    double m_progress = 1;
};

SlideReveal::SlideReveal(QWidget* target)
    : QObject(target)
    , m_target(target)
    , m_effect(new Effect(this))
    , m_animation(new QVariantAnimation(this))
    , m_shown(!target->isHidden())
{
    m_effect->setEnabled(false);
    target->setGraphicsEffect(m_effect);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_effect->setProgress(value.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, &SlideReveal::settle);
}

void SlideReveal::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    const QWidget* parent = m_target->parentWidget();
    if (!parent || !parent->isVisible()) {
        m_animation->stop();
        // Stopping an animation does not emit finished, so the end state is applied here.
        settle();
        return;
    }
    // Read before the stop: once the animation is not running, progress() answers just 0 or 1 from
    // the visibility, and a reversal would jump.
    const double from = progress();
    const double to = shown ? 1.0 : 0.0;
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    // The time shrinks with the distance left, keeping the pace: showing again from 0.4 takes 250
    // * 0.6 = 150 ms. It is at least 1 ms.
    m_animation->setDuration(std::max(1, int(std::lround(revealMs * std::abs(to - from)))));
    // The effect rests at 1, so it is set to the starting share before the widget is shown;
    // otherwise a hidden widget could appear whole first.
    m_effect->setProgress(from);
    m_effect->setEnabled(true);
    m_target->show();
    m_animation->start();
}

double SlideReveal::progress() const
{
    if (m_animation->state() == QAbstractAnimation::Running)
        return m_effect->progress();
    return m_target->isHidden() ? 0.0 : 1.0;
}

QVariantAnimation* SlideReveal::animation() const
{
    return m_animation->state() == QAbstractAnimation::Running ? m_animation : nullptr;
}

void SlideReveal::settle()
{
    // At rest the widget draws itself without the effect.
    m_effect->setEnabled(false);
    m_effect->setProgress(1);
    m_target->setVisible(m_shown);
}

} // namespace velmora::app
