#pragma once

#include "Design/ListRowDelegate.h"
#include "Design/RowPainting.h"

#include <QColor>
#include <QFont>
#include <QList>

namespace velmora::app {

// Paints the rows of the Free Up Space list (CleanerTreeModel): group
// headers with their check box, title, count and explanation; item rows with
// check box, symbol, name and "check first" badge, folder, reason, age, size
// and the reveal button; and the line counting the rows not listed. A click
// on a check box toggles it through the model; a click on the reveal button
// asks for the item to be shown in the file manager.
class CleanerRowDelegate : public ListRowDelegate {
    Q_OBJECT
public:
    static constexpr int spacing = 8;
    static constexpr int checkSize = 16;
    static constexpr int symbolSize = 16;
    static constexpr int revealSize = 20;
    static constexpr int sizeColumnWidth = 72;
    // The reason and age take the width they need, leaving the name and
    // folder at least this much.
    static constexpr int nameMinimumWidth = 200;
    static constexpr int headerHeight = 50;
    static constexpr int itemHeight = 40;
    // The two lines of an item row (name over folder, reason over age, size
    // over count) at the height their fonts need, and the row's height:
    // itemHeight, taller for larger fonts.
    static RowPainting::TwoLines itemLines();
    static constexpr int moreHeight = 24;
    // The explanation of a group starts this far below the row's top and
    // keeps this much room below it.
    static constexpr int explanationTop = 28;
    static constexpr int explanationBottomMargin = 6;

    using ListRowDelegate::ListRowDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the check box and the reveal button of a row lie.
    static QRect checkRect(const QRect& row);
    static QRect revealRect(const QRect& row);
    // Where a group's explanation goes in a row `rowWidth` wide whose top is
    // 0: as many lines as it needs, so that it is never cut.
    static QRect explanationRect(int rowWidth, const QString& explanation);

    // One text of an item row and where it is drawn, cut with `elide` when
    // wider than `rect`; Qt::ElideNone: wrapped onto the lines of `rect`.
    struct ItemText {
        QString text;
        QFont font;
        QColor color;
        QRect rect;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        Qt::TextElideMode elide = Qt::ElideRight;
    };
    // The texts of the item row `index` in `option.rect`: name, "check
    // first" badge, folder, reason, age and size.
    QList<ItemText> itemTexts(const QStyleOptionViewItem& option, const QModelIndex& index) const;

signals:
    void revealRequested(const QString& path);

protected:
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool clickRow(QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QPoint& point) override;
    std::optional<QString> helpAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                  const QPoint& point) const override;
};

} // namespace velmora::app
