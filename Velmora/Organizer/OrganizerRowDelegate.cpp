/*
 * Draws the rows of the organizer's lists and answers clicks and tooltips on them, with no widgets
 * inside a row. Painting, hit testing and tooltips derive their rectangles from the same static
 * functions, so what is drawn and what reacts stay in step only while they go through them. A
 * list's kind decides row height, buttons and header content; the row's own kind then separates
 * group headers from items. Ticks and group choices are written straight to the list model, while
 * preview, trash and reveal leave as signals.
 */
#include "Organizer/OrganizerRowDelegate.h"

#include "Design/Brand.h"
#include "Design/RowPainting.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Organizer/OrganizerListModel.h"
#include "Store/ByteCountFormatter.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velmora::app {

namespace {

using RowPainting::secondary;
using RowPainting::numeric;

using Kind = OrganizerListModel::Kind;
using Button = OrganizerRowDelegate::Button;
using Link = OrganizerRowDelegate::Link;

// Null when the index is invalid or belongs to another model class, such as a proxy; the callers
// test for it before using the list.
const OrganizerListModel* listOf(const QModelIndex& index)
{
    return qobject_cast<const OrganizerListModel*>(index.model());
}

// A text on a capsule of its colour at `fill` opacity; returns its width.
int drawCapsule(QPainter& painter, int left, int centreY, const QString& text, const QFont& font,
                const QColor& textColor, const QColor& fillColor, int padding)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text) + 2 * padding;
    const int height = metrics.height() + 2;
    // Halved as a floating-point number, so that a capsule of odd height stays centred on centreY.
    // The same half height as corner radius makes the ends round.
    const QRectF capsule(left, centreY - height / 2.0, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor);
    painter.drawRoundedRect(capsule, height / 2.0, height / 2.0);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(capsule, Qt::AlignCenter, text);
    return width;
}

QString symbol(Button button)
{
    switch (button) {
    case Button::preview: return QStringLiteral("eye");
    case Button::trash: return QStringLiteral("trash");
    case Button::reveal: return QStringLiteral("magnifyingglass");
    }
    return {};
}

QString linkText(Link link)
{
    return link == Link::selectGroup ? L("Select group") : Lc("selection", "Clear");
}

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole text; a path that ends in a
// slash gives an empty name.
QString fileName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

QColor OrganizerRowDelegate::confidenceColor(CleanupConfidence confidence)
{
    switch (confidence) {
    case CleanupConfidence::low: return QColor(Qt::gray);
    case CleanupConfidence::medium: return SystemColor::orange();
    case CleanupConfidence::high: return SystemColor::green();
    }
    return QColor(Qt::gray);
}

// paintRow steps down a row by the same amounts, so a change to a gap or a font here needs the
// same change there, or the last line leaves the row.
int OrganizerRowDelegate::detailHeight()
{
    // The name, the folder and two lines of the explanation, each as high as
    // its font needs, so that larger fonts make taller rows.
    const int lines = detailTop + lineHeight(font(TextStyle::body)) + 2 + 3 * lineHeight(font(TextStyle::caption)) + 2
        + detailBottom;
    return std::max(detailRowHeight, lines);
}

QRect OrganizerRowDelegate::checkRect(const QRect& row)
{
    // A row higher than moveRowHeight holds several lines, so its box stays near the top beside
    // the title; a lower row centres it. buttonRect and the size column use the same test.
    const int top = row.height() > moveRowHeight ? row.top() + 10 : row.top() + (row.height() - checkSize) / 2;
    return QRect(row.left() + margin, top, checkSize, checkSize);
}

// Listed from left to right; buttonRect takes a button's place from this order. The answer depends
// on the list's kind alone, so callers rule out header rows themselves.
QList<Button> OrganizerRowDelegate::buttons(const QModelIndex& index)
{
    const OrganizerListModel* list = listOf(index);
    if (!list)
        return {};
    switch (list->kind()) {
    case Kind::moves: return {Button::preview, Button::trash};
    case Kind::candidates: return {Button::preview, Button::trash, Button::reveal};
    case Kind::junk: return {Button::trash, Button::reveal};
    }
    return {};
}

