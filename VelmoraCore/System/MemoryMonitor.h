#pragma once

#include "System/MemorySample.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// Memory figures from /proc/meminfo, zram's mm_stat, zswap's switch and the
// memory pressure stall information under `root`. Stateless; safe from any
// thread.
namespace MemoryMonitor {

// Pressure levels, as the memory page shows them.
inline constexpr int normalPressure = 1;
inline constexpr int warningPressure = 2;
inline constexpr int criticalPressure = 4;
// Share of the last 10 s (percent) in which some task waited for memory
// (warning) or every task did (critical).
inline constexpr double warningSomeAvg10 = 10.0;
inline constexpr double criticalFullAvg10 = 10.0;

// Absent when /proc/meminfo cannot be read or has no MemTotal.
std::optional<MemorySample> sample(const QString& root = QStringLiteral("/"));

// Each part alone, pure: the sample of a meminfo text with the compressed
// bytes of zram added; the level of a /proc/pressure/memory text (1 when
// empty: no PSI in the kernel); memory used by one zram device's mm_stat.
std::optional<MemorySample> fromMeminfo(const QByteArray& meminfo, std::uint64_t zramBytes);
int pressureLevel(const QByteArray& psi);
std::uint64_t zramUsed(const QByteArray& mmStat);

} // namespace MemoryMonitor

} // namespace velmora
