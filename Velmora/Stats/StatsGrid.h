#pragma once

#include <QList>

class QWidget;

namespace velmora::app {

// The statistics pages' grids: `columns` equal flexible columns with
// `spacing` points between them and 10 points between rows (two columns with
// 16, three with 10, as the pages use them). The cells become children of
// the grid, filled row by row; where the width does not hold them, fewer
// columns (down to one).
QWidget* statsGrid(const QList<QWidget*>& cells, int columns, int spacing, QWidget* parent);

} // namespace velmora::app
