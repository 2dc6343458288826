#include "Stats/ReflowRow.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace velmora::app {

namespace {

int leastWidth(const QWidget* widget)
{
    return std::max(widget->minimumSizeHint().width(), widget->minimumWidth());
}

} // namespace

ReflowRow::ReflowRow(QWidget* first, QWidget* second, int spacing, QWidget* parent, Qt::Alignment secondAlignment)
    : QWidget(parent)
    , m_first(first)
    , m_second(second)
    , m_spacing(spacing)
    , m_secondAlignment(secondAlignment)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    m_layout->addWidget(first);
    m_layout->addWidget(second, 1, secondAlignment);
}

bool ReflowRow::isSideBySide() const
{
    return m_layout->direction() == QBoxLayout::LeftToRight;
}

void ReflowRow::setFirstKeepsItsPreferredWidth(bool keeps)
{
    m_firstKeepsPreferredWidth = keeps;
}

int ReflowRow::sideBySideWidth() const
{
    const int first = m_firstKeepsPreferredWidth ? std::max(m_first->sizeHint().width(), leastWidth(m_first))
                                                 : leastWidth(m_first);
    return first + m_spacing + leastWidth(m_second);
}

QSize ReflowRow::minimumSizeHint() const
{
    const QSize laidOut = QWidget::minimumSizeHint();
    return {std::max(leastWidth(m_first), leastWidth(m_second)), laidOut.height()};
}

void ReflowRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const auto direction =
        event->size().width() >= sideBySideWidth() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (direction == m_layout->direction())
        return;
    m_layout->setDirection(direction);
    // Under each other, both parts start at the left edge.
    const bool side = direction == QBoxLayout::LeftToRight;
    // A first part that keeps its preferred width beside the second takes
    // the whole width under it (titles that wrap).
    m_layout->setAlignment(m_first, side || m_firstKeepsPreferredWidth ? Qt::Alignment() : Qt::AlignLeft);
    m_layout->setAlignment(m_second, side || !m_secondAlignment ? m_secondAlignment : Qt::Alignment(Qt::AlignLeft));
    // The height the row needs changes with its direction: the layout around
    // it asks again.
    updateGeometry();
}

} // namespace velmora::app
