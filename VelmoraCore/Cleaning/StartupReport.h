#pragma once

#include "Cleaning/StartupError.h"
#include "Cleaning/StartupItem.h"

#include <QList>

#include <optional>

namespace velmora {

// One scan of the startup items: enabled ones first, then by name.
struct StartupReport {
    QList<StartupItem> items;
    // Set when the login items could not be read; then none is in `items`.
    std::optional<StartupError> loginItemsProblem;

    qsizetype enabledCount() const;

    bool operator==(const StartupReport&) const = default;
};

} // namespace velmora
