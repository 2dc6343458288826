#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace velmora::app {

// A grid of equal columns, each at least `minimumWidth` wide and as many as
// the width holds (at least one), `spacing` apart across and down. Items
// keep their order, row by row, and are laid out again when the width
// changes; their own width hints are ignored.
class AdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    AdaptiveGrid(int minimumWidth, int spacing, QWidget* parent = nullptr);

    // The number of columns of at least `minimumWidth` that fit `width`.
    static int columnsFor(int width, int minimumWidth, int spacing);

    // Appends `item`, which the grid takes as its child.
    void addWidget(QWidget* item);
    int columnCount() const { return m_columns; }
    const QList<QWidget*>& items() const { return m_items; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout(int columns);

    int m_minimumWidth;
    int m_spacing;
    int m_columns = 0;
    QGridLayout* m_layout;
    QList<QWidget*> m_items;
};

} // namespace velmora::app
