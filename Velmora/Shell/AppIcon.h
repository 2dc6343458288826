#pragma once

#include <QIcon>
#include <QPixmap>

namespace velmora::app {

// The application's icon: gold sparkles on the brand's navy gradient.
QPixmap appIconPixmap(int size, qreal devicePixelRatio = 1.0);
QIcon appIcon();

} // namespace velmora::app
