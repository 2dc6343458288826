#pragma once

#include <QRect>
#include <QRectF>
#include <QStyledItemDelegate>

namespace velmora {
struct AppTraffic;
} // namespace velmora

namespace velmora::app {

// Paints one application of AppTrafficListModel: its name, a bar of its
// share of the busiest total in the network tool's gradient, and its
// totals, with a divider below.
class AppTrafficRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int horizontalMargin = 14;
    static constexpr int verticalMargin = 8;
    static constexpr int spacing = 12;
    static constexpr int nameColumn = 220;
    static constexpr int totalsColumn = 170;
    static constexpr int barHeight = 8;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The bar of `app` in a row drawn in `row` (the row's whole rectangle).
    static QRectF barRect(const QRect& row, const AppTraffic& app, double busiest);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace velmora::app
