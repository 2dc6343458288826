#pragma once

#include <QGraphicsDropShadowEffect>
#include <QPixmap>

namespace velmora::app {

// A drop shadow for a widget whose shape is a rounded rectangle filling it
// (a button, an icon tile): the shadow is made once from that shape for the
// widget's size and colour and kept, and the widget is drawn straight onto
// the painter. Qt's own drop shadow paints the widget into a picture and
// blurs it, on other threads, on every repaint of the widget or of anything
// it overlaps. Its colour, blur radius (how far the shadow reaches) and
// offset are set as on Qt's. Main thread.
class ShapeShadowEffect : public QGraphicsDropShadowEffect {
    Q_OBJECT
public:
    explicit ShapeShadowEffect(double cornerRadius, QObject* parent = nullptr);

    // The corner radius of the shape, in points.
    void setCornerRadius(double radius);

protected:
    void draw(QPainter* painter) override;

private:
    double m_cornerRadius;
    // The kept shadow and what it was made for.
    QPixmap m_shadow;
    QSize m_size;
    qreal m_ratio = 0;
    QColor m_color;
    double m_reach = 0;
    double m_madeRadius = 0;
};

} // namespace velmora::app
