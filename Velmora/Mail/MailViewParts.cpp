#include "Mail/MailViewParts.h"

#include "Design/Brand.h"
#include "Mail/MailRowDelegate.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>
#include <QTreeView>

namespace velmora::app::MailViewParts {

QColor purple()
{
    return QColor::fromRgb(0xAF52DE);
}

QTreeView* makeList(QWidget* parent)
{
    auto* list = new QTreeView(parent);
    list->setItemDelegate(new MailRowDelegate(list));
    list->setHeaderHidden(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setMouseTracking(true);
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

QHBoxLayout* footerRow()
{
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    footer->setSpacing(8);
    return footer;
}

QPushButton* destructiveButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    QPalette destructive = button->palette();
    destructive.setColor(QPalette::Button, SystemColor::red());
    destructive.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(destructive);
    button->setMinimumHeight(32);
    return button;
}

} // namespace velmora::app::MailViewParts
