#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class QPalette;
class QStyleOptionViewItem;

namespace velmora::app {

// Small painting steps shared by the painted rows of the tools' lists.
namespace RowPainting {

QColor secondary(const QPalette& palette);
// The font with digits of equal width where the font has them.
QFont numeric(QFont font);
// The width `text` needs in `font`, with room for the rounding of a
// fractional advance (an exact whole-pixel width elides the last letters).
int textWidth(const QString& text, const QFont& font);
// The two lines of a painted row, a name over its details: each as high as
// its font needs (at least `firstLineHeight` and `secondLineHeight`), the
// second `gap` pixels below the first (-1: a pixel into its room, as their
// texts are centred), and the height of a row holding both with the room
// below them that a row of `rowHeight` has at the least heights.
constexpr int firstLineHeight = 18;
constexpr int secondLineHeight = 16;
struct TwoLines {
    QRect first; // x and width 0: the top within the row and the height
    QRect second;
    int rowHeight = 0;

    // `line` placed in `row` between `left` and `left` + `width`.
    static QRect on(const QRect& line, const QRect& row, int left, int width)
    {
        return QRect(left, row.top() + line.top(), width, line.height());
    }
};
TwoLines twoLines(const QFont& first, const QFont& second, int top, int gap, int rowHeight);

// Draws `text` elided into `rect`; returns the width it took (nothing is
// drawn into an empty rectangle).
int text(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
         Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, Qt::TextElideMode elide = Qt::ElideRight);
// The platform's check box in `rect` (tri-state), dimmed when not enabled.
void checkBox(QPainter& painter, const QRect& rect, Qt::CheckState state, const QStyleOptionViewItem& option,
              bool enabled = true);

} // namespace RowPainting

} // namespace velmora::app
