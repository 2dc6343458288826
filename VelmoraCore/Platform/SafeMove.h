#pragma once

#include <QString>

namespace velmora::SafeMove {

// Moves the file, folder or symbolic link at `source` to `destination` (whose
// folder must exist) without ever replacing anything there, also not
// something that appears while the move runs:
// - within one file system, rename(2) with RENAME_NOREPLACE; where the file
//   system refuses the flag, linkThenUnlink;
// - across file systems, copyThenRemove.
// Throws PlatformError (POSIX domain): EEXIST when something stands at
// `destination`, otherwise the system's error. On failure the source is
// where it was and nothing of the move is left at `destination`.
void move(const QString& source, const QString& destination);

// The fallback within one file system. A file or link gets a hard link at
// `destination` (link(2) fails rather than replace), then its old name is
// removed. A folder, which cannot be linked, first claims `destination` with
// an empty folder of its own (mkdir(2) fails rather than replace) and is then
// renamed over that claim, which rename(2) allows only while it stays empty.
void linkThenUnlink(const QString& source, const QString& destination);

// The move across file systems: the item is copied (a folder with everything
// in it; contents, permissions, times and, where allowed, owners) to a
// temporary name beside `destination`, renamed to `destination` without
// replacing, and only then removed from the source, entry by entry. Nothing
// is removed recursively: an entry that appears in a source folder during the
// move stays there with its folder. Files other than regular files, folders
// and links cannot be copied (EOPNOTSUPP).
void copyThenRemove(const QString& source, const QString& destination);

} // namespace velmora::SafeMove
