#pragma once

#include "System/HealthSeverity.h"

#include <QString>

#include <optional>

namespace velmora {

// One judgement about a disk: how serious, what, why and what to do. Texts
// are localised when made. A plain value; `id()` is the title.
struct HealthFinding {
    HealthSeverity severity = HealthSeverity::good;
    QString title;
    QString detail;
    std::optional<QString> advice;

    const QString& id() const { return title; }

    bool operator==(const HealthFinding&) const = default;
};

} // namespace velmora
