/*
 * Lays out and paints one leftover row. The check box and reveal button positions come from
 * functions of the row rectangle alone, which the delegates also call when they test a click, so
 * what is painted and what reacts stay in the same place. The fixed columns are placed from both
 * ends and the text gets the remaining width.
 */
#include "Uninstaller/LeftoverRow.h"

#include "Design/Brand.h"
#include "Design/RowPainting.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QApplication>
#include <QPainter>

namespace velmora::app::LeftoverRow {

RowPainting::TwoLines lines()
{
    return RowPainting::twoLines(font(TextStyle::body), font(TextStyle::caption), 3, -1, height);
}

QRect checkRect(const QRect& row)
{
    return QRect(row.left() + spacing, row.top() + (row.height() - checkSize) / 2, checkSize, checkSize);
}

QRect revealRect(const QRect& row)
{
    return QRect(row.right() - spacing - revealSize, row.top() + (row.height() - revealSize) / 2, revealSize,
                 revealSize);
}

QString folderLine(const AppLeftover& item)
{
    // Cuts before the last slash but keeps at least one character, so "/a/b" gives "/a" and an
    // item directly in the root, "/a", gives "/" rather than nothing.
    const QString folder = DirectoryAuthorizer::abbreviateTilde(item.path.left(std::max<qsizetype>(item.path.lastIndexOf(u'/'), 1)));
    return item.matchedByName ? folder + QStringLiteral(" · ") + L("matched by name") : folder;
}

void paint(QPainter& painter, const QRect& row, const AppLeftover& item, bool isOn, const QStyleOptionViewItem& option)
{
    painter.save();
    const QPalette& palette = option.palette;
    RowPainting::checkBox(painter, checkRect(row), isOn ? Qt::Checked : Qt::Unchecked, option);
    const int left = checkRect(row).right() + spacing;
    const QRect reveal = revealRect(row);
    SymbolIcon::paint(painter, QRectF(reveal).adjusted(2, 2, -2, -2), QStringLiteral("magnifyingglass"),
                      RowPainting::secondary(palette));
    const QRect sizeColumn(reveal.left() - spacing - sizeColumnWidth, row.top(), sizeColumnWidth, row.height());
    RowPainting::text(painter, sizeColumn, formatFileBytes(item.sizeBytes), RowPainting::numeric(font(TextStyle::callout)),
                      RowPainting::secondary(palette), Qt::AlignRight | Qt::AlignVCenter);
    // For a row 400 wide at x 0 the text starts at 23 + 8 = 31 and the size column at 371 - 8 - 76
    // = 287, which leaves 287 - 8 - 31 = 248 for the text.
    const int width = sizeColumn.left() - spacing - left;
    const RowPainting::TwoLines two = lines();
    RowPainting::text(painter, RowPainting::TwoLines::on(two.first, row, left, width), item.path.section(u'/', -1),
                      font(TextStyle::body),
                      palette.color(QPalette::Text), Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle);
    RowPainting::text(painter, RowPainting::TwoLines::on(two.second, row, left, width), folderLine(item),
                      font(TextStyle::caption),
                      RowPainting::secondary(palette), Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle);
    painter.restore();
}

} // namespace velmora::app::LeftoverRow
