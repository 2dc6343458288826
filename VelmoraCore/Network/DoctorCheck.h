#pragma once

#include "Store/EnumText.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// One finished step of the network doctor: a stable id ("link", "wifi",
// "router", "internet", "dns", "web", "quality"), its localised title, its
// status, one sentence of what was found and, where there is something to
// do, one sentence of advice. A plain value, copied freely between threads.
struct DoctorCheck {
    // Ordered by raw value: pass < warning < fail < skipped. The worst of a
    // list is therefore taken over its non-skipped checks only.
    enum class Status { pass = 0, warning = 1, fail = 2, skipped = 3 };

    QString id;
    QString title;
    Status status = Status::pass;
    QString detail;
    std::optional<QString> fix; // absent is not the same as empty

    bool operator==(const DoctorCheck&) const = default;
};

int toRaw(DoctorCheck::Status status);

template <>
QList<DoctorCheck::Status> allCases<DoctorCheck::Status>();

// The outcome of one doctor run: every check in the order announced, one
// summary sentence, and the most serious status (never skipped).
struct DoctorReport {
    QList<DoctorCheck> checks;
    QString verdict;
    DoctorCheck::Status worst = DoctorCheck::Status::pass;
};

} // namespace velmora
