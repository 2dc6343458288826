#include "Stats/StatsGrid.h"

#include <QGridLayout>
#include <QWidget>

namespace velmora::app {

namespace {
constexpr int rowSpacing = 10;
} // namespace

QWidget* statsGrid(const QList<QWidget*>& cells, int columns, int spacing, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QGridLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(spacing);
    layout->setVerticalSpacing(rowSpacing);
    for (int i = 0; i < cells.size(); ++i) {
        cells[i]->setParent(widget);
        layout->addWidget(cells[i], i / columns, i % columns);
    }
    for (int c = 0; c < columns; ++c)
        layout->setColumnStretch(c, 1);
    return widget;
}

} // namespace velmora::app
