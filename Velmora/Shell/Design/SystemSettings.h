#pragma once

#include <QString>

namespace velmora::app {

// Opens a page of the system's settings from its link text. A text that is
// no valid URL is ignored; a failure to open the page is not reported.
// Returns whether a URL was handed to the desktop.
bool openSystemSettings(const QString& link);

} // namespace velmora::app
