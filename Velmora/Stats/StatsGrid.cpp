#include "Stats/StatsGrid.h"

#include "Design/AdaptiveGrid.h"

#include <QWidget>

namespace velmora::app {

namespace {
constexpr int rowSpacing = 10;
} // namespace

QWidget* statsGrid(const QList<QWidget*>& cells, int columns, int spacing, QWidget* parent)
{
    // Fewer columns, down to one, where the cells would be narrower than
    // their contents.
    auto* grid = new AdaptiveGrid(AdaptiveGrid::fromItems, spacing, parent, columns);
    grid->setVerticalSpacing(rowSpacing);
    for (QWidget* cell : cells)
        grid->addWidget(cell);
    return grid;
}

} // namespace velmora::app
