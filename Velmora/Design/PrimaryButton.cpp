/*
 * Paints a gold button that changes its scale and shadow while held down. Pressing and releasing
 * both start the one animation, whose value m_press runs between 0 (up) and 1 (down). Each new
 * value recolours the shadow effect and asks for a repaint, and paintEvent takes its scale from
 * the same value, so the two move together.
 */
#include "Design/PrimaryButton.h"

#include "Design/Brand.h"
#include "Design/ShapeShadowEffect.h"
#include "Design/Typography.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velmora::app {

namespace {
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 7;
constexpr double cornerRadius = 9;
} // namespace

PrimaryButton::PrimaryButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_animation(new QVariantAnimation(this))
    , m_shadow(new ShapeShadowEffect(cornerRadius, this))
{
    setFont(app::font(TextStyle::body, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    m_animation->setDuration(pressAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_press = value.toDouble();
        // The shadow belongs to the effect, not to paintEvent, so it needs its new colour set
        // here.
        m_shadow->setColor(withOpacity(Brand::gold, drawnShadowOpacity()));
        update();
    });
    connect(this, &QPushButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QPushButton::released, this, [this] { animatePress(false); });

    m_shadow->setBlurRadius(12);
    m_shadow->setOffset(0, 2);
    m_shadow->setColor(withOpacity(Brand::gold, shadowOpacity));
    setGraphicsEffect(m_shadow);
}

double PrimaryButton::drawnOpacity() const
{
    return isEnabled() ? 1.0 : disabledOpacity;
}

double PrimaryButton::drawnScale() const
{
    return 1.0 - (1.0 - pressedScale) * m_press;
}

double PrimaryButton::drawnShadowOpacity() const
{
    return shadowOpacity + (pressedShadowOpacity - shadowOpacity) * m_press;
}

QSize PrimaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 2 * horizontalPadding;
    // The icon and its gap of 6 are counted as paintEvent lays them out; change the two together.
    if (!icon().isNull())
        width += iconSize().width() + 6;
    return {width, metrics.height() + 2 * verticalPadding};
}

QSize PrimaryButton::minimumSizeHint() const
{
    return sizeHint();
}

void PrimaryButton::animatePress(bool pressed)
{
    // Stopped first, since start does nothing on a running animation. Starting from m_press lets a
    // release at 0.4 ease from 0.4 to 0 without a jump.
    m_animation->stop();
    m_animation->setStartValue(m_press);
    m_animation->setEndValue(pressed ? 1.0 : 0.0);
    m_animation->start();
}

void PrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QPointF centre = QRectF(rect()).center();
    // Scaling about the centre keeps the button in place; without the two translations it would
    // scale towards its top left corner.
    painter.translate(centre);
    painter.scale(drawnScale(), drawnScale());
    painter.translate(-centre);

    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(Qt::white, 0.35), 1));
    painter.setBrush(Brand::goldGradient(box));
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);

    QRect content = rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int total = size.width() + 6 + textWidth;
        // Icon, gap and text are centred as one: in a button 140 wide, an icon of 16 and a text of
        // 60 take 82, so the icon starts at 69 - 41 = 28 and the text at 50.
        const int left = content.center().x() - total / 2;
        icon().paint(&painter, QRect(left, rect().center().y() - size.height() / 2, size.width(), size.height()));
        content.setLeft(left + size.width() + 6);
        content.setWidth(textWidth + 1);
    }
    painter.setPen(Brand::navyDeep);
    painter.setFont(font());
    painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace velmora::app
