#pragma once

#include "Design/SidebarItem.h"

#include <optional>

class QWidget;

namespace velmora::app {

class ToolModels;

// The screen of the main window's detail pane for `selection` (none shows
// home). Built afresh on every selection: a screen's own state starts anew,
// the models it reads keep theirs.
QWidget* makeScreen(ToolModels& tools, std::optional<SidebarItem> selection, QWidget* parent);

} // namespace velmora::app