QRect OrganizerRowDelegate::buttonRect(const QRect& row, const QList<Button>& buttons, Button button)
{
    const qsizetype position = buttons.indexOf(button);
    // A button the row does not have gets a null rectangle, which contains no point.
    if (position < 0)
        return {};
    // Places count from the right edge. With three buttons the first has fromRight 2 and sits two
    // steps of buttonSize + 4 to the left, and the last has 0 and ends at the margin.
    const qsizetype fromRight = buttons.size() - 1 - position;
    const int right = row.right() - margin - int(fromRight) * (buttonSize + 4);
    const int top = row.height() > moveRowHeight ? row.top() + 6 : row.top() + (row.height() - buttonSize) / 2;
    // QRect's right edge is inclusive, hence the + 1: a square of buttonSize ending at right
    // starts at right - buttonSize + 1.
    return QRect(right - buttonSize + 1, top, buttonSize, buttonSize);
}

QRect OrganizerRowDelegate::headerBand(const QRect& row)
{
    // Tall rows keep their upper part empty: a gap between the groups.
    if (row.height() <= headerBandHeight)
        return row;
    // The band lies at the bottom, next to the items it heads; the + 1 makes its last pixel row
    // the row's own, as bottom() is inclusive.
    return QRect(row.left(), row.bottom() - headerBandHeight + 1, row.width(), headerBandHeight);
}

// Clear ends at the right margin and Select group stands 14 pixels left of it. Both widths are
// measured from the shown text, so a translation moves the drawn link and its click area together.
QRect OrganizerRowDelegate::linkRect(const QRect& row, Link link)
{
    const QRect band = headerBand(row);
    const QFontMetrics metrics(font(TextStyle::callout));
    // A little room, so that rounding never elides the link.
    const int clearWidth = metrics.horizontalAdvance(linkText(Link::clear)) + 4;
    const int selectWidth = metrics.horizontalAdvance(linkText(Link::selectGroup)) + 4;
    const int clearLeft = band.right() - margin - clearWidth;
    const int height = metrics.height() + 4;
    const int top = band.top() + (band.height() - height) / 2;
    if (link == Link::clear)
        return QRect(clearLeft, top, clearWidth, height);
    return QRect(clearLeft - 14 - selectWidth, top, selectWidth, height);
}

QSize OrganizerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const OrganizerListModel* list = listOf(index);
    // Header rows get the height of their list's items, since the row kind is not asked;
    // headerBand then uses only the lower part of a tall one. An index of a foreign model gets the
    // detail height.
    const int height = list && list->kind() == Kind::moves ? moveRowHeight : detailHeight();
    // The width follows the view; only the height counts.
    return {1, height};
}

void OrganizerRowDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const OrganizerListModel* list = listOf(index);
    if (!list)
        return;
    const QRect row = option.rect;
    const QPalette& palette = option.palette;
    const QColor text = palette.color(QPalette::Text);
    const int r = index.row();

    if (list->rowKind(r) == OrganizerListModel::RowKind::header) {
        const OrganizerListModel::Group& group = list->groupOf(r);
        const QRect band = headerBand(row);
        painter.fillRect(band, withOpacity(text, 0.05));
        const int lineHeight = QFontMetrics(font(TextStyle::headline)).height() + 4;
        const QRect line(band.left() + margin, band.top() + (band.height() - lineHeight) / 2,
                         band.width() - 2 * margin, lineHeight);
        const int centre = line.center().y();
        int x = line.left();
        int right = line.right();
        if (list->kind() != Kind::moves) {
            // The links are placed first, and the title, capsule and totals share what is left
            // before them. A list of moves has no links, so its title may run to the margin.
            right = linkRect(row, Link::selectGroup).left() - spacing;
            for (Link link : {Link::selectGroup, Link::clear})
                RowPainting::text(painter, linkRect(row, link), linkText(link), font(TextStyle::callout),
                                  Brand::accent.resolve(palette));
        } else {
            SymbolIcon::paint(painter, QRectF(x, centre - 8, 16, 16), QStringLiteral("folder"), secondary(palette));
            x += 16 + 6;
        }
        // The width returned for the drawn text moves x on, so each part starts where the one
        // before ended. The max keeps the rectangle from a negative width in a narrow view.
        x += RowPainting::text(painter, QRect(x, line.top(), std::max(0, right - x), line.height()), group.title,
                               font(TextStyle::headline, QFont::DemiBold), text) +
             spacing;
        // Once a long title has used up the line, x has reached right and the capsule and the
        // totals are left out.
        if (group.confidence && x < right) {
            const QColor color = confidenceColor(*group.confidence);
            x += drawCapsule(painter, x, centre, label(*group.confidence), font(TextStyle::caption, QFont::Medium),
                             color, withOpacity(color, 0.18), 6) +
                 spacing;
        }
        if (list->kind() != Kind::moves && x < right) {
            RowPainting::text(painter, QRect(x, line.top(), right - x, line.height()),
                              QString::number(group.count) + QStringLiteral(" · ") + formatFileBytes(group.bytes),
                              numeric(font(TextStyle::callout)), secondary(palette));
        }
        return;
    }

    const QRect box = checkRect(row);
    RowPainting::checkBox(painter, box, list->isChecked(r) ? Qt::Checked : Qt::Unchecked, option);

    // The buttons, then the size left of them.
    const QList<Button> rowButtons = buttons(index);
    for (Button button : rowButtons) {
        const QRect rect = buttonRect(row, rowButtons, button);
        QColor tint = button == Button::trash ? SystemColor::red() : secondary(palette);
        // Dimmed but still drawn, so the other buttons keep their places; clickRow makes the same
        // test before it asks for the trash.
        if (button == Button::trash && !list->trashEnabled())
            tint = withOpacity(tint, 0.35);
        // The icon is inset by 3 pixels on each side, while the whole square takes the click.
        SymbolIcon::paint(painter, QRectF(rect).adjusted(3, 3, -3, -3), symbol(button), tint);
    }
    // The first button is the leftmost one. first() needs a list that is not empty, which holds
    // because each kind has at least two buttons; a kind without any would need its own case here.
    const int buttonsLeft = buttonRect(row, rowButtons, rowButtons.first()).left();
    const bool tall = row.height() > moveRowHeight;
    // In a tall row the size shares the top and height of the buttons and so lines up with them;
    // in a low one it takes the full height and is centred.
    const QRect sizeColumn(buttonsLeft - spacing - sizeColumnWidth, tall ? row.top() + 6 : row.top(),
                           sizeColumnWidth, tall ? buttonSize : row.height());
    RowPainting::text(painter, sizeColumn, formatFileBytes(list->sizeBytes(r)), numeric(font(TextStyle::body)),
                      secondary(palette), Qt::AlignRight | Qt::AlignVCenter);

    const int left = box.right() + spacing + 2;
    const int right = sizeColumn.left() - spacing;
    if (const PlannedMove* move = list->move(r)) {
        int x = left;
        const QString name = fileName(move->source);
        x += RowPainting::text(painter, QRect(x, row.top(), right - x, row.height()), name, font(TextStyle::body),
                               text) + 6;
        const QString destination = fileName(move->destination);
        // The new name appears only when the move also renames: a.txt sorted into another folder
        // shows just its name, but one that becomes a 2.txt is followed by an arrow and that name.
        if (destination != name && x < right) {
            x += RowPainting::text(painter, QRect(x, row.top(), right - x, row.height()),
                                   QStringLiteral("→ ") + destination, font(TextStyle::body), secondary(palette)) +
                 6;
        }
        if (move->ruleName && x < right) {
            const QColor accent = Brand::accent.resolve(palette);
            drawCapsule(painter, x, row.center().y(), L("Rule: %@", {*move->ruleName}), font(TextStyle::caption),
                        text, withOpacity(accent, 0.18), 6);
        }
        return;
    }

    QString title;
    QString location;
    QString detail;
    // Candidates and junk share one layout and differ only in where the three texts come from. If
    // the row is neither, the texts stay empty.
    if (const CleanupCandidate* candidate = list->candidate(r)) {
        title = candidate->file.name();
        location = DirectoryAuthorizer::abbreviateTilde(candidate->file.parentPath());
        detail = candidate->detail;
    } else if (const JunkItem* junk = list->junkItem(r)) {
        title = junk->title;
        location = DirectoryAuthorizer::abbreviateTilde(junk->path);
        detail = junk->detail;
    }
    const QFont caption = font(TextStyle::caption);
    const int captionHeight = lineHeight(caption);
    int y = row.top() + detailTop;
    const int bodyHeight = lineHeight(font(TextStyle::body));
    RowPainting::text(painter, QRect(left, y, right - left, bodyHeight), title, font(TextStyle::body), text);
    y += bodyHeight + 2;
    // Eliding in the middle keeps both the start of the path and its last folder readable.
    RowPainting::text(painter, QRect(left, y, right - left, captionHeight), location, caption, secondary(palette),
                      Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle);
    y += captionHeight + 2;
    // At most two lines of the explanation, the second elided.
    painter.setFont(caption);
    painter.setPen(secondary(palette));
    const QFontMetrics metrics(caption);
    const int width = std::max(0, right - left);
    QString rest = detail;
    for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
        QString shown = rest;
        // Only the first line is broken at a word; the second takes all that remains and is
        // elided.
        if (line == 0 && metrics.horizontalAdvance(rest) > width) {
            // Break at the last space that fits.
            int cut = int(rest.size());
            // Each pass steps back to the space before the last cut, so the loop ends at a fitting
            // piece or at -1. If only "old copy" of "old copy of report" fits, cut goes 18, 11, 8,
            // and "of report" is left for the second line.
            while (cut > 0 && metrics.horizontalAdvance(rest.left(cut)) > width)
                cut = int(rest.lastIndexOf(u' ', cut - 1));
            // No space gave a fitting piece. Taking the whole text leaves rest empty and ends the
            // loop, where a cut of 0 would draw an empty line.
            if (cut <= 0)
                cut = int(rest.size());
            shown = rest.left(cut);
            rest = rest.mid(cut).trimmed();
        } else {
            // elidedText returns a text that fits unchanged, so a short explanation also comes
            // through here and needs one line only.
            shown = metrics.elidedText(rest, Qt::ElideRight, width);
            rest.clear();
        }
        painter.drawText(QRect(left, y, width, captionHeight), int(Qt::AlignLeft | Qt::AlignVCenter), shown);
        y += captionHeight;
        if (line == 0 && shown == detail)
            break;
    }
}

