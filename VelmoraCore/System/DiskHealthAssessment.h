#pragma once

#include "System/DiskHealthSample.h"
#include "System/DiskInfo.h"
#include "System/HealthFinding.h"

#include <QDateTime>
#include <QList>

#include <optional>
#include <utility>

namespace velmora::DiskHealthAssessment {

// Wear-rate window: a rise of more than 2 points within 45 days is fast.
inline constexpr qint64 fastWearWindowSeconds = 3'888'000;
// A previous sample gives a wear rate only when older than 14 days.
inline constexpr qint64 wearRateMinimumAgeSeconds = 1'209'600;
inline constexpr double powerOnHoursPerDay = 8.0;
inline constexpr double secondsPerDay = 86'400.0;

// The findings about one disk, highest severity first; equal severities in
// rule order. `freeBytes` is the free space of the disk's volume, `previous`
// an earlier sample of the same disk. Pure; texts through L.
QList<HealthFinding> evaluate(const DiskInfo& disk, std::optional<qint64> freeBytes,
                              const std::optional<DiskHealthSample>& previous, const QDateTime& now);

// The highest severity of the list; good when it is empty.
HealthSeverity overall(const QList<HealthFinding>& findings);

// Whether the disk says anything about its health: an NVMe log, or a SMART
// status of verified or failing. Without either, findings such as the free
// space say nothing about the drive itself.
bool hasHealthData(const DiskInfo& disk);

// Wear in percentage points per day: from an earlier (date, percent) more
// than 14 days old with a lower percentage, else from the power-on hours
// (one day per 8 hours, from 49 hours and 1 % on); absent otherwise.
std::optional<double> wearPerDay(const std::optional<std::pair<QDateTime, qint64>>& previous, const QDateTime& now,
                                 qint64 percentUsed, quint64 powerOnHours);

} // namespace velmora::DiskHealthAssessment
