#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace velmora::app {

// Draws the symbols the screens name ("folder.fill", "xmark", …) from the
// one-colour SVG icons bundled under ":/icons", tinted when drawn. A symbol
// without a bundled icon falls back to the desktop's icon theme. Main thread.
namespace SymbolIcon {

// The bundled icon's resource path for `symbol`; empty when none is bundled.
QString resourcePath(const QString& symbol);

// Whether `symbol` can be drawn at all (bundled or found in the theme).
bool isAvailable(const QString& symbol);

// Paints `symbol` into `rect` (keeping its square shape) in `tint`.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& tint);

// `symbol` in `tint` as a pixmap of `size` logical pixels.
QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio = 1.0);

// An icon for buttons and actions, drawn in `tint` (the disabled state at reduced opacity).
QIcon icon(const QString& symbol, const QColor& tint);

} // namespace SymbolIcon

// A square widget that shows one symbol, tinted at paint time; without a
// tint it follows the palette's text colour.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, int size, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setTint(const QColor& tint);
    QColor tint() const { return m_tint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    QColor m_tint;
};

} // namespace velmora::app
