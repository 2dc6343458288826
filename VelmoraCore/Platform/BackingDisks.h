#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// Which whole disks hold a file system, from sysfs under a root folder ("/"
// for this machine; tests use fixture trees). Partitions lead to their disk,
// device-mapper and md devices to the disks of their members (recursively),
// and a file system without a block device of its own (major number 0:
// btrfs, overlay) to the source device of its mount. Never throws; reads
// only; safe from any thread.
namespace BackingDisks {

// Deepest chain of stacked devices followed; a loop in sysfs ends there.
inline constexpr int maximumDepth = 8;

// The disks under the file system holding `path`, unique, in name order;
// empty when it cannot be told.
QStringList ofPath(const QString& path, const QString& root = QStringLiteral("/"));

// The disks under the block device `major`:`minor` (through
// /sys/dev/block), or, for major 0, under the mount holding `path`.
QStringList ofDevice(unsigned major, unsigned minor, const QString& path, const QString& root = QStringLiteral("/"));

// The disks under the block device named `name` in /sys/class/block.
QStringList ofBlock(const QString& name, const QString& root = QStringLiteral("/"));

} // namespace BackingDisks

} // namespace velmora
