#pragma once

#include "Design/Feature.h"

class QVBoxLayout;
class QWidget;

namespace velmora::app {

// Lays out `screen` as a tool's screen: its page header (with `trailing` at
// the right end, if any) and a divider at the top of a column without
// margins or spacing. Returns the column, for the screen's own content.
QVBoxLayout* screenLayout(QWidget* screen, Feature feature, QWidget* trailing = nullptr);

} // namespace velmora::app
