#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

// Which kind of core a logical processor is on a hybrid processor.
enum class CoreKind { performance, efficiency };

// Numbers of performance and efficiency logical processors, and the kind of
// each processor by its number (the kernel's order; Intel numbers its
// performance cores first, but nothing here relies on that).
struct CoreLayout {
    int performance = 0;
    int efficiency = 0;
    QList<CoreKind> kinds;
    bool operator==(const CoreLayout&) const = default;
};

// Fixed facts about the machine, read afresh on every call from /proc and
// /sys under `root`. Stateless, safe from any thread, never throws.
namespace SystemInfo {

inline constexpr auto unknownChip = "Unknown";

// "model name" of /proc/cpuinfo; "Unknown" without one.
QString chip(const QString& root = QStringLiteral("/"));
// The DMI product name; empty without one.
QString model(const QString& root = QStringLiteral("/"));
// From the hybrid PMU folders cpu_core and cpu_atom; absent unless both list
// processors.
std::optional<CoreLayout> coreLayout(const QString& root = QStringLiteral("/"));
// MemTotal of /proc/meminfo in bytes; 0 when unreadable.
std::uint64_t memoryBytes(const QString& root = QStringLiteral("/"));
// Seconds since boot; 0 when unreadable.
double uptime(const QString& root = QStringLiteral("/"));

// The processor numbers of a kernel CPU list ("0-3,8,10-11"); empty when
// malformed.
QList<int> parseCpuList(const QString& text);
// One "Key: value kB" field of a /proc/meminfo text, in bytes.
std::optional<std::uint64_t> meminfoField(QByteArrayView text, QByteArrayView key);

} // namespace SystemInfo

} // namespace velmora
