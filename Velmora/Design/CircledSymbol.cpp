/*
 * Paints a faint disc in the view's tint and the symbol over it in the full tint.
 */
#include "Design/CircledSymbol.h"

#include "Design/Brand.h"

#include <QPainter>

namespace velmora::app {

CircledSymbol::CircledSymbol(const QString& symbol, int diameter, int glyph, QWidget* parent)
    : SymbolView(symbol, diameter, parent)
    , m_glyph(glyph)
{
}

void CircledSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tint(), 0.14));
    painter.drawEllipse(QRectF(rect()));
    // The space left over is split evenly: a width of 40 with a glyph of 20 gives 10 on each side.
    const double inset = (width() - m_glyph) / 2.0;
    SymbolIcon::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), symbol(), tint());
}

} // namespace velmora::app
