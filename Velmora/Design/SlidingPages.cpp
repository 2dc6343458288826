/*
 * Switches pages at once and hides the change under an overlay that plays it out. slideTo takes a
 * picture of the old page, makes the new one current, takes its picture and starts the animation;
 * each value moves and fades both pictures. endSlide stops the animation and drops the pictures,
 * and runs when a slide finishes, is replaced or loses its stack from the screen.
 */
#include "Design/SlidingPages.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace velmora::app {

namespace {

constexpr double springResponse = 0.42; // seconds per undamped oscillation
constexpr double springDamping = 0.86;  // damping fraction

// The share of the way a spring released at rest has covered after `t` of
// the slide's duration; the last frame lands exactly on the target.
qreal springProgress(qreal t)
{
    if (t >= 1)
        return 1;
    // The closed form of an underdamped spring, valid only for a damping fraction below 1, since
    // damped is a divisor and would be 0 at 1. Here omega is about 14.96, decay 12.87 and damped
    // 7.63; t = 0.5 means 0.25 s and gives about 0.95. Close to the end the value passes 1 by a
    // few thousandths.
    const double omega = 2 * std::numbers::pi / springResponse;
    const double decay = springDamping * omega;
    const double damped = omega * std::sqrt(1 - springDamping * springDamping);
    const double seconds = t * SlidingPages::slideMs / 1000.0;
    return 1 - std::exp(-decay * seconds) * (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

} // namespace

// Paints the outgoing and the incoming page while a slide runs; clicks pass
// through to the new page underneath.
class SlidingPages::Overlay : public QWidget {
public:
    explicit Overlay(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void clear()
    {
        hide();
        outgoing = QPixmap();
        incoming = QPixmap();
        origin = QPoint();
        incomingStart = 0;
        outgoingEnd = 0;
        progress = 0;
    }

    QPixmap outgoing;
    QPixmap incoming;
    QPoint origin; // where the pages lie in the stack
    int incomingStart = 0;
    int outgoingEnd = 0;
    double progress = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // An opaque ground hides the real page underneath, which would otherwise show through the
        // two faded pictures.
        painter.fillRect(rect(), palette().window());
        painter.setOpacity(1 - progress);
        painter.drawPixmap(QPointF(origin) + QPointF(outgoingEnd * progress, 0), outgoing);
        painter.setOpacity(progress);
        painter.drawPixmap(QPointF(origin) + QPointF(incomingStart * (1 - progress), 0), incoming);
    }
};

SlidingPages::SlidingPages(QWidget* parent)
    : QStackedWidget(parent)
    , m_overlay(new Overlay(this))
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(slideMs);
    QEasingCurve spring;
    spring.setCustomType(springProgress);
    m_animation->setEasingCurve(spring);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_overlay->progress = value.toDouble();
        m_overlay->update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &SlidingPages::endSlide);
}

SlidingPages::~SlidingPages() = default;

void SlidingPages::slideTo(int index, bool forward)
{
    // Asking for the page that is already current leaves a running slide alone.
    if (index == currentIndex() || index < 0 || index >= count())
        return;
    QWidget* previous = currentWidget();
    endSlide();
    if (!isVisible() || !previous) {
        setCurrentIndex(index);
        return;
    }
    m_overlay->outgoing = previous->grab();
    // The new page is made current before its picture is taken, so that it has its place and size
    // in the stack.
    setCurrentIndex(index);
    QWidget* next = currentWidget();
    m_overlay->incoming = next->grab();
    m_overlay->origin = next->pos();
    // The sign of the trailing edge. At width 800, left to right, forward starts the incoming page
    // at 800 and ends the outgoing one at -800; going back, or right to left, swaps the signs.
    const int trailing = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    m_overlay->incomingStart = (forward ? trailing : -trailing) * width();
    m_overlay->outgoingEnd = -m_overlay->incomingStart;
    m_overlay->progress = 0;
    m_overlay->setGeometry(rect());
    // Raised after the page change, so that it lies above the new page.
    m_overlay->raise();
    m_overlay->show();
    m_animation->start();
}

QVariantAnimation* SlidingPages::slide() const
{
    return m_animation->state() == QAbstractAnimation::Running ? m_animation : nullptr;
}

int SlidingPages::incomingStart() const
{
    return m_overlay->incomingStart;
}

int SlidingPages::outgoingEnd() const
{
    return m_overlay->outgoingEnd;
}

void SlidingPages::resizeEvent(QResizeEvent* event)
{
    QStackedWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

void SlidingPages::hideEvent(QHideEvent* event)
{
    QStackedWidget::hideEvent(event);
    endSlide();
}

void SlidingPages::endSlide()
{
    // stop() does not emit finished, so a replaced slide never clears the next one.
    m_animation->stop();
    m_overlay->clear();
}

} // namespace velmora::app
