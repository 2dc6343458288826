#pragma once

#include <QStyledItemDelegate>

namespace velmora::app {

// Paints one application of the list (AppListModel): its icon, name, when it
// was last used, a lock with the reason as help for a protected one (whose
// row is dimmed), and its size or "…" while it is measured.
class AppRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int iconSize = 28;
    static constexpr int spacing = 10;
    static constexpr int verticalMargin = 2;
    static constexpr double protectedOpacity = 0.6;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace velmora::app
