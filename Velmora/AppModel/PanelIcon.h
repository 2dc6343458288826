#pragma once

namespace velmora::app {

// Where a run shows its icon besides its windows: in the desktop's panel of
// status icons (the system tray), nowhere because the user turned the panel
// widget off, or nowhere because the desktop shows no panel icons. Without
// the icon, closing the program's windows quits it.
enum class PanelIcon { shown, turnedOff, unavailable };

} // namespace velmora::app
