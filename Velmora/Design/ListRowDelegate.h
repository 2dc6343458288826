#pragma once

#include <QStyledItemDelegate>

#include <optional>

namespace velmora::app {

// The common ground of the delegates that paint the rows of a tool's list
// (the clean-up, mail and organizer lists): each row is painted inside a
// saved, antialiased painter state; only a released mouse button counts as a
// click; a tool tip comes from the row's own help for the point under the
// pointer. Subclasses say what a row looks like, what a click on it does and
// which help it has. Main thread, like every delegate.
class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const final;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) final;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) final;

protected:
    // Paints the row of `index` into option.rect; the painter's state is
    // restored afterwards, whatever the row changed.
    virtual void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const = 0;
    // A click released at `point` on the row drawn in option.rect; answers
    // whether the row took it.
    virtual bool clickRow(QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index,
                          const QPoint& point) = 0;
    // The help of the row at `point`: a text to show, an empty text when the
    // row has none there (a tip already shown is hidden), or nothing when the
    // row is not one of this delegate's (the item's own tool tip, if any).
    virtual std::optional<QString> helpAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                          const QPoint& point) const = 0;
};

} // namespace velmora::app
