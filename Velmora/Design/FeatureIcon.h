#pragma once

#include "Design/Feature.h"

#include <QPixmap>
#include <QWidget>

class QPainter;

namespace velmora::app {

// A tool's rounded icon: the gradient of its colours, a faint white edge and
// its symbol in white. From above 30 points it casts a shadow of its darker
// colour.
class FeatureIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRatio = 0.27;
    static constexpr double symbolRatio = 0.5;
    static constexpr int shadowMinimumSize = 30; // no shadow at or below
    static constexpr double shadowOpacityAbove = 0.35;

    FeatureIcon(Feature feature, int size, QWidget* parent = nullptr);

    Feature feature() const { return m_feature; }
    int iconSize() const { return m_size; }
    void setFeature(Feature feature);

    // Line width of the white edge: size / 40, at least 0.5.
    static double borderWidth(double size);
    // Opacity of the shadow: 0.35 above 30 points, 0 otherwise.
    static double shadowOpacity(double size);

    // Draws the icon (without its shadow) into `rect`.
    static void paint(QPainter& painter, const QRectF& rect, Feature feature);
    static QPixmap pixmap(Feature feature, int size, qreal devicePixelRatio = 1.0);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateShadow();

    Feature m_feature;
    int m_size;
};

} // namespace velmora::app
