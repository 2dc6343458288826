/*
 * Draws an interface row by hand from the model's roles, without child widgets. paint() works
 * inwards from the right edge: the badge and the totals take the width they need, and the name and
 * address get what remains. sizeHint() and paint() must agree on fonts, margins and the divider's
 * pixel, or the two text lines no longer fit.
 */
#include "Network/InterfaceRowDelegate.h"

#include "Design/Brand.h"
#include "Design/Feature.h"
#include "Design/RowPainting.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Network/InterfaceListModel.h"

#include <QPainter>

namespace velmora::app {

namespace {

constexpr int nameGap = 1;
constexpr int badgeHorizontal = 8;
constexpr int badgeVertical = 2;

} // namespace

QSize InterfaceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int text = QFontMetrics(font(TextStyle::callout, QFont::DemiBold)).height() + nameGap
                     + QFontMetrics(font(TextStyle::caption)).height();
    return {option.rect.width(), text + 2 * verticalMargin + 1};
}

void InterfaceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view goes on using this painter for other rows, so the pen, brush and hint set here must
    // be undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor text = option.palette.color(QPalette::Text);
    const QColor secondary = RowPainting::secondary(option.palette);
    // The bottom gives up one pixel more than the top: of a height of 51, 51 - 10 - 11 = 30 is
    // left, just the two lines and their gap.
    const QRect row = option.rect.adjusted(horizontalMargin, verticalMargin, -horizontalMargin, -verticalMargin - 1);
    const bool connected = index.data(InterfaceListModel::ConnectedRole).toBool();

    const QFont nameFont = font(TextStyle::callout, QFont::DemiBold);
    const QFont captionFont = font(TextStyle::caption);
    const int symbolSide = QFontMetrics(nameFont).height();
    SymbolIcon::paint(*painter,
                      QRectF(row.left() + (symbolColumn - symbolSide) / 2.0,
                             row.top() + (row.height() - symbolSide) / 2.0, symbolSide, symbolSide),
                      index.data(InterfaceListModel::SymbolRole).toString(),
                      connected ? colors(Feature::network)[1] : secondary);

    // The badge and the totals from the right, then the names in what is left.
    int right = row.right() + 1;
    const QFont badgeFont = font(TextStyle::caption, QFont::DemiBold);
    const QString state = index.data(InterfaceListModel::StateRole).toString();
    const QFontMetrics badgeMetrics(badgeFont);
    const QSize badge(badgeMetrics.horizontalAdvance(state) + 2 * badgeHorizontal,
                      badgeMetrics.height() + 2 * badgeVertical);
    // `right` is one past the last content pixel, since QRect::right() is left + width - 1, so the
    // capsule ends flush with the margin.
    const QRectF capsule(right - badge.width(), row.top() + (row.height() - badge.height()) / 2.0, badge.width(),
                         badge.height());
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(connected ? SystemColor::green() : QColor(Qt::gray), badgeOpacity));
    painter->drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    RowPainting::text(*painter, capsule.toRect(), state, badgeFont, text, Qt::AlignCenter, Qt::ElideNone);
    // With `right` at 400 and a state text 60 wide, the badge is 76 wide and the totals end at 400
    // - 76 - 12 = 312.
    right -= badge.width() + spacing;

    const QFont totalsFont = RowPainting::numeric(captionFont);
    const QString totals = index.data(InterfaceListModel::TotalsRole).toString();
    const int totalsWidth = QFontMetrics(totalsFont).horizontalAdvance(totals) + 2;
    RowPainting::text(*painter, QRect(right - totalsWidth, row.top(), totalsWidth, row.height()), totals, totalsFont,
                      secondary, Qt::AlignRight | Qt::AlignVCenter);
    right -= totalsWidth + spacing;

    const int left = row.left() + symbolColumn + spacing;
    const int nameHeight = QFontMetrics(nameFont).height();
    const int captionHeight = QFontMetrics(captionFont).height();
    // Name and address are centred as one block. At the height from sizeHint() the offset is 0; a
    // taller row splits the surplus above and below.
    const int top = row.top() + (row.height() - nameHeight - nameGap - captionHeight) / 2;
    RowPainting::text(*painter, QRect(left, top, right - left, nameHeight), index.data().toString(), nameFont, text);
    RowPainting::text(*painter, QRect(left, top + nameHeight + nameGap, right - left, captionHeight),
                      index.data(InterfaceListModel::AddressRole).toString(), captionFont, secondary);

    painter->setPen(withOpacity(text, 0.12));
    // Follows option.rect and not `row`, so the line spans the full width, on the pixel row the
    // content leaves free.
    painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
    painter->restore();
}

} // namespace velmora::app
