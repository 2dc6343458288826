/*
 * Stacks a tinted symbol, a title and a description in one column, centred vertically by equal
 * stretches above and below. The getters read the texts back from the labels, so no second copy
 * has to be kept in step.
 */
#include "Design/ContentUnavailableView.h"

#include "Design/SymbolIcon.h"
#include "Design/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::app {

ContentUnavailableView::ContentUnavailableView(const QString& title, const QString& symbol,
                                               const QString& description, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    column->addStretch(1);
    auto* icon = new SymbolView(symbol, symbolSize, this);
    icon->setTint(palette().color(QPalette::PlaceholderText));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_title = plainLabel(title, TextStyle::title3, this, QFont::DemiBold);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_description = secondaryText(description, TextStyle::callout, this);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setMaximumWidth(maximumTextWidth);
    // Centred by stretches, not by alignment, so the wrapped text gets its height.
    auto* centring = new QHBoxLayout;
    centring->addStretch(1);
    // With 100 parts against 1 on either side, the text takes nearly the whole width until it
    // reaches its maximum of 420. In a view 900 wide the margins leave 860, so the text gets 420
    // and each side about 220.
    centring->addWidget(m_description, 100);
    centring->addStretch(1);
    column->addLayout(centring);
    column->addStretch(1);
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}

} // namespace velmora::app
