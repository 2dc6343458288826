/*
 * Paints a capsule-shaped button by hand and works out its own fixed size. The constructor stores
 * the path and the state and derives text, tool tip and font from them; `sizeHint()` and
 * `paintEvent()` then rely on the same paddings, symbol size and gap. A change to the layout in
 * one of the two has to be made in the other as well.
 */
#include "Organizer/FolderChip.h"

#include "Design/Brand.h"
#include "Design/Feature.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Organizer/OrganizerTexts.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora::app {

FolderChip::FolderChip(const QString& path, bool isOn, const QString& home, QWidget* parent)
    : QAbstractButton(parent), m_path(path), m_isOn(isOn)
{
    QAbstractButton::setText(OrganizerTexts::chipText(path, home));
    setToolTip(OrganizerTexts::chipToolTip(isOn));
    setFont(velmora::app::font(TextStyle::callout));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QAbstractButton::text());
}

QString FolderChip::text() const
{
    return QAbstractButton::text();
}

QSize FolderChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The taller of font and symbol decides: a font 17 high gives 17 + 10 = 27, one 12 high gives
    // 14 + 10 = 24. A text 80 wide gives a width of 80 + 14 + 5 + 20 + 4 = 123.
    const int height = std::max(metrics.height(), symbolSize) + 2 * verticalPadding;
    // A few points of room: fractional glyph widths must never elide the text.
    return {metrics.horizontalAdvance(text()) + symbolSize + gap + 2 * horizontalPadding + 4, height};
}

void FolderChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles.
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    const QColor primary = palette().color(QPalette::WindowText);
    if (m_isOn) {
        const std::array<QColor, 2> pair = colors(Feature::organizer);
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, pair[0]);
        gradient.setColorAt(1, pair[1]);
        painter.fillPath(capsule, gradient);
    } else {
        // Only a chip that is off darkens while pressed; the gradient stays the same.
        painter.fillPath(capsule, withOpacity(primary, isDown() ? 0.14 : 0.07));
    }
    const QColor ink = m_isOn ? QColor(Qt::white) : primary;
    const qreal symbolTop = (height() - symbolSize) / 2.0;
    SymbolIcon::paint(painter, QRectF(horizontalPadding, symbolTop, symbolSize, symbolSize),
                      m_isOn ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), ink);
    painter.setPen(ink);
    painter.setFont(font());
    // Takes away what `sizeHint()` added except the 4 spare points: 123 wide leaves 84 for a text
    // of 80. Eliding therefore starts only when the chip is made narrower than its hint.
    const QRect textRect(horizontalPadding + symbolSize + gap, 0, width() - horizontalPadding * 2 - symbolSize - gap,
                         height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideMiddle, textRect.width()));
}

} // namespace velmora::app
