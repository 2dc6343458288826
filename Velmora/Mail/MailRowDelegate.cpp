/*
 * Draws the rows of a MailListModel and turns clicks and hovers on them into actions and help
 * texts. The row kind decides the height, the layout and which parts exist. partRect works out
 * where a part lies, and painting, hit testing and help go through it, so a button answers where
 * it is drawn; a change of font, label or padding there must match paintRow. paintRow places
 * things from both edges inwards and gives the names and subjects what is left. Rows of another
 * model get the default size and are neither painted nor handled here.
 */
#include "Mail/MailRowDelegate.h"

#include "Design/Brand.h"
#include "Design/RowPainting.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Mail/MailListModel.h"
#include "Mail/MailModel.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/InterfaceLocale.h"
#include "Store/Localization.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora::app {

namespace {

using RowPainting::secondary;
using RowPainting::numeric;
using RowPainting::textWidth;

using RowKind = MailListModel::RowKind;
using Part = MailRowDelegate::Part;

constexpr int spacing = MailRowDelegate::spacing;
constexpr int capsulePadding = 5;

// Null for an invalid index and for one from another model, which includes a proxy placed between
// the view and the list.
const MailListModel* listOf(const QModelIndex& index)
{
    return qobject_cast<const MailListModel*>(index.model());
}

// Centred in the row's height: a 40-pixel message row at (0, 100) gets its box at (8, 112), 16 by
// 16.
QRect checkRect(const QRect& row)
{
    return QRect(row.left() + spacing, row.top() + (row.height() - MailRowDelegate::checkSize) / 2,
                 MailRowDelegate::checkSize, MailRowDelegate::checkSize);
}

// The label names what a click will do, not the present state. Its width differs between the two,
// and partRect measures it, so the button's rectangle changes when a sender is kept or released.
QString keepText(bool kept)
{
    return kept ? L("Don't Keep") : L("Always Keep");
}

QString messageCount(const QList<MailMessage>& messages)
{
    // Summed in 64 bits, because a 32-bit total would overflow just past 2 GB, which a large
    // mailbox can reach.
    qint64 bytes = 0;
    for (const MailMessage& message : messages)
        bytes += message.sizeBytes;
    return Ln("%@ e-mails · %@", messages.size(), {messages.size(), formatFileBytes(bytes)});
}

QString senderCount(const SenderGroup& group)
{
    return Ln("%@ e-mails · %@ unread · %@", group.messages.size(),
              {group.messages.size(), group.unreadCount(), formatFileBytes(group.totalBytes())});
}

// Does not test the result of listOf, so call it only for an index already known to belong to a
// MailListModel.
bool isKept(const QModelIndex& index, const QString& email)
{
    return listOf(index)->mailModel().isKept(email);
}

// The group check box: a tick or a dash on red when all or some are
// chosen, an empty outline when none is.
void paintGroupCheck(QPainter& painter, const QRect& box, Qt::CheckState state, bool enabled, const QPalette& palette)
{
    painter.save();
    painter.setOpacity(enabled ? 1.0 : 0.4);
    // The half-pixel inset puts the outline on pixel centres, which keeps it sharp. For a box at
    // (8, 112) the frame runs from 8.5 to 23.5 and its centre is (16, 120), so the tick goes from
    // (12, 120) through (15, 123) to (20, 117).
    const QRectF frame = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    if (state == Qt::Unchecked) {
        painter.setPen(QPen(secondary(palette), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, 3, 3);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SystemColor::red());
        painter.drawRoundedRect(frame, 3, 3);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = frame.center();
        if (state == Qt::Checked) {
            QPainterPath tick;
            tick.moveTo(c.x() - 4, c.y());
            tick.lineTo(c.x() - 1, c.y() + 3);
            tick.lineTo(c.x() + 4, c.y() - 3);
            painter.drawPath(tick);
        } else {
            painter.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
        }
    }
    painter.restore();
}

} // namespace

