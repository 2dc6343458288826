#pragma once

#include "Platform/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace velmora::SafeMove {

// Hidden names this module gives its own temporaries, followed by eight hex
// digits that stand for the name they belong to (nameTag), so that what an
// interrupted move left can be found and cleaned by name: a copy being made
// beside its destination, and a source set aside while it is removed.
inline constexpr auto copyPrefix = ".velmora-move-";
inline constexpr auto asidePrefix = ".velmora-aside-";

enum class Outcome {
    moved,
    // Across file systems only: the source changed while it was copied (saved
    // anew under its name, written to, or a folder entry replaced). Both are
    // kept: the copy at the destination and the changed source where it was.
    sourceChanged,
};

// Eight lower-case hex digits standing for `name` in the temporaries' names.
QByteArray nameTag(const QByteArray& name);
// The temporary name with `prefix` for `name`, `attempt` making it unique;
// never longer than a file name may be (255 bytes): the visible part of
// `name` is shortened, the tag and the attempt are kept.
QByteArray temporaryName(const char* prefix, const QByteArray& name, int attempt);

// Opens the folder `folder` (absolute, canonical) below `root` (an absolute
// folder path, itself opened as given), one component at a time, never
// following a symbolic link and never leaving the root's mount: a component
// swapped for a link after a check is refused (ELOOP/ENOTDIR/EXDEV) instead
// of followed. With `create`, missing folders are made with mode `mode` and
// their paths appended to `created`, outermost first. With `acrossMounts` a
// folder on another mount is entered (links are still refused). Throws
// PlatformError.
UniqueFd openBeneath(const QString& root, const QString& folder, bool create = false, mode_t mode = 0777,
                     QStringList* created = nullptr, bool acrossMounts = false);

// Moves the entry `fromName` of the open folder `from` to `toName` in the
// open folder `to` without ever replacing anything there, also not something
// that appears while the move runs:
// - within one file system, renameat2 with RENAME_NOREPLACE; where the file
//   system refuses the flag, a hard link (or, for a folder, an empty claim
//   renamed over) and the old name removed;
// - across file systems, the item is copied (a folder with everything in it;
//   contents, permissions, times and, where allowed, owners) to a temporary
//   name beside the destination, renamed to the destination without
//   replacing, and only then removed from the source, entry by entry, each
//   only while it is still the file that was copied (device, inode, size,
//   change time); nothing is removed recursively.
// Throws PlatformError (POSIX domain): EEXIST when something stands at the
// destination, otherwise the system's error. On failure the source is where
// it was and nothing of the move is left at the destination. Files other
// than regular files, folders and links cannot be copied (EOPNOTSUPP).
// `afterCopy`, for tests, runs across file systems once the copy stands at
// the destination, right before the source is checked and removed.
Outcome moveAt(int from, const QByteArray& fromName, int to, const QByteArray& toName,
               const std::function<void()>& afterCopy = {});

// The same for two paths, whose folders are opened as given (following links).
Outcome move(const QString& source, const QString& destination);
// The ways `move` takes, each on its own (for tests and for file systems
// where the first fails).
Outcome linkThenUnlink(const QString& source, const QString& destination);
Outcome copyThenRemove(const QString& source, const QString& destination, const std::function<void()>& afterCopy = {});

// Removes the temporary entry `name` of the open folder `folder`, with
// everything in it when it is a folder. Only for this module's own
// temporaries. Errors are ignored: what cannot be removed stays.
void removeTemporary(int folder, const QByteArray& name);

} // namespace velmora::SafeMove
