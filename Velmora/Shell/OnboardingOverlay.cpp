#include "Shell/OnboardingOverlay.h"

#include "Design/Brand.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace velmora::app {

namespace {

// The rounded card that holds the guide, edged in gold.
class GuideCard : public QWidget {
public:
    explicit GuideCard(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1); // keeps the edge line visible
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), OnboardingOverlay::cornerRadius, OnboardingOverlay::cornerRadius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(palette().color(QPalette::Window));
        painter.setPen(QPen(withOpacity(Brand::gold, 0.25), 1));
        painter.drawRoundedRect(edge, OnboardingOverlay::cornerRadius, OnboardingOverlay::cornerRadius);
    }
};

} // namespace

OnboardingOverlay::OnboardingOverlay(GuideFactory makeGuide, QWidget* parent)
    : QWidget(parent)
    , m_makeGuide(std::move(makeGuide))
    , m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_animation->setDuration(fadeMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &OnboardingOverlay::fadeFinished);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

void OnboardingOverlay::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    m_animation->stop();
    if (active) {
        // A guide still fading out belongs to the last showing: every showing
        // starts afresh at the first page.
        if (m_card) {
            m_card->hide();
            m_card->deleteLater();
        }
        m_card = new GuideCard(this);
        m_guide = m_makeGuide(m_card);
        m_card->layout()->addWidget(m_guide);
        holdCardInWindow(true);
        setGeometry(parentWidget()->rect());
        placeCard();
        show();
        raise();
        m_card->show();
        setFocus();
    }
    takeBehind(false);
    m_picture = m_card->grab();
    m_card->hide();
    m_animation->setStartValue(m_opacity);
    m_animation->setEndValue(active ? 1.0 : 0.0);
    m_animation->start();
}

bool OnboardingOverlay::isFading() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void OnboardingOverlay::fadeFinished()
{
    m_picture = QPixmap();
    if (m_active) {
        m_card->show();
        m_guide->setFocus();
        takeBehind(true);
        update();
        return;
    }
    hide();
    delete m_card;
    m_card = nullptr;
    m_guide = nullptr;
    holdCardInWindow(false);
}

void OnboardingOverlay::holdCardInWindow(bool hold)
{
    QWidget* top = window();
    if (top == this)
        return;
    if (!hold) {
        if (m_windowMinimum) {
            top->setMinimumSize(*m_windowMinimum);
            m_windowMinimum.reset();
        }
        return;
    }
    // The guide is a card of fixed size, larger than the smallest window:
    // while it is up the window is at least as large as the card and what
    // lies around the layer, so that no part of the card is cut off. Making
    // the minimum larger resizes a smaller window.
    if (!m_windowMinimum)
        m_windowMinimum = top->minimumSize();
    // What lies around the layer (a menu bar) is known once the window is
    // laid out; the layer's next resize sets it again then.
    const QSize around = top->isVisible() ? (top->size() - parentWidget()->size()).expandedTo({0, 0}) : QSize(0, 0);
    const QSize needed = m_windowMinimum->expandedTo(cardSize() + around);
    if (top->minimumSize() != needed)
        top->setMinimumSize(needed);
}

QSize OnboardingOverlay::cardSize() const
{
    // A guide of fixed size gets exactly that size; others their preferred one.
    return m_guide ? m_guide->sizeHint().expandedTo(m_guide->minimumSize()).boundedTo(m_guide->maximumSize())
                         + QSize(2, 2)
                   : QSize(400, 300);
}

bool OnboardingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        if (m_windowMinimum && m_active)
            holdCardInWindow(true);
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingOverlay::resizeEvent(QResizeEvent*)
{
    placeCard();
    if (!m_behind.isNull())
        takeBehind(true);
}

void OnboardingOverlay::takeBehind(bool wanted)
{
    m_behind = QPixmap();
    QWidget* parent = parentWidget();
    if (wanted && parent != nullptr) {
        const qreal ratio = devicePixelRatioF();
        QPixmap picture(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(parent->palette().color(QPalette::Window));
        parent->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        // The parent's children in stacking order, up to the layer itself.
        for (QObject* object : parent->children()) {
            if (object == this)
                break;
            auto* child = qobject_cast<QWidget*>(object);
            if (child == nullptr || child->isWindow() || !child->isVisible())
                continue;
            child->render(&picture, child->pos() - pos(), QRegion(),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        m_behind = picture;
    }
    setAttribute(Qt::WA_OpaquePaintEvent, !m_behind.isNull());
}

void OnboardingOverlay::placeCard()
{
    if (!m_card)
        return;
    const QSize size = cardSize().boundedTo(this->size());
    m_card->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void OnboardingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_behind.isNull())
        painter.drawPixmap(0, 0, m_behind);
    painter.setOpacity(m_opacity);
    painter.fillRect(rect(), withOpacity(Qt::black, backdropOpacity));
    if (!m_card)
        return;
    // A soft shadow under the card, 12 points down, fading out over 40.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    constexpr int steps = 10;
    constexpr double spread = 40;
    const QRectF card = QRectF(m_card->geometry()).translated(0, 12);
    for (int i = steps; i >= 1; --i) {
        const double grow = spread * i / steps;
        painter.setBrush(withOpacity(Qt::black, 0.4 / steps * (1.0 - double(i - 1) / steps)));
        painter.drawRoundedRect(card.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), cornerRadius + grow / 2,
                                cornerRadius + grow / 2);
    }
    if (!m_picture.isNull()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(m_card->geometry()), cornerRadius, cornerRadius);
        painter.setClipPath(shape);
        painter.drawPixmap(m_card->geometry().topLeft(), m_picture);
    }
}

// The backdrop takes every click and scroll, so nothing behind it is reached.
void OnboardingOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void OnboardingOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void OnboardingOverlay::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void OnboardingOverlay::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

} // namespace velmora::app
