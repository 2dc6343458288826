#pragma once

#include "Cleaning/StartupError.h"
#include "Cleaning/StartupItem.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace velmora {

// One scan of the startup items: enabled ones first, then by name.
struct StartupReport {
    QList<StartupItem> items;
    // Set when the login items could not be read; then none is in `items`.
    std::optional<StartupError> loginItemsProblem;

    qsizetype enabledCount() const;
    // What starts by itself: the identifiers (autostart file and unit
    // names, job labels) of the enabled items, unique, sorted ascending.
    QStringList enabledIdentifiers() const;

    bool operator==(const StartupReport&) const = default;
};

} // namespace velmora
