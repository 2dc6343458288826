#pragma once

#include "AppModel/SettingsAccess.h"

namespace velmora::test {

// The settings record as the application model would hold it: the current
// value, and a count of the records handed to it.
struct SettingsRecorder {
    AppSettings settings;
    int updates = 0;

    app::SettingsAccess access()
    {
        return {[this] { return settings; },
                [this](const AppSettings& changed) {
                    settings = changed.sanitized();
                    ++updates;
                }};
    }
};

} // namespace velmora::test
