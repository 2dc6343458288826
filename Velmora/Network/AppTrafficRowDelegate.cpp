/*
 * Paints a row as three columns: the name at the left, the totals at the right, and the bar in
 * whatever width remains. sizeHint, inner and barRect share the same margins, so a change to one
 * of them has to fit the others.
 */
#include "Network/AppTrafficRowDelegate.h"

#include "Design/Brand.h"
#include "Design/Feature.h"
#include "Design/RowPainting.h"
#include "Design/Typography.h"
#include "Network/AppTrafficListModel.h"
#include "Network/NetworkTexts.h"

#include <QLinearGradient>
#include <QPainter>

namespace velmora::app {

namespace {

// The part of a row between its margins.
QRect inner(const QRect& row)
{
    // The extra pixel at the bottom is left for the divider, which sizeHint adds to the height.
    return row.adjusted(AppTrafficRowDelegate::horizontalMargin, AppTrafficRowDelegate::verticalMargin,
                        -AppTrafficRowDelegate::horizontalMargin, -AppTrafficRowDelegate::verticalMargin - 1);
}

} // namespace

QSize AppTrafficRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int line = std::max(QFontMetrics(font(TextStyle::body)).height(), barHeight);
    return {option.rect.width(), line + 2 * verticalMargin + 1};
}

QRectF AppTrafficRowDelegate::barRect(const QRect& row, const AppTraffic& app, double busiest)
{
    const QRect area = inner(row);
    const double left = area.left() + nameColumn + spacing;
    // In a row 600 wide starting at 0, the inner area runs from 14 to 586, the bar starts at 246
    // and has 586 - 170 - 12 - 246 = 158 to fill. At a width of 400 the result would be -42, which
    // is raised to 0.
    const double space = std::max(0.0, double(area.right() + 1 - totalsColumn - spacing) - left);
    return {left, area.top() + (area.height() - barHeight) / 2.0, NetworkTexts::barWidth(space, app, busiest),
            double(barHeight)};
}

void AppTrafficRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The rows are read through app() and busiest(), which only this model has, so an index from
    // another model, a proxy included, paints nothing.
    const auto* list = qobject_cast<const AppTrafficListModel*>(index.model());
    if (!list)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor text = option.palette.color(QPalette::Text);
    const QRect area = inner(option.rect);
    RowPainting::text(*painter, QRect(area.left(), area.top(), nameColumn, area.height()), index.data().toString(),
                      font(TextStyle::body), text);

    const QRectF bar = barRect(option.rect, list->app(index.row()), list->busiest());
    const auto [light, dark] = colors(Feature::network);
    // The gradient spans the bar itself and not the column, so a short bar also runs through both
    // colours.
    QLinearGradient gradient(bar.topLeft(), bar.bottomRight());
    gradient.setColorAt(0, light);
    gradient.setColorAt(1, dark);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawRoundedRect(bar, barHeight / 2.0, barHeight / 2.0);

    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to make the column end
    // exactly at the margin.
    RowPainting::text(*painter, QRect(area.right() + 1 - totalsColumn, area.top(), totalsColumn, area.height()),
                      index.data(AppTrafficListModel::TotalsRole).toString(),
                      RowPainting::numeric(font(TextStyle::caption)), RowPainting::secondary(option.palette),
                      Qt::AlignRight | Qt::AlignVCenter);

    // The divider takes the row's full width, outside the margins, on the bottom pixel that inner
    // leaves free.
    painter->setPen(withOpacity(text, 0.12));
    painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
    painter->restore();
}

} // namespace velmora::app
