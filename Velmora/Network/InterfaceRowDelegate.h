#pragma once

#include <QStyledItemDelegate>

namespace velmora::app {

// Paints one interface of InterfaceListModel: the kind's symbol (in the
// network tool's colour when connected), the name over the address line,
// the traffic totals and the state badge, with a divider below.
class InterfaceRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int horizontalMargin = 14;
    static constexpr int verticalMargin = 10;
    static constexpr int spacing = 12;
    static constexpr int symbolColumn = 22;
    static constexpr double badgeOpacity = 0.15;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace velmora::app