QString MailRowDelegate::shortDate(const QDateTime& date)
{
    // Converted to local time before the day is taken: a message sent at 23:30 UTC on 4 December
    // shows 5 December in a zone two hours ahead.
    return interfaceLocale().toString(date.toLocalTime().date(), QStringLiteral("d MMM yyyy"));
}

QString MailRowDelegate::dateWithTime(const QDateTime& date)
{
    return shortDate(date) + QStringLiteral(", ")
        + interfaceLocale().toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

bool MailRowDelegate::mayOpen(const QUrl& link)
{
    // The whole scheme is compared, in lower case, so a file link, an application's own scheme or
    // a link with no scheme at all is refused.
    const QString scheme = link.scheme().toLower();
    return link.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

bool MailRowDelegate::openUnsubscribe(const QUrl& link)
{
    // The link came from a stranger's mail: only web and mail links open.
    if (!mayOpen(link))
        return false;
    return QDesktopServices::openUrl(link);
}

QString MailRowDelegate::unsubscribeHelp(const QUrl& link)
{
    // A web link is shown by its host alone. A mailto link has no host, so it appears in full.
    return L("Opens the sender's unsubscribe page: %@", {link.host().isEmpty() ? link.toString() : link.host()});
}

// An empty rectangle means that the row lacks the part, and partAt skips it. Note rows have no
// parts, category rows have the check box, message rows add the preview button, and sender rows
// add the keep button and, when the group has a link, the unsubscribe button.
QRect MailRowDelegate::partRect(const QModelIndex& index, const QRect& row, Part part)
{
    const MailListModel* list = listOf(index);
    if (!list || part == Part::none)
        return {};
    const RowKind kind = list->rowKind(index);
    if (kind == RowKind::note)
        return {};
    if (part == Part::check)
        return checkRect(row);
    if (kind == RowKind::message) {
        if (part != Part::preview)
            return {};
        return QRect(row.right() - spacing - buttonSize, row.top() + (row.height() - buttonSize) / 2, buttonSize,
                     buttonSize);
    }
    if (kind != RowKind::sender)
        return {};
    const SenderGroup* group = list->sender(index);
    // paintRow must draw both labels in this same text style, or they would no longer fit the
    // widths measured here. The underline it adds to the link does not change the width.
    const QFont buttonFont = font(TextStyle::callout);
    const int keepWidth = textWidth(keepText(isKept(index, group->email)), buttonFont) + 12;
    // Placed from the right edge, keep first, because the unsubscribe button stands to its left.
    // With row.right() at 499 and a 70-pixel label, keep is 82 wide and starts at 409; an
    // unsubscribe button 84 wide then starts at 317 and ends at 400, which leaves 8 free pixels
    // between them.
    const QRect keep(row.right() - spacing - keepWidth, row.top() + (row.height() - 22) / 2, keepWidth, 22);
    if (part == Part::keep)
        return keep;
    if (part == Part::unsubscribe && group->unsubscribeURL()) {
        const int width = textWidth(L("Unsubscribe"), buttonFont) + 8;
        return QRect(keep.left() - spacing - width, keep.top(), width, keep.height());
    }
    return {};
}

MailRowDelegate::Part MailRowDelegate::partAt(const QModelIndex& index, const QRect& row, const QPoint& point)
{
    for (Part part : {Part::check, Part::preview, Part::unsubscribe, Part::keep}) {
        const QRect rect = partRect(index, row, part);
        // Three extra pixels on each side make small targets easier to hit. The 8-pixel gap
        // between the two sender buttons still leaves 2 pixels that belong to neither, so their
        // order in the loop does not matter.
        if (!rect.isEmpty() && rect.adjusted(-3, -3, 3, 3).contains(point))
            return part;
    }
    return Part::none;
}

QSize MailRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const MailListModel* list = listOf(index);
    if (!list)
        return QStyledItemDelegate::sizeHint(option, index);
    // Heights are fixed for each kind and do not follow the font, whereas paintRow uses fixed line
    // offsets that rely on them. Message rows leave the switch and take the height below it.
    switch (list->rowKind(index)) {
    case RowKind::category: return {option.rect.width(), categoryHeight};
    case RowKind::sender: return {option.rect.width(), senderHeight};
    case RowKind::note: return {option.rect.width(), noteHeight};
    case RowKind::message: break;
    }
    return {option.rect.width(), messageHeight};
}

void MailRowDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const MailListModel* list = listOf(index);
    if (!list)
        return;
    const QRect row = option.rect;
    const QPalette& palette = option.palette;
    const QColor text = palette.color(QPalette::Text);
    const RowKind kind = list->rowKind(index);
    // clickRow tests the same flag, so a box that is drawn faded is also one that ignores clicks.
    const bool checkable = index.flags() & Qt::ItemIsUserCheckable;
    const auto state = index.data(Qt::CheckStateRole).value<Qt::CheckState>();

    if (kind == RowKind::note) {
        RowPainting::text(painter, row.adjusted(spacing * 2 + checkSize, 0, -spacing, 0), index.data().toString(),
                          font(TextStyle::caption), secondary(palette));
        return;
    }

    const QRect box = checkRect(row);
    if (kind == RowKind::message) {
        const MailMessage& message = *list->message(index);
        const bool trash = list->mode() == MailListModel::Mode::trash;
        RowPainting::checkBox(painter, box, state == Qt::Checked ? Qt::Checked : Qt::Unchecked, option, checkable);
        int left = box.right() + spacing;
        // The marker's slot is reserved even when nothing is drawn in it, so that the subjects of
        // all message rows start at the same place.
        const QRect marker(left, row.top() + (row.height() - markerSize) / 2, markerSize, markerSize);
        // The star wins over the dot: a starred unread message shows just the star. In the trash
        // list unread messages get no dot. helpAt repeats this order and must change with it.
        if (message.isFlagged) {
            SymbolIcon::paint(painter, marker, QStringLiteral("star.fill"), QColor::fromRgb(0xFFCC00));
        } else if (!message.isRead && !trash) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Brand::accent.resolve(palette));
            // Dividing by 2.0 keeps the half pixel, and the added 0.5 brings the dot back to whole
            // pixels: in a slot from 31 to 44 the integer centre is 37, so the dot starts at 37 -
            // 3.5 + 0.5 = 34.
            painter.drawEllipse(QRectF(marker.center().x() - dotSize / 2.0 + 0.5, marker.center().y() - dotSize / 2.0 + 0.5,
                                        dotSize, dotSize));
        }
        left = marker.right() + spacing;
        const QRect eye = partRect(index, row, Part::preview);
        SymbolIcon::paint(painter, QRectF(eye).adjusted(2, 2, -2, -2), QStringLiteral("eye"), secondary(palette));
        const QRect sizeColumn(eye.left() - spacing - sizeSlot, row.top(), sizeSlot, row.height());
        RowPainting::text(painter, sizeColumn, formatFileBytes(message.sizeBytes), numeric(font(TextStyle::caption)),
                          secondary(palette), Qt::AlignRight | Qt::AlignVCenter);
        // From here `right` is the edge of the free space and moves left with each column. If it
        // is 291 and the date is 70 wide, it becomes 213; a message without a date leaves that
        // room to the subject and sender.
        int right = sizeColumn.left() - spacing;
        if (message.date) {
            const QString date = shortDate(*message.date);
            const int width = textWidth(date, font(TextStyle::caption));
            RowPainting::text(painter, QRect(right - width, row.top(), width, row.height()), date,
                              font(TextStyle::caption), secondary(palette), Qt::AlignRight | Qt::AlignVCenter);
            right -= width + spacing;
        }
        RowPainting::text(painter, QRect(left, row.top() + 3, right - left, 18), index.data().toString(),
                          font(TextStyle::body), text);
        RowPainting::text(painter, QRect(left, row.top() + 20, right - left, 16), message.from.display(),
                          font(TextStyle::caption), secondary(palette));
        return;
    }

    paintGroupCheck(painter, box, state, checkable, palette);
    int left = box.right() + spacing;
    if (kind == RowKind::category) {
        const MailCategory category = list->category(index);
        SymbolIcon::paint(painter, QRectF(left + 2, row.top() + (row.height() - 16) / 2.0, 16, 16), symbol(category),
                          Brand::accent.resolve(palette));
        left += symbolSlot + 6;
        const QString count = messageCount(*list->groupMessages(index));
        const QFont countFont = numeric(font(TextStyle::callout));
        const int countWidth = textWidth(count, countFont);
        RowPainting::text(painter, QRect(row.right() - spacing - countWidth, row.top(), countWidth, row.height()),
                          count, countFont, secondary(palette), Qt::AlignRight | Qt::AlignVCenter);
        // Twice the spacing: once for the row's margin and once for the gap before the count. The
        // title and the note after it share what lies to the left of this edge.
        const int titleRight = row.right() - spacing * 2 - countWidth;
        left += RowPainting::text(painter, QRect(left, row.top(), titleRight - left, row.height()),
                                  index.data().toString(), font(TextStyle::headline, QFont::DemiBold), text);
        if (category == MailCategory::personal)
            RowPainting::text(painter, QRect(left + spacing, row.top(), titleRight - left - spacing, row.height()),
                              L("Usually worth keeping"), font(TextStyle::caption), SystemColor::green());
        return;
    }

    // A sender row.
    const SenderGroup& group = *list->sender(index);
    const bool kept = isKept(index, group.email);
    const QRect keep = partRect(index, row, Part::keep);
    RowPainting::text(painter, keep, keepText(kept), font(TextStyle::callout), Brand::accent.resolve(palette),
                      Qt::AlignCenter);
    int right = keep.left() - spacing;
    const QRect unsubscribe = partRect(index, row, Part::unsubscribe);
    if (!unsubscribe.isEmpty()) {
        QFont link = font(TextStyle::callout);
        link.setUnderline(true);
        RowPainting::text(painter, unsubscribe, L("Unsubscribe"), link, SystemColor::blue(), Qt::AlignCenter);
        right = unsubscribe.left() - spacing;
    }
    const QString count = senderCount(group);
    const QFont countFont = numeric(font(TextStyle::caption));
    // The count gets at most half of the free space, so that the name and address keep the rest.
    // With `left` at 31 and `right` at 400, a 220-pixel count is held to 184, and `right` then
    // moves to 208. The max with 0 prevents a negative width when the buttons already fill a
    // narrow row.
    const int countWidth = std::min(textWidth(count, countFont), std::max(0, (right - left) / 2));
    RowPainting::text(painter, QRect(right - countWidth, row.top(), countWidth, row.height()), count, countFont,
                      secondary(palette), Qt::AlignRight | Qt::AlignVCenter);
    right -= countWidth + spacing;

    const QRect line1(left, row.top() + 4, right - left, 20);
    int x = left;
    x += RowPainting::text(painter, QRect(x, line1.top(), line1.right() - x, line1.height()), group.name,
                           font(TextStyle::body, QFont::Medium), text);
    const QFont small = font(TextStyle::caption);
    const QString categoryTitle = title(group.category());
    const int capsuleWidth = textWidth(categoryTitle, small) + capsulePadding * 2;
    // The capsule is left out entirely when it would not fit. With line1.right() at 207 and the
    // name ending at 120, a 60-pixel capsule would end at 186 and is drawn. `x` moves on only
    // then, so without a capsule the "Kept" mark follows the name directly.
    if (x + 6 + capsuleWidth < line1.right()) {
        const QRectF capsule(x + 6, line1.top() + 2, capsuleWidth, line1.height() - 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(secondary(palette), 0.15));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        RowPainting::text(painter, capsule.toRect(), categoryTitle, small, secondary(palette), Qt::AlignCenter);
        x = int(capsule.right());
    }
    if (kept) {
        const QString keptText = L("Kept");
        // The 16 covers the 12-pixel lock and a 4-pixel gap, so the test below measures the whole
        // mark. Leaving it out loses nothing, since the keep button's label also tells the state.
        const int width = textWidth(keptText, small) + 16;
        if (x + 6 + width < line1.right()) {
            SymbolIcon::paint(painter, QRectF(x + 6, line1.top() + 4, 12, 12), QStringLiteral("lock.fill"),
                              SystemColor::green());
            RowPainting::text(painter, QRect(x + 22, line1.top(), width, line1.height()), keptText, small,
                              SystemColor::green());
        }
    }
    RowPainting::text(painter, QRect(left, row.top() + 24, right - left, 16), senderDetail(group), small,
                      secondary(palette));
}

