#pragma once

#include "System/HealthAlert.h"
#include "System/HealthFinding.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class SystemProbe;

namespace HealthAlertEngine {

inline constexpr qint64 repeatAfter = 259'200;
inline constexpr qint64 criticalRepeatAfter = 86'400;
inline constexpr int batteryServicePercent = 80;
inline constexpr qint64 fullBytes = 5'000'000'000;
inline constexpr qint64 lowBytes = 15'000'000'000;
inline constexpr double fullShare = 0.05;
inline constexpr double lowShare = 0.1;

// The alert rules on given readings, highest severity first (equal ones in
// the order space, disk health, battery). Pure; texts through L.
QList<HealthAlert> evaluate(std::optional<qint64> freeBytes, std::optional<qint64> totalBytes,
                            const QList<HealthFinding>& diskFindings, std::optional<int> batteryPercent,
                            std::optional<int> batteryCycles);

// Takes the readings now through `probe` (home volume space, the internal
// disk's findings, the battery) and evaluates them. Blocks; never throws.
QList<HealthAlert> probe(const SystemProbe& probe, const QString& home, const QDateTime& now);

// The alerts that may be sent at `now`, in their order: never sent, or sent
// at least a day (critical) or three days (others) before.
QList<HealthAlert> due(const QList<HealthAlert>& alerts, const QHash<QString, QDateTime>& lastSent,
                       const QDateTime& now);

} // namespace HealthAlertEngine

} // namespace velmora
