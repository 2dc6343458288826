#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velmora {

// One line of /proc/<pid>/mountinfo, escapes (\040 and the like) decoded.
struct MountEntry {
    int mountId = 0;
    int parentId = 0;
    QString root;            // the mounted part of the file system
    QString mountPoint;      // where it is mounted, relative to the process's root
    QStringList mountOptions; // per-mount options ("rw", "nosuid", ...)
    QString fsType;
    QString source;
    QStringList superOptions; // per-file-system options

    // Neither the mount nor its file system is read-only.
    bool isWritable() const;
    // A kernel or memory file system (proc, sysfs, tmpfs, cgroup, ...), not a disk.
    bool isPseudo() const;

    bool operator==(const MountEntry&) const = default;
};

namespace MountInfo {

inline constexpr auto selfPath = "/proc/self/mountinfo";

inline constexpr auto fstabPath = "/etc/fstab";
inline constexpr auto utabPath = "/run/mount/utab";

// Parses the text of a mountinfo file; malformed lines are skipped.
QList<MountEntry> parse(const QByteArray& text);

// The mounts of this process; empty when /proc cannot be read.
QList<MountEntry> readSelf();

// Adds to the mountOptions of each entry the user-space options ("x-…",
// such as x-gvfs-hide) that the kernel's table never holds: those the
// fstab(5) text `fstab` gives for its mount point, and those libmount's
// table `utab` ("TARGET=… OPTS=…" lines) keeps for mounts made with them.
void addUserOptions(QList<MountEntry>& mounts, const QByteArray& fstab, const QByteArray& utab);

// readSelf() with the user-space options of fstabPath and utabPath added
// (a missing file adds nothing).
QList<MountEntry> readSelfWithUserOptions();

// The mount point of the mount that holds the canonical `path`: the deepest
// mount point that contains it (the last one listed when mounts are stacked).
// Absent when no entry contains it.
std::optional<QString> mountPointOf(const QList<MountEntry>& mounts, const QString& path);

// The kernel's id of the mount that holds the entry at `path` (statx's
// mount id, a final link not followed), or, when nothing stands there, of
// its deepest existing parent. Absent when not even "/" can be read.
std::optional<std::uint64_t> mountIdOf(const QString& path);
// The kernel's id of the mount that holds the open file or folder `fd`.
std::optional<std::uint64_t> mountIdOf(int fd);

} // namespace MountInfo

} // namespace velmora
