#pragma once

#include "Files/AppSettings.h"

#include <functional>

namespace velmora::app {

// How a screen model reaches the application's settings: `current` reads the
// record the application model publishes, `update` hands a changed record to
// its one writer (which sanitises, publishes and saves it). Both are called
// on the main thread only.
struct SettingsAccess {
    std::function<AppSettings()> current;
    std::function<void(const AppSettings&)> update;
};

// The chosen folders in their canonical form ("~" expanded, links resolved),
// in the given order; empty entries dropped.
QStringList normalizedFolders(const QStringList& chosen);

} // namespace velmora::app
