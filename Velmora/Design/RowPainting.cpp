/*
 * Measures and paints the pieces of a list row. Heights come from twoLines and widths from
 * textWidth, so a caller can size a row before text and checkBox draw into it. Nothing is kept
 * between calls, but text leaves its font and pen set on the painter.
 */
#include "Design/RowPainting.h"

#include "Design/Typography.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cmath>

namespace velmora::app::RowPainting {

QColor secondary(const QPalette& palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QFont numeric(QFont font)
{
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

int textWidth(const QString& text, const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 2;
}

TwoLines twoLines(const QFont& first, const QFont& second, int top, int gap, int rowHeight)
{
    // The room under the second line is worked out at the least heights and kept when a line
    // grows. With top 6, gap 2 and rowHeight 48 it is 48 - 42 = 6; a first line needing 22 puts
    // the second at 30 and makes the row 30 + 16 + 6 = 52.
    const int bottom = rowHeight - (top + firstLineHeight + gap + secondLineHeight);
    const int firstHeight = std::max(firstLineHeight, lineHeight(first));
    const int secondHeight = std::max(secondLineHeight, lineHeight(second));
    const int secondTop = top + firstHeight + gap;
    return {QRect(0, top, 0, firstHeight), QRect(0, secondTop, 0, secondHeight),
            std::max(rowHeight, secondTop + secondHeight + bottom)};
}

int text(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
         Qt::Alignment alignment, Qt::TextElideMode elide)
{
    if (rect.width() <= 0)
        return 0;
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(text, elide, rect.width());
    painter.drawText(rect, int(alignment), shown);
    // Measures the elided text, not the rectangle, so the result shows where the drawn text stops.
    return metrics.horizontalAdvance(shown);
}

void checkBox(QPainter& painter, const QRect& rect, Qt::CheckState state, const QStyleOptionViewItem& option,
              bool enabled)
{
    QStyleOptionButton check;
    check.rect = rect;
    check.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
    check.state |= state == Qt::Checked ? QStyle::State_On
                   : state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                   : QStyle::State_Off;
    QWidget* widget = const_cast<QWidget*>(option.widget);
    // Without a widget in the option the application's style draws the box.
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, &painter, widget);
}

} // namespace velmora::app::RowPainting
