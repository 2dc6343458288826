/*
 * Draws a numbered pill by hand: sizeHint measures the caption and paintEvent lays out the same
 * paddings, circle and gap, so the two must be changed together.
 */
#include "Mail/StepPill.h"

#include "Design/Brand.h"
#include "Design/Feature.h"
#include "Design/Typography.h"

#include <QLinearGradient>
#include <QPainter>

namespace velmora::app {

namespace {

constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 6;
constexpr int gap = 6;

// Shared by measuring and painting; with different fonts the caption could be cut off.
QFont captionFont()
{
    return font(TextStyle::callout, QFont::Medium);
}

} // namespace

StepPill::StepPill(int number, const QString& text, QWidget* parent) : QWidget(parent), m_number(number), m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A caption 100 wide and 16 high gives 10 * 2 + 20 + 6 + 100 = 146 by 6 * 2 + 20 = 32, the circle
// being taller than the text.
QSize StepPill::sizeHint() const
{
    const QFontMetrics metrics(captionFont());
    return {horizontalPadding * 2 + circleSize + gap + metrics.horizontalAdvance(m_text),
            verticalPadding * 2 + std::max(circleSize, metrics.height())};
}

void StepPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto tool = colors(Feature::mail);
    // The half-pixel inset keeps the smoothed edge inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tool[1], 0.10));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    const QRectF circle(horizontalPadding, (height() - circleSize) / 2.0, circleSize, circleSize);
    QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
    gradient.setColorAt(0, tool[0]);
    gradient.setColorAt(1, tool[1]);
    painter.setBrush(gradient);
    painter.drawEllipse(circle);
    painter.setPen(Qt::white);
    // The qualified name is needed because plain font would find QWidget::font() inside this
    // class.
    painter.setFont(velmora::app::font(TextStyle::caption, QFont::Bold));
    painter.drawText(circle, Qt::AlignCenter, QString::number(m_number));

    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(captionFont());
    // At a width of 146 the circle ends at 30 and the text starts at 36, which leaves 110: the
    // caption's 100 and the right padding.
    painter.drawText(QRectF(circle.right() + gap, 0, width() - circle.right() - gap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace velmora::app
