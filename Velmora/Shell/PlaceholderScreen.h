#pragma once

#include "Shell/Feature.h"

#include <QWidget>

namespace velmora::app {

// The screen of a tool this version does not have yet: its header and an
// empty state saying so.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(Feature feature, QWidget* parent = nullptr);

    Feature feature() const { return m_feature; }

private:
    Feature m_feature;
};

} // namespace velmora::app
