/*
 * Stacks an icon, a wrapped title, a wrapped message and an optional row of action widgets in one
 * centred column. The constructor builds the whole layout once. The getters read the texts back
 * from the two labels, as the view keeps no copy of its own.
 */
#include "Design/EmptyStateView.h"

#include "Design/FeatureIcon.h"
#include "Design/Typography.h"

#include <QBoxLayout>
#include <QLabel>

namespace velmora::app {

EmptyStateView::EmptyStateView(Feature feature, const QString& title, const QString& message,
                               QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addStretch(1);

    auto* columnWidget = new QWidget(this);
    columnWidget->setMaximumWidth(maximumColumnWidth);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new FeatureIcon(feature, iconSize, columnWidget), 0, Qt::AlignHCenter);

    m_title = plainLabel(title, TextStyle::title2, columnWidget, QFont::DemiBold);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);

    m_message = plainLabel(message, TextStyle::callout, columnWidget);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    // Room for six lines and 2 pixels more: a line spacing of 16 gives 98. The font is measured
    // only here.
    m_message->setMaximumHeight(6 * m_message->fontMetrics().lineSpacing() + 2);
    makeSecondary(m_message);
    column->addWidget(m_message);

    if (!actions.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addStretch(1);
        for (QWidget* action : actions)
            row->addWidget(action, 0, Qt::AlignVCenter);
        row->addStretch(1);
        column->addSpacing(4);
        // Reparents the actions to the column, so the view owns them from here on.
        column->addLayout(row);
    }

    auto* centring = new QHBoxLayout;
    centring->addStretch(1);
    // At 100 parts against 1 and 1 the column takes nearly all the width until it reaches its
    // maximum; the sides then share the rest evenly.
    centring->addWidget(columnWidget, 100);
    centring->addStretch(1);
    outer->addLayout(centring);
    outer->addStretch(1);
}

QString EmptyStateView::title() const
{
    return m_title->text();
}

QString EmptyStateView::message() const
{
    return m_message->text();
}

} // namespace velmora::app
