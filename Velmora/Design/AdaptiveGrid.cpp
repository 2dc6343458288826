#include "Design/AdaptiveGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

namespace velmora::app {

AdaptiveGrid::AdaptiveGrid(int minimumWidth, int spacing, QWidget* parent, int maximumColumns)
    : QWidget(parent)
    , m_minimumWidth(minimumWidth)
    , m_spacing(spacing)
    , m_maximumColumns(maximumColumns)
    , m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(spacing);
    m_layout->setVerticalSpacing(spacing);
    setMinimumWidth(minimumWidth);
}

int AdaptiveGrid::columnsFor(int width, int minimumWidth, int spacing)
{
    if (minimumWidth <= 0)
        return 1;
    return std::max(1, (width + spacing) / (minimumWidth + spacing));
}

void AdaptiveGrid::setVerticalSpacing(int spacing)
{
    m_layout->setVerticalSpacing(spacing);
}

int AdaptiveGrid::columnMinimum() const
{
    if (m_minimumWidth != fromItems)
        return m_minimumWidth;
    int widest = 1;
    for (const QWidget* item : m_items) {
        if (!item->isHidden())
            widest = std::max({widest, item->minimumSizeHint().width(), item->minimumWidth()});
    }
    return widest;
}

void AdaptiveGrid::followItems()
{
    if (m_minimumWidth != fromItems)
        return;
    const int least = columnMinimum();
    if (least != minimumWidth())
        setMinimumWidth(least);
    // Before it is shown the grid has no width of its own yet.
    const int columns = columnsAt(width());
    if (columns != m_columns && isVisible())
        relayout(columns);
}

bool AdaptiveGrid::event(QEvent* event)
{
    // An item's texts changed: its least width may have too.
    if (event->type() == QEvent::LayoutRequest)
        followItems();
    return QWidget::event(event);
}

int AdaptiveGrid::columnsAt(int width) const
{
    int columns = columnsFor(width, columnMinimum(), m_spacing);
    // Items sized by their own least widths never leave a column empty
    // beside them: a lone chip takes the whole width, not a third of it.
    if (m_minimumWidth == fromItems) {
        const auto shown = std::count_if(m_items.cbegin(), m_items.cend(), [](const QWidget* item) { return !item->isHidden(); });
        columns = std::min(columns, std::max(1, int(shown)));
    }
    return m_maximumColumns > 0 ? std::min(columns, m_maximumColumns) : columns;
}

void AdaptiveGrid::addWidget(QWidget* item)
{
    item->setParent(this);
    // The grid decides the widths; a wide hint must not hold a column open.
    item->setSizePolicy(QSizePolicy::Ignored, item->sizePolicy().verticalPolicy());
    m_items.append(item);
    if (m_columns > 0)
        relayout(m_columns);
    else
        relayout(m_maximumColumns > 0 ? m_maximumColumns : columnsAt(width()));
    if (m_minimumWidth == fromItems)
        setMinimumWidth(columnMinimum());
}

void AdaptiveGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsAt(event->size().width());
    if (columns != m_columns)
        relayout(columns);
}

void AdaptiveGrid::relayout(int columns)
{
    for (QWidget* item : m_items)
        m_layout->removeWidget(item);
    for (int column = 0; column < std::max(columns, m_columns); ++column)
        m_layout->setColumnStretch(column, column < columns ? 1 : 0);
    m_columns = columns;
    for (int i = 0; i < m_items.size(); ++i)
        m_layout->addWidget(m_items[i], i / columns, i % columns);
    // Another number of rows asks for another height.
    updateGeometry();
}

} // namespace velmora::app
