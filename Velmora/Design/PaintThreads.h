#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>

#include <functional>

class QBrush;
class QPainter;
class QPainterPath;
class QPointF;
class QRectF;

namespace velmora::app::PaintThreads {

// Qt's raster painting hands any fill of 96 spans or more (a span a line of
// a picture, a few a line of an antialiased shape) to the threads of Qt's
// global pool, in pieces, and waits for them all. For a window that
// repaints a few panels every second (the statistics, the live badges)
// waking every core's thread for each panel cost more than the drawing
// itself: about a quarter of the statistics screen's processor time. With a
// single thread in that pool a fill's pieces go to the one thread, which
// stays awake through them. Called once at start, before any window paints;
// the program's own tasks run elsewhere (backgroundPool). Main thread.
void keepFillsOnOneThread();

// The tallest piece of a picture drawn in one go by drawInBands: below 96
// lines Qt draws it on the calling thread. For a small animation drawn many
// times a second, or a panel repainted on every reading, the hand-off to
// the pool's thread cost more than the drawing.
inline constexpr int bandLines = 64;

// Draws `pixmap` unscaled with its top left corner at `topLeft` in bands of
// at most `bandLines` device lines, each drawn on the calling thread. For a
// pixmap of the painter's own device pixel ratio, at a whole device pixel,
// the picture is the same as one drawPixmap. With `part` (in points, within
// the pixmap) only that part is drawn, at its place.
void drawInBands(QPainter& painter, const QPointF& topLeft, const QPixmap& pixmap, const QRect& part = {});

// Runs `draw` once per band of `area` at most `lines` device lines tall,
// with the painter clipped to the band. Qt counts an antialiased shape in
// spans, a few on each line, so a shape of a few dozen lines is already
// handed to the pool: drawn in bands of 16 lines it stays on this thread.
void inBands(QPainter& painter, const QRectF& area, int lines, const std::function<void()>& draw);

// `path` filled with `brush` (antialiased, in bands) on a transparent
// picture of `area` (in points) at the device pixel ratio `ratio`: for a
// shape that looks the same on every repaint, drawn with drawInBands at
// `area`'s top left corner in a fraction of the time the fill takes.
QPixmap filled(const QPainterPath& path, const QBrush& brush, const QRect& area, qreal ratio);

// A fill kept as a picture (see `filled`) for a shape repainted the same on
// every reading (a gauge's track): made again only when its colour, its
// place or the painter's density changes.
class KeptFill {
public:
    // Draws the fill of `area` (whole points) in `color`; `shape` gives the
    // outline, asked for only when the picture is made again.
    void draw(QPainter& painter, const QRect& area, const QColor& color, const std::function<QPainterPath()>& shape);

private:
    QPixmap m_picture;
    QColor m_color;
    QRect m_area;
};

} // namespace velmora::app::PaintThreads
