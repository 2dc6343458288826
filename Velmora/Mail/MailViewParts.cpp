/*
 * Builds the list, divider and footer row shared by the mail pages, so that they look and behave
 * alike.
 */
#include "Mail/MailViewParts.h"

#include "Design/Brand.h"
#include "Mail/MailRowDelegate.h"

#include <QBoxLayout>
#include <QFrame>
#include <QTreeView>

namespace velmora::app::MailViewParts {

QTreeView* makeList(QWidget* parent)
{
    auto* list = new QTreeView(parent);
    // The view does not take ownership of a delegate, so the list is made its parent.
    list->setItemDelegate(new MailRowDelegate(list));
    list->setHeaderHidden(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setMouseTracking(true);
    // With uniform heights the view would measure one row and use its height for all of them.
    list->setUniformRowHeights(false);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setExpandsOnDoubleClick(false);
    list->setFrameShape(QFrame::NoFrame);
    return list;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The layout is returned without a parent; the caller has to add it to a layout of its own.
QHBoxLayout* footerRow()
{
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    footer->setSpacing(8);
    return footer;
}

} // namespace velmora::app::MailViewParts