// Returns true when the point hit a control of the row, and false when the click is left to the
// caller. The rectangles come from option.rect, so it must be the one the row was painted with.
bool OrganizerRowDelegate::clickRow(QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index, const QPoint& point)
{
    auto* list = qobject_cast<OrganizerListModel*>(model);
    if (!list)
        return false;
    const QRect row = option.rect;
    const int r = index.row();
    if (list->rowKind(r) == OrganizerListModel::RowKind::header) {
        // Headers of moves are painted without links, so their area must not react either.
        if (list->kind() == Kind::moves)
            return false;
        for (Link link : {Link::selectGroup, Link::clear}) {
            if (linkRect(row, link).contains(point)) {
                list->selectGroup(r, link == Link::selectGroup);
                return true;
            }
        }
        return false;
    }
    // The target reaches 4 pixels beyond the drawn box on each side, which makes it easier to hit.
    if (checkRect(row).adjusted(-4, -4, 4, 4).contains(point)) {
        list->setChecked(r, !list->isChecked(r));
        return true;
    }
    const QList<Button> rowButtons = buttons(index);
    for (Button button : rowButtons) {
        if (!buttonRect(row, rowButtons, button).contains(point))
            continue;
        switch (button) {
        case Button::preview: emit previewRequested(r); break;
        case Button::trash:
            // With the trash disabled no signal is sent, yet the click still counts as handled
            // below.
            if (list->trashEnabled())
                emit trashRequested(r);
            break;
        // Reveal passes the item's path, while preview and trash pass the row number, which is
        // valid only as long as the list keeps its rows.
        case Button::reveal: emit revealRequested(list->path(r)); break;
        }
        return true;
    }
    return false;
}

// Gives nullopt for headers and foreign models, but an empty text for a point on an item beside
// its buttons, so a caller can tell the two apart. The trash tip is given even while that button
// is disabled.
std::optional<QString> OrganizerRowDelegate::helpAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                                    const QPoint& point) const
{
    const OrganizerListModel* list = listOf(index);
    if (!list || list->rowKind(index.row()) != OrganizerListModel::RowKind::item)
        return std::nullopt;
    const QList<Button> rowButtons = buttons(index);
    QString tip;
    for (Button button : rowButtons) {
        if (!buttonRect(option.rect, rowButtons, button).contains(point))
            continue;
        switch (button) {
        case Button::preview: tip = L("Preview with Quick Look"); break;
        case Button::trash: tip = L("Move to Trash"); break;
        case Button::reveal: tip = L("Show in Finder"); break;
        }
    }
    return tip;
}

} // namespace velmora::app
