#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::KernelFile {

// Kernel files (/proc, /sys) report no size, so they are read to their end,
// never past `limit` bytes.
inline constexpr qint64 defaultLimit = 64 * 1024;

// `path` (absolute, "/proc/stat") under `root` (a folder, "/" for this
// machine): readers take a root so that tests run on copied trees.
QString under(const QString& root, const QString& path);

// The bytes of the file, at most `limit`; absent when it cannot be opened or
// read. Never throws; safe from any thread.
std::optional<QByteArray> read(const QString& path, qint64 limit = defaultLimit);

// The file's first line, trimmed; absent when unreadable.
std::optional<QString> readText(const QString& path, qint64 limit = 4096);

// The file's text as a decimal integer (sysfs attributes such as
// "1800000\n"); absent when unreadable or not a number.
std::optional<qint64> readInteger(const QString& path);

// Where the symbolic link at `path` points, resolved to an absolute,
// canonical path; empty when it is no link or cannot be resolved.
QString resolvedLink(const QString& path);

// Names in the folder `path` (no "." and ".."), in name order; empty when it
// cannot be listed.
QStringList entries(const QString& path);

} // namespace velmora::KernelFile
