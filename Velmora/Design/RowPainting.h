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
// Draws `text` elided into `rect`; returns the width it took (nothing is
// drawn into an empty rectangle).
int text(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
         Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, Qt::TextElideMode elide = Qt::ElideRight);
// The platform's check box in `rect` (tri-state), dimmed when not enabled.
void checkBox(QPainter& painter, const QRect& rect, Qt::CheckState state, const QStyleOptionViewItem& option,
              bool enabled = true);

} // namespace RowPainting

} // namespace velmora::app
