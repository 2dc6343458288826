/*
 * Paints a table cell as a tinted capsule holding the status label. The style draws the cell's
 * background first, then the capsule goes on top. paint() and sizeHint() share the font and
 * paddings, so a change to either has to suit both.
 */
#include "Shell/Activity/StatusBadgeDelegate.h"

#include "Shell/Activity/ActivityTableModel.h"
#include "Shell/Design/Brand.h"
#include "Shell/Design/StatusBadge.h"
#include "Shell/Design/Typography.h"

#include <QApplication>
#include <QPainter>

namespace velmora::app {

namespace {

constexpr int horizontalPadding = 6;
constexpr int verticalPadding = 2;

QFont badgeFont()
{
    return font(TextStyle::caption, QFont::Medium);
}

} // namespace

void StatusBadgeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // With the text removed, the style still draws the selection and background but puts no plain
    // text under the capsule.
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const QVariant raw = index.data(ActivityTableModel::statusRole);
    // A row without a status keeps just its background.
    if (!raw.isValid())
        return;
    const auto status = static_cast<ToolInvocationStatus>(raw.toInt());
    const QString text = label(status);
    const QColor color = StatusBadge::color(status);
    const QFontMetrics metrics(badgeFont());
    // Text 40 wide and 14 high gives a capsule of 52 by 18. The corner radius of half the height,
    // 9, makes its ends full half circles.
    const QSize size(metrics.horizontalAdvance(text) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding);
    const QRect capsule(QPoint(option.rect.left() + 4, option.rect.center().y() - size.height() / 2), size);

    // The view uses the same painter for other cells, so its pen, brush, font and hints must be
    // put back.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(color, 0.18));
    painter->drawRoundedRect(QRectF(capsule), size.height() / 2.0, size.height() / 2.0);
    painter->setFont(badgeFont());
    painter->setPen(color);
    painter->drawText(capsule, Qt::AlignCenter, text);
    painter->restore();
}

QSize StatusBadgeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics metrics(badgeFont());
    const QString text = index.data(Qt::DisplayRole).toString();
    // The extra 8 covers the 4 points paint() leaves on the left and as much on the right; the
    // extra 6 leaves 3 above and below. The display text is measured here, so it must be as wide
    // as the label paint() draws.
    return {metrics.horizontalAdvance(text) + 2 * horizontalPadding + 8, metrics.height() + 2 * verticalPadding + 6};
}

} // namespace velmora::app
