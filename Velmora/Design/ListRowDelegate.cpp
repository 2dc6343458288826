/*
 * Turns an item view's paint, mouse and help calls into the paintRow, clickRow and helpAt of a
 * subclass, and keeps no state between them.
 */
#include "Design/ListRowDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace velmora::app {

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintRow(*painter, option, index);
    painter->restore();
}

bool ListRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    // The base class is never called here, so its own handling, such as toggling a check box, does
    // not run for these rows.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    return clickRow(model, option, index, static_cast<QMouseEvent*>(event)->position().toPoint());
}

bool ListRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (!event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const std::optional<QString> tip = helpAt(option, index, event->pos());
    if (!tip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // An empty tip stops here instead of going to the base class, which would show the item's own
    // tool tip text.
    if (tip->isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), *tip, view);
    return true;
}

} // namespace velmora::app
