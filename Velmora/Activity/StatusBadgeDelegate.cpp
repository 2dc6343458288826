/*
 * Paints a status cell in two layers, first the style's ordinary item background without text and
 * then the badge on top. The status comes from the model's own role as a number, and the capsule
 * is sized from its label.
 */
#include "Activity/StatusBadgeDelegate.h"

#include "Activity/ActivityTableModel.h"
#include "Design/StatusBadge.h"

#include <QApplication>

namespace velmora::app {

void StatusBadgeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Cleared after initStyleOption(), which fills in the label; otherwise it would be drawn under
    // the capsule too.
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const QVariant raw = index.data(ActivityTableModel::statusRole);
    if (!raw.isValid())
        return;
    const auto status = static_cast<ToolInvocationStatus>(raw.toInt());
    const QSize size = StatusBadge::capsuleSize(label(status));
    // Centred by height: in a row of 40 from y 0 the centre is 19, so a capsule 20 high starts at
    // 9.
    const QRect capsule(QPoint(option.rect.left() + 4, option.rect.center().y() - size.height() / 2), size);
    StatusBadge::paint(*painter, capsule, status);
}

QSize StatusBadgeDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The 8 leaves room for the 4 pixel inset used in paint() and the same on the right.
    return StatusBadge::capsuleSize(index.data(Qt::DisplayRole).toString()) + QSize(8, 6);
}

} // namespace velmora::app
