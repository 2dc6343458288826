/*
 * Hands a column set to a Qt grid; columns from `count` on keep the stretch and width they had.
 */
#include "Design/GridColumns.h"

#include <QGridLayout>

namespace velmora::app {

void GridColumns::applyTo(QGridLayout& layout) const
{
    layout.setHorizontalSpacing(spacing);
    for (int column = 0; column < count; ++column) {
        layout.setColumnStretch(column, 1);
        layout.setColumnMinimumWidth(column, minimumWidth);
    }
}

} // namespace velmora::app