QString MailRowDelegate::senderDetail(const SenderGroup& group)
{
    return group.name.compare(group.email, Qt::CaseInsensitive) == 0 ? QString() : group.email;
}

bool MailRowDelegate::clickRow(QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index,
                               const QPoint& point)
{
    auto* list = qobject_cast<MailListModel*>(model);
    if (!list)
        return false;
    const RowKind kind = list->rowKind(index);
    switch (partAt(index, option.rect, point)) {
    case Part::check: {
        // Reported as handled, so that a click on a faded box does not go on to open or close the
        // group.
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return true;
        const auto state = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
        // A group that is not wholly chosen becomes wholly chosen.
        return model->setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    case Part::preview:
        if (const MailMessage* message = list->message(index))
            list->mailModel().preview(*message);
        return true;
    case Part::unsubscribe:
        if (const SenderGroup* group = list->sender(index)) {
            if (const auto link = group->unsubscribeURL())
                openUnsubscribe(*link);
        }
        return true;
    case Part::keep:
        if (const SenderGroup* group = list->sender(index))
            list->mailModel().keepSender(group->email, !isKept(index, group->email));
        return true;
    case Part::none:
        break;
    }
    // Reached only when the click hit no part. Group rows ask to be toggled; message and note rows
    // return false, as nothing was done.
    if (kind == RowKind::category || kind == RowKind::sender) {
        emit toggleRequested(index);
        return true;
    }
    return false;
}

std::optional<QString> MailRowDelegate::helpAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                               const QPoint& point) const
{
    const MailListModel* list = listOf(index);
    if (!list)
        return std::nullopt;
    // Stays empty where there is nothing to explain, which is a different answer from the nullopt
    // given for a foreign model.
    QString tip;
    const RowKind kind = list->rowKind(index);
    switch (partAt(index, option.rect, point)) {
    case Part::check:
        if (kind != RowKind::message)
            tip = L("Select all of these for deletion");
        break;
    case Part::preview: tip = L("Read this e-mail (it stays unread)"); break;
    // Both dereferences rely on partAt, which reports this part only for a sender row whose group
    // has a link.
    case Part::unsubscribe: tip = unsubscribeHelp(*list->sender(index)->unsubscribeURL()); break;
    case Part::keep: tip = L("Kept senders are never selected for deletion"); break;
    case Part::none:
        if (kind == RowKind::message) {
            const MailMessage& message = *list->message(index);
            const int markerLeft = checkRect(option.rect).right() + spacing;
            // Must match the marker slot in paintRow: for a row starting at 0 it covers x from 31
            // to 44. Only x is tested, so the full height of the row around the mark gives the
            // help.
            if (point.x() >= markerLeft && point.x() < markerLeft + markerSize) {
                if (message.isFlagged)
                    tip = L("Starred — never deleted");
                else if (!message.isRead && list->mode() != MailListModel::Mode::trash)
                    tip = L("Unread");
            }
        }
        break;
    }
    return tip;
}

} // namespace velmora::app
