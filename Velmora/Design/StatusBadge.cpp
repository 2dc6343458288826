/*
 * Draws a status as tinted text on a faint capsule of the same colour. The colour, size and
 * drawing code are static, so they work without a widget, and a StatusBadge only feeds them its
 * own status, which is fixed at construction. Measuring and painting both use badgeFont(), which
 * keeps the text fitting its capsule.
 */
#include "Design/StatusBadge.h"

#include "Design/Brand.h"
#include "Design/Typography.h"

#include <QPainter>

namespace velmora::app {

namespace {

constexpr int horizontalMargin = 6;
constexpr int verticalMargin = 2;

QFont badgeFont()
{
    return font(TextStyle::caption, QFont::Medium);
}

} // namespace

StatusBadge::StatusBadge(ToolInvocationStatus status, QWidget* parent)
    : QWidget(parent)
    , m_status(status)
{
    // Painting sets the badge font itself; this keeps the widget's own font in step with it.
    setFont(badgeFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor StatusBadge::color(ToolInvocationStatus status)
{
    switch (status) {
    case ToolInvocationStatus::invalid:
    case ToolInvocationStatus::failed: return SystemColor::red();
    case ToolInvocationStatus::awaitingApproval:
    case ToolInvocationStatus::running: return SystemColor::blue();
    case ToolInvocationStatus::rejected:
    case ToolInvocationStatus::cancelled: return SystemColor::orange();
    case ToolInvocationStatus::completed: return SystemColor::green();
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new status lacks a case.
    return SystemColor::blue();
}

QString StatusBadge::text() const
{
    return label(m_status);
}

QSize StatusBadge::capsuleSize(const QString& text)
{
    const QFontMetrics metrics(badgeFont());
    // Text 40 wide and 14 high gives 52 by 18.
    return {metrics.horizontalAdvance(text) + 2 * horizontalMargin, metrics.height() + 2 * verticalMargin};
}

void StatusBadge::paint(QPainter& painter, const QRect& rect, ToolInvocationStatus status)
{
    const QColor tint = color(status);
    const QRectF box(rect);
    // The painter may belong to a table that goes on drawing with it, so its state is put back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tint, 0.18));
    // A radius of half the height makes the ends full semicircles.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(tint);
    painter.setFont(badgeFont());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, label(status));
    painter.restore();
}

QSize StatusBadge::sizeHint() const
{
    return capsuleSize(text());
}

QSize StatusBadge::minimumSizeHint() const
{
    return sizeHint();
}

void StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_status);
}

} // namespace velmora::app
