/*
 * Keeps a list exactly as tall as its rows, so that an outer scroll area does the scrolling.
 * setModel() measures the rows once and then again whenever the model reports a change that can
 * alter their number.
 */
#include "Network/RowList.h"

#include <QAbstractItemModel>

namespace velmora::app {

RowList::RowList(QWidget* parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowList::setModel(QAbstractItemModel* model)
{
    QListView::setModel(model);
    const auto fit = [this] { fitToRows(); };
    connect(model, &QAbstractItemModel::modelReset, this, fit);
    connect(model, &QAbstractItemModel::rowsInserted, this, fit);
    connect(model, &QAbstractItemModel::rowsRemoved, this, fit);
    connect(model, &QAbstractItemModel::layoutChanged, this, fit);
    fitToRows();
}

void RowList::fitToRows()
{
    // Twelve rows of 40 give a height of 480; without a model or rows the list shrinks to 0.
    int height = 0;
    const int rows = model() ? model()->rowCount() : 0;
    // Every row is as tall as the first (uniform rows).
    if (rows > 0)
        height = rows * sizeHintForRow(0);
    setFixedHeight(height);
}

} // namespace velmora::app
