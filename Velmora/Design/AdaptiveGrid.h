#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace velmora::app {

// A grid of equal columns, each at least `minimumWidth` wide and as many as
// the width holds (at least one, at most `maximumColumns` when that is set),
// `spacing` apart across and down. Items keep their order, row by row, and
// are laid out again when the width changes; their own width hints are
// ignored, except with a `minimumWidth` of fromItems: then a column is as
// wide as the widest item's least width, read again at every layout. A
// capped grid starts at its most columns until it has a width.
class AdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int fromItems = 0;

    AdaptiveGrid(int minimumWidth, int spacing, QWidget* parent = nullptr, int maximumColumns = 0);

    // Rows `spacing` apart instead of the columns' spacing.
    void setVerticalSpacing(int spacing);

    // The number of columns of at least `minimumWidth` that fit `width`.
    static int columnsFor(int width, int minimumWidth, int spacing);

    // Appends `item`, which the grid takes as its child.
    void addWidget(QWidget* item);
    int columnCount() const { return m_columns; }
    const QList<QWidget*>& items() const { return m_items; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The columns for `width`, within the cap.
    int columnsAt(int width) const;
    // The least width of a column: the given one, or the widest item's.
    int columnMinimum() const;
    // Follows the items' least widths in the fromItems mode.
    void followItems();
    void relayout(int columns);

    int m_minimumWidth;
    int m_spacing;
    int m_maximumColumns;
    int m_columns = 0;
    QGridLayout* m_layout;
    QList<QWidget*> m_items;
};

} // namespace velmora::app
