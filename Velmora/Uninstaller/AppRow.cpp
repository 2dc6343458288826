/*
 * Paints an application row by hand over the style's own item background. Both ends of the row are
 * fixed first: the icon on the left, then the size and the lock from the right edge inwards, and
 * the two text lines take the width between them. The size comes from AppListModel, so rows of
 * another model are left unpainted.
 */
#include "Uninstaller/AppRow.h"

#include "Design/RowPainting.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Uninstaller/AppIcon.h"
#include "Uninstaller/AppListModel.h"
#include "Uninstaller/UninstallerTexts.h"

#include <QApplication>
#include <QPainter>

namespace velmora::app {

QSize AppRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int text = lineHeight(font(TextStyle::body)) + lineHeight(font(TextStyle::caption)) + 2;
    // The taller of icon and text decides. With text lines of 17 and 13 the text needs 17 + 13 + 2
    // = 32, more than the icon's 28, so the row is 32 + 4 + 6 = 42 high.
    return {option.rect.width(), std::max(iconSize, text) + 2 * verticalMargin + 6};
}

void AppRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* list = qobject_cast<const AppListModel*>(index.model());
    if (!list)
        return;
    const InstalledApp& app = list->app(index.row());
    painter->save();
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    QWidget* widget = const_cast<QWidget*>(option.widget);
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Drawn before the opacity is lowered, so a protected row keeps its selection at full strength
    // and only the contents dim.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    if (app.protectedReason)
        painter->setOpacity(protectedOpacity);

    const QRect row = option.rect.adjusted(spacing, verticalMargin, -spacing, -verticalMargin);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? text : RowPainting::secondary(option.palette);
    AppIcon::icon(app.path, app.iconName)
        .paint(painter, QRect(row.left(), row.top() + (row.height() - iconSize) / 2, iconSize, iconSize));
    // The right edge still free; each part painted from the right moves it left by its own width
    // plus spacing, so without a lock the text runs on up to the size.
    int right = row.right();
    const std::optional<qint64> bytes = list->size(index.row());
    const QString size = bytes ? formatFileBytes(*bytes) : QStringLiteral("…");
    const QFont sizeFont = RowPainting::numeric(font(TextStyle::callout));
    const int sizeWidth = QFontMetrics(sizeFont).horizontalAdvance(size) + 4;
    RowPainting::text(*painter, QRect(right - sizeWidth, row.top(), sizeWidth, row.height()), size, sizeFont, secondary,
                      Qt::AlignRight | Qt::AlignVCenter);
    right -= sizeWidth + spacing;
    if (app.protectedReason) {
        const int lock = QFontMetrics(font(TextStyle::caption)).height();
        SymbolIcon::paint(*painter, QRectF(right - lock, row.top() + (row.height() - lock) / 2.0, lock, lock),
                          QStringLiteral("lock.fill"), secondary);
        right -= lock + spacing;
    }
    const int left = row.left() + iconSize + spacing;
    const int nameHeight = lineHeight(font(TextStyle::body));
    const int captionHeight = lineHeight(font(TextStyle::caption));
    // Centres the pair of lines, with the gap of 2 between them, in the row.
    const int top = row.top() + (row.height() - nameHeight - captionHeight - 2) / 2;
    RowPainting::text(*painter, QRect(left, top, right - left, nameHeight), app.name, font(TextStyle::body), text);
    RowPainting::text(*painter, QRect(left, top + nameHeight + 2, right - left, captionHeight), lastUsedText(app.lastUsed),
                      font(TextStyle::caption), secondary);
    painter->restore();
}

} // namespace velmora::app
