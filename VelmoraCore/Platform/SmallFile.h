#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::SmallFile {

// The small files the program takes from the user's and the system's folders
// (user-dirs.dirs, NetworkManager's configuration, desktop and autostart
// entries, unit files, fstab, resolv.conf, …) are read whole and only when a
// regular file of at most this size stands at the name.
inline constexpr qint64 defaultLimit = 64 * 1024;

// The whole content of the regular file at `path` (links followed), when it
// holds at most `limit` bytes. Absent when it is missing or unreadable, when
// anything but a regular file stands there (a FIFO, a device such as
// /dev/zero, a folder, a socket) or when it is larger than `limit`, also
// when it grew past it while being read. Opening never blocks: a FIFO
// without a writer is refused at once. Never throws; safe from any thread.
std::optional<QByteArray> read(const QString& path, qint64 limit = defaultLimit);

// As read(), for the entry `name` of the open folder `folder`.
std::optional<QByteArray> readAt(int folder, const QByteArray& name, qint64 limit = defaultLimit);

} // namespace velmora::SmallFile
