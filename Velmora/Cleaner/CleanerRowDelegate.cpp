/*
 * Measures, paints and hit-tests the rows of the cleaner tree with one shared set of rectangles,
 * so that what is drawn is also what reacts to the pointer. For item rows, itemTexts() lays out
 * each text with its font, colour and place; sizeHint() uses that list to find the height and
 * paintRow() draws the same list. Group rows take both their height and their note from
 * explanationRect(). A change to a rectangle therefore has to suit painting, height, clicks and
 * tool tips together.
 */
#include "Cleaner/CleanerRowDelegate.h"

#include "Cleaner/CleanerTexts.h"
#include "Cleaner/CleanerTreeModel.h"
#include "Design/Brand.h"
#include "Design/DateTexts.h"
#include "Design/RowPainting.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>

namespace velmora::app {

namespace {

using RowPainting::secondary;
using RowPainting::numeric;

using RowKind = CleanerTreeModel::RowKind;

// Null when the index is invalid or belongs to another kind of model, such as a proxy, so callers
// test the result before using it.
const CleanerTreeModel* treeOf(const QModelIndex& index)
{
    return qobject_cast<const CleanerTreeModel*>(index.model());
}

// The "check first" badge's rectangle after `left` on the line at `y`.
QRect badgeRect(int left, int y, int height)
{
    const QFontMetrics metrics(font(TextStyle::caption, QFont::Medium));
    return QRect(left, y, metrics.horizontalAdvance(CleanerTexts::checkFirst()) + 2, height);
}

} // namespace

// The two line rectangles are relative to the top of a row; whoever uses them adds the row's own
// position.
RowPainting::TwoLines CleanerRowDelegate::itemLines()
{
    return RowPainting::twoLines(font(TextStyle::body), font(TextStyle::caption), 3, -1, itemHeight);
}

QRect CleanerRowDelegate::checkRect(const QRect& row)
{
    // Centred in the given height. Group rows pass only their title strip instead of the whole
    // row, which keeps the box beside the title however tall the note below is.
    return QRect(row.left() + spacing, row.top() + (row.height() - checkSize) / 2, checkSize, checkSize);
}

QRect CleanerRowDelegate::revealRect(const QRect& row)
{
    // Placed from the right edge, and used for painting the symbol, for clicks and for its tool
    // tip.
    return QRect(row.right() - spacing - revealSize, row.top() + (row.height() - revealSize) / 2, revealSize,
                 revealSize);
}

QRect CleanerRowDelegate::explanationRect(int rowWidth, const QString& explanation)
{
    // Only the horizontal position of the box matters here, so a row height of 1 will do. The
    // result is relative to the row's corner, and paintRow() moves it into place.
    const int left = checkRect(QRect(0, 0, rowWidth, 1)).right() + spacing;
    // At least one pixel, so a very narrow view still gives a usable width to wrap in.
    const int width = std::max(1, rowWidth - left - spacing);
    const QFontMetrics metrics(font(TextStyle::caption));
    // The large height is just room to wrap in; the measured height is what counts. An empty text
    // still gets one line below.
    const int height = metrics.boundingRect(QRect(0, 0, width, 10'000), Qt::TextWordWrap, explanation).height();
    return QRect(left, explanationTop, width, std::max(height, metrics.height()));
}

namespace {

QString explanationOf(const CleanerTreeModel& tree, const QModelIndex& index)
{
    // Expects a group row: a junk group has one common note, while a temporary group's note
    // depends on its kind.
    const CleanerTreeModel::Group& group = tree.group(index);
    return tree.rowKind(index) == RowKind::junkGroup ? CleanerTexts::junkGroupNote()
                                                     : velmora::explanation(group.tempKind);
}

// The width rows get: the view's, as the row's own rectangle is not known
// when its height is asked for.
int rowWidthOf(const QStyleOptionViewItem& option)
{
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

} // namespace

QSize CleanerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CleanerTreeModel* tree = treeOf(index);
    if (!tree)
        return QStyledItemDelegate::sizeHint(option, index);
    switch (tree->rowKind(index)) {
    case RowKind::junkGroup:
    case RowKind::tempGroup: {
        // QRect's bottom is the last pixel inside it, hence the added 1: a note at 30 with height
        // 20 has its bottom at 49 and takes up 50 pixels of the row. A short note still leaves the
        // header its minimum height.
        const QRect note = explanationRect(rowWidthOf(option), explanationOf(*tree, index));
        return {option.rect.width(), std::max(headerHeight, note.bottom() + 1 + explanationBottomMargin)};
    }
    case RowKind::more:
        return {option.rect.width(), moreHeight};
    case RowKind::junkItem: {
        // A detail wrapped onto more lines makes the row as much taller.
        QStyleOptionViewItem row = option;
        // A trial row at the origin with the normal height, so the bottoms of its texts can be
        // compared directly with the second line's.
        row.rect = QRect(0, 0, rowWidthOf(option), itemLines().rowHeight);
        int height = row.rect.height();
        for (const ItemText& text : itemTexts(row, index)) {
            // Not eliding marks a wrapped text. If the second line ends at 40 and the wrapped text
            // at 68, the row grows by 28 pixels.
            if (text.elide == Qt::ElideNone)
                height += std::max(0, text.rect.bottom() - itemLines().second.bottom());
        }
        return {option.rect.width(), height};
    }
    default:
        return {option.rect.width(), itemLines().rowHeight};
    }
}

void CleanerRowDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CleanerTreeModel* tree = treeOf(index);
    if (!tree)
        return;
    const QRect row = option.rect;
    const QPalette& palette = option.palette;
    const RowKind kind = tree->rowKind(index);

    if (kind == RowKind::more) {
        // Indented past the place of a check box, although this row has none and doesn't react to
        // clicks.
        RowPainting::text(painter, row.adjusted(spacing * 2 + checkSize, 0, -spacing, 0),
                          CleanerTexts::moreRows(tree->group(index).hiddenCount()), font(TextStyle::callout),
                          secondary(palette));
        return;
    }

    const bool isGroup = kind == RowKind::junkGroup || kind == RowKind::tempGroup;
    if (isGroup) {
        painter.fillRect(row, withOpacity(palette.color(QPalette::Text), 0.04));
    }

    // The check box: a partly chosen group shows an empty box and says so in words.
    const QRect box = isGroup ? checkRect(QRect(row.left(), row.top() + 4, row.width(), 22)) : checkRect(row);
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    RowPainting::checkBox(painter, box, checked ? Qt::Checked : Qt::Unchecked, option);

    int left = box.right() + spacing;
    if (isGroup) {
        const CleanerTreeModel::Group& group = tree->group(index);
        const QRect line1(left, row.top() + 4, row.right() - left - spacing, 22);
        const QString symbol = kind == RowKind::junkGroup ? CleanerTexts::symbol(group.junkKind)
                                                          : CleanerTexts::symbol(group.tempKind);
        SymbolIcon::paint(painter, QRectF(left, line1.top() + 3, symbolSize, symbolSize), symbol,
                          palette.color(QPalette::Text));
        int x = left + symbolSize + 6;
        const QString title = index.data(Qt::DisplayRole).toString();
        const QString count = CleanerTexts::groupCount(group.itemCount(), group.bytes);
        const QFont countFont = numeric(font(TextStyle::caption));
        // The count is measured first and keeps its full width at the right; the title has to
        // manage with what is left between the symbol and the count.
        const int countWidth = RowPainting::textWidth(count, countFont);
        RowPainting::text(painter, QRect(line1.right() - countWidth, line1.top(), countWidth, line1.height()), count,
                          countFont, secondary(palette), Qt::AlignRight | Qt::AlignVCenter);
        // The returned width moves x to the end of the title, where the note on a partly chosen
        // group follows.
        x += RowPainting::text(painter, QRect(x, line1.top(), line1.right() - countWidth - x - spacing,
                               line1.height()), title,
                               font(TextStyle::headline, QFont::DemiBold), palette.color(QPalette::Text));
        if (group.isPartial()) {
            RowPainting::text(painter, QRect(x + spacing, line1.top(), 160, line1.height()),
                              CleanerTexts::partlySelected(), font(TextStyle::caption), secondary(palette));
        }
        const QString explanation = explanationOf(*tree, index);
        painter.setFont(font(TextStyle::caption));
        painter.setPen(secondary(palette));
        // Wrapped in the rectangle that sizeHint() measured, moved from the origin to this row.
        painter.drawText(explanationRect(row.width(), explanation).translated(row.topLeft()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, explanation);
        return;
    }

    const TempFileItem* temp = tree->tempItem(index);
    // The order of the test matters: a junk row has no temporary item, so the pointer may be read
    // only after the junk test has failed. Junk is always drawn as a folder.
    const bool isFolder = tree->junkItem(index) || temp->isDirectory;
    SymbolIcon::paint(painter, QRectF(left, row.top() + (row.height() - symbolSize) / 2.0, symbolSize, symbolSize),
                      isFolder ? QStringLiteral("folder") : QStringLiteral("doc"), secondary(palette));
    const QRect reveal = revealRect(row);
    SymbolIcon::paint(painter, QRectF(reveal).adjusted(2, 2, -2, -2), QStringLiteral("magnifyingglass.circle"),
                      secondary(palette));
    for (const ItemText& text : itemTexts(option, index)) {
        // Wrapped texts go straight to the painter, which breaks the lines; the others are drawn
        // by the helper with the given elide mode.
        if (text.elide == Qt::ElideNone) {
            painter.setFont(text.font);
            painter.setPen(text.color);
            painter.drawText(text.rect, int(text.alignment) | Qt::TextWordWrap, text.text);
        } else {
            RowPainting::text(painter, text.rect, text.text, text.font, text.color, text.alignment, text.elide);
        }
    }
}

QList<CleanerRowDelegate::ItemText> CleanerRowDelegate::itemTexts(const QStyleOptionViewItem& option,
                                                                   const QModelIndex& index) const
{
    const CleanerTreeModel* tree = treeOf(index);
    if (!tree)
        return {};
    const TempFileItem* temp = tree->tempItem(index);
    const JunkItem* junk = tree->junkItem(index);
    // Group rows and the row for hidden items have neither kind of item, and so no texts.
    if (!temp && !junk)
        return {};
    const QRect row = option.rect;
    const QPalette& palette = option.palette;
    const RowPainting::TwoLines lines = itemLines();
    const auto on = [&row](const QRect& line, int left, int width) {
        return RowPainting::TwoLines::on(line, row, left, width);
    };
    QList<ItemText> texts;
    // Where the name starts: after the check box and the symbol that paintRow() draws. The columns
    // are then laid out from the right, and the name gets the space that remains.
    const int left = checkRect(row).right() + spacing + symbolSize + spacing;

    const QRect reveal = revealRect(row);
    const QRect sizeColumn(reveal.left() - spacing - sizeColumnWidth, row.top(), sizeColumnWidth, row.height());
    const qint64 bytes = junk ? junk->sizeBytes : temp->sizeBytes;
    const QFont sizeFont = numeric(font(TextStyle::caption));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // A folder shows its size above its number of files. A single file or a junk item has only the
    // size, centred over the full height.
    if (temp && temp->isDirectory) {
        texts.append({formatFileBytes(bytes), sizeFont, palette.color(QPalette::Text),
                      on(lines.first, sizeColumn.left(), sizeColumnWidth), right});
        texts.append({Ln("%@ files", temp->fileCount, {temp->fileCount}), sizeFont, secondary(palette),
                      on(lines.second, sizeColumn.left(), sizeColumnWidth), right});
    } else {
        texts.append({formatFileBytes(bytes), sizeFont, palette.color(QPalette::Text), sizeColumn, right});
    }

    int middleRight = sizeColumn.left() - spacing;
    if (temp) {
        const QString age = temp->modified ? L("changed %@", {DateTexts::relativeToNow(*temp->modified)}) : QString();
        const QFont reasonFont = font(TextStyle::caption);
        const int needed = std::max(RowPainting::textWidth(temp->reason, reasonFont),
                                    age.isEmpty() ? 0 : RowPainting::textWidth(age, reasonFont));
        // As wide as the longer of the two lines, as long as the name keeps its minimum. With 340
        // pixels free and a minimum of 120, a text of 150 gets 150 and one of 300 gets 220. When
        // even the minimum doesn't fit, the width is 0.
        const int width = std::max(0, std::min(needed, middleRight - left - nameMinimumWidth));
        const QRect reasonColumn(middleRight - width, row.top(), width, row.height());
        // Without a modification time there is no second line, so the reason is centred over the
        // full height.
        if (temp->modified) {
            texts.append({temp->reason, reasonFont, secondary(palette), on(lines.first, reasonColumn.left(), width),
                          right});
            texts.append({age, reasonFont, withOpacity(secondary(palette), 0.7),
                          on(lines.second, reasonColumn.left(), width), right});
        } else {
            texts.append({temp->reason, reasonFont, secondary(palette), reasonColumn, right});
        }
        // Junk rows skip this column, so their name and detail run up to the size column.
        middleRight = reasonColumn.left() - spacing;
    }

    const QString name = index.data(Qt::DisplayRole).toString();
    // For a temporary item this is its folder: "/a/b.txt" gives "/a". The minimum of 1 keeps the
    // slash for an item at the root, so "/b.txt" gives "/" instead of nothing.
    const QString detail = junk ? junk->detail
                                : DirectoryAuthorizer::abbreviateTilde(
                                      temp->path.left(std::max<qsizetype>(temp->path.lastIndexOf(u'/'), 1)));
    const CleanupConfidence confidence = junk ? junk->confidence : temp->confidence;
    const QRect nameRect = on(lines.first, left, middleRight - left);
    texts.append({name, font(TextStyle::body), palette.color(QPalette::Text), nameRect});
    if (confidence != CleanupConfidence::high) {
        const QFontMetrics metrics(font(TextStyle::body));
        // Measured on the name as it is cut for display, so the badge follows what is visible. A
        // name 40 pixels wide starting at 60 puts the badge at 106.
        const int nameWidth = nameRect.width() > 0
            ? metrics.horizontalAdvance(metrics.elidedText(name, Qt::ElideRight, nameRect.width()))
            : 0;
        texts.append({CleanerTexts::checkFirst(), font(TextStyle::caption, QFont::Medium), SystemColor::orange(),
                      badgeRect(left + nameWidth + 6, row.top() + lines.first.top(), lines.first.height())});
    }
    const QRect detailLine = on(lines.second, left, middleRight - left);
    const QFont detailFont = font(TextStyle::caption);
    // What a junk item is wraps onto further lines rather than losing its
    // end; a folder path keeps to one line, cut in its middle.
    if (junk && detailLine.width() > 0 && RowPainting::textWidth(detail, detailFont) > detailLine.width()) {
        // At least the normal line height, so the wrapped text never takes less room than a single
        // line would. Its rectangle may reach below the second line, which is what sizeHint()
        // looks for.
        const int height = QFontMetrics(detailFont)
                               .boundingRect(QRect(0, 0, detailLine.width(), 10'000), Qt::TextWordWrap, detail)
                               .height();
        texts.append({detail, detailFont, secondary(palette),
                      QRect(detailLine.left(), detailLine.top(), detailLine.width(), std::max(height, detailLine.height())),
                      Qt::AlignLeft | Qt::AlignTop, Qt::ElideNone});
    } else {
        texts.append({detail, detailFont, secondary(palette), detailLine, Qt::AlignLeft | Qt::AlignVCenter,
                      junk ? Qt::ElideRight : Qt::ElideMiddle});
    }
    return texts;
}

// Returns whether the click was used. Clicks elsewhere on a row, and all clicks on the row for
// hidden items, return false.
bool CleanerRowDelegate::clickRow(QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index, const QPoint& point)
{
    const CleanerTreeModel* tree = treeOf(index);
    if (!tree)
        return false;
    const RowKind kind = tree->rowKind(index);
    if (kind == RowKind::more)
        return false;
    const bool isGroup = kind == RowKind::junkGroup || kind == RowKind::tempGroup;
    const QRect row = option.rect;
    // Must match the box in paintRow(), including the strip 22 pixels high and 4 below the top of
    // a group row, or clicks would miss the drawn box.
    const QRect box = isGroup ? checkRect(QRect(row.left(), row.top() + 4, row.width(), 22)) : checkRect(row);
    // Accepts clicks up to 4 pixels outside the box.
    if (box.adjusted(-4, -4, 4, 4).contains(point)) {
        // A partly chosen group does not count as checked, so clicking it asks for the whole group
        // to be chosen; the next click clears it.
        const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    if (!isGroup && revealRect(row).contains(point)) {
        emit revealRequested(tree->tempItem(index) ? tree->tempItem(index)->path : tree->junkItem(index)->path);
        return true;
    }
    return false;
}

// No value means the index is not from this kind of tree, and an empty string means that there is
// no help at this point.
std::optional<QString> CleanerRowDelegate::helpAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                                  const QPoint& point) const
{
    const CleanerTreeModel* tree = treeOf(index);
    if (!tree)
        return std::nullopt;
    const RowKind kind = tree->rowKind(index);
    if (kind != RowKind::tempItem && kind != RowKind::junkItem)
        return QString();
    if (revealRect(option.rect).contains(point))
        return CleanerTexts::showInFileManager();
    const CleanupConfidence confidence =
        tree->junkItem(index) ? tree->junkItem(index)->confidence : tree->tempItem(index)->confidence;
    // The tip covers everything from the top of the row to the end of its first line, not just the
    // badge. Further down, a junk row gives its detail in full, which helps where the drawn text
    // was cut.
    if (confidence != CleanupConfidence::high && point.y() <= option.rect.top() + itemLines().first.bottom())
        return CleanerTexts::checkFirstHelp();
    if (tree->junkItem(index))
        return tree->junkItem(index)->detail;
    return QString();
}

} // namespace velmora::app
