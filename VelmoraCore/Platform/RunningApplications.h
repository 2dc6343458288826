#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace velmora {

// One process of the current user as /proc shows it.
struct RunningProcess {
    pid_t pid = 0;
    // Target of /proc/<pid>/exe (" (deleted)" dropped); empty when the link
    // cannot be read.
    QString executable;
    // The executable's file name, or /proc/<pid>/comm where the link is refused.
    QString name;

    bool operator==(const RunningProcess&) const = default;
};

// The running programs of the user this program runs as, read from /proc
// afresh on every call (processes of other users are never reported).
// Stateless; safe from any thread.
namespace RunningApplications {

// Every process of our own uid except this one, in /proc's order. `procRoot`
// exists for tests; callers use the default.
QList<RunningProcess> ofCurrentUser(const QString& procRoot = QStringLiteral("/proc"));

// Whether some process of ours has one of `names` as its executable name.
// False for an empty list.
bool anyNamed(const QStringList& names);

// The first process of ours running the file `path` (compared by device and
// inode, so links and other spellings match), or whose environment holds
// `environmentName`=`path` when a name is given (an AppImage's program runs
// from its mount and names its image in APPIMAGE).
std::optional<pid_t> findRunning(const QString& path, const QString& environmentName = {});

} // namespace RunningApplications

} // namespace velmora
