#pragma once

#include "Design/SymbolIcon.h"

namespace velmora::app {

// A symbol in its tint, centred on a circle of the tint at 14 %: the
// badge of stat tiles and status cards. Set the tint before it is shown.
class CircledSymbol : public SymbolView {
    Q_OBJECT
public:
    // `diameter` of the circle, `glyph` the symbol's size inside it.
    CircledSymbol(const QString& symbol, int diameter, int glyph, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_glyph;
};

} // namespace velmora::app
