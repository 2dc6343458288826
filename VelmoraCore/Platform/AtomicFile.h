#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace velmora::AtomicFile {

// Replaces whatever stands at `path` with a regular file holding `bytes`
// and permission bits `mode`, in one step: the bytes go to a fresh
// temporary file in the same folder, which is then renamed over `path`. A
// symbolic link at `path` is itself replaced, never followed, so the file it
// pointed to is left as it was. The folder must exist. Throws PlatformError
// (POSIX domain); the old file is then left as it was and no temporary file
// remains. Safe from any thread.
void replace(const QString& path, const QByteArray& bytes, mode_t mode);

// The same for the entry `name` of the open folder `folder`: the temporary
// file is made in that folder and renamed over the entry there, so a folder
// on the way swapped for a link after it was opened is never followed.
void replaceAt(int folder, const QByteArray& name, const QByteArray& bytes, mode_t mode);

// Refuses to let one of the program's stored files (journal, savings,
// settings, database, history) be written at `path` unless nothing stands
// there yet or it is the user's own regular file: a symbolic link planted
// there (written through, its target would change), a folder, a device or
// another user's file. Throws PlatformError (POSIX domain: ELOOP, EISDIR,
// EINVAL or EACCES, or lstat's own error); never changes anything. Safe from
// any thread.
void checkStoredTarget(const QString& path);

} // namespace velmora::AtomicFile
