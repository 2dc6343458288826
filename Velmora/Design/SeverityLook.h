#pragma once

#include "System/HealthSeverity.h"

#include <QColor>
#include <QString>

namespace velmora::app {

// How a severity is shown wherever findings, insights or the network
// doctor's verdict are listed: one symbol and one colour per severity.
struct SeverityLook {
    QString symbol;
    QColor color;

    static SeverityLook of(HealthSeverity severity);
    bool operator==(const SeverityLook&) const = default;
};

} // namespace velmora::app
