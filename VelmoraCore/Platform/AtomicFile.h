#pragma once

#include "Platform/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace velmora::AtomicFile {

// The one writer of the program's stored files (journal, savings, history,
// settings, autostart entries, ...): a new version is written to a fresh
// temporary file beside the old one and renamed over it, so a reader finds
// the old contents or the new ones, never a part. Every write, the sync of
// the file and its close are checked, so a full disk or an I/O error is
// thrown instead of leaving a short or empty file in place; the rename and
// the temporary file go through one descriptor of the folder, and a rename
// replaces a symbolic link at the name instead of following it. While it
// writes, the writer holds an flock on its temporary file (named
// ".<name>.XXXXXX"), so that removeAbandonedTemporaries never takes one still
// being written. One thread at a time per writer; callers that share a file
// keep their own lock.
class Writer {
public:
    // Opens the folder of `path` (which must exist) and a new temporary file
    // in it. `mode`: the new file's permission bits; without one, those of
    // the regular file now at `path`, or 0666 less the umask when there is
    // none. Throws PlatformError (POSIX domain).
    explicit Writer(const QString& path, std::optional<mode_t> mode = std::nullopt);
    // The same for the entry `name` of the open folder `folder` (kept open
    // through a descriptor of the writer's own), so a folder on the way
    // swapped for a link after it was opened is never followed.
    Writer(int folder, const QByteArray& name, std::optional<mode_t> mode = std::nullopt);
    // Removes the temporary file unless commit() placed it.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Appends to the temporary file. Throws PlatformError (ENOSPC on a full
    // disk); the writer is then spent and the old file stays as it was.
    void write(const char* data, qsizetype size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }

    // Syncs and closes the temporary file, renames it over `path` and syncs
    // the folder. Throws PlatformError: before the rename the old file stays
    // as it was and the temporary file is removed; a folder sync that fails
    // after it is thrown too (the new file is then in place, but may not
    // survive a power cut).
    void commit();

private:
    void open();

    UniqueFd m_folder;
    int m_fd = -1;
    // A second descriptor of the temporary file that keeps its flock until
    // it is renamed or removed (the first is closed, checked, before that).
    UniqueFd m_lock;
    QByteArray m_name;
    QByteArray m_temporary;
    std::optional<mode_t> m_mode;
    bool m_placed = false;
};

// Replaces whatever stands at `path` with a regular file holding `bytes`
// and permission bits `mode` (Writer's rule when absent), in one step. A
// symbolic link at `path` is itself replaced, never followed, so the file it
// pointed to is left as it was. The folder must exist. Throws PlatformError
// (POSIX domain) as Writer does; the old file is then left as it was and no
// temporary file remains. Safe from any thread.
void replace(const QString& path, const QByteArray& bytes, std::optional<mode_t> mode = std::nullopt);

// The same for the entry `name` of the open folder `folder`: the temporary
// file is made in that folder and renamed over the entry there, so a folder
// on the way swapped for a link after it was opened is never followed.
void replaceAt(int folder, const QByteArray& name, const QByteArray& bytes, std::optional<mode_t> mode = std::nullopt);

// Refuses to let one of the program's stored files (journal, savings,
// settings, database, history) be written at `path` unless nothing stands
// there yet or it is the user's own regular file: a symbolic link planted
// there (written through, its target would change), a folder, a device or
// another user's file. Throws PlatformError (POSIX domain: ELOOP, EISDIR,
// EINVAL or EACCES, or lstat's own error); never changes anything. Safe from
// any thread.
void checkStoredTarget(const QString& path);
// The same for the entry `name` of the open folder `folder`.
void checkStoredTargetAt(int folder, const QByteArray& name);

// Whether `name` has the form of a writer's temporary file:
// "." + a name + "." + six letters or digits.
bool isTemporaryName(const QByteArray& name);

// Removes from the folder `folder` the temporary files that writers killed
// while writing left behind (regular files of the user with a temporary
// name, see isTemporaryName, whose flock can be taken: no live writer, in
// this process or another, holds it). Only for the program's own folders.
// Answers how many were removed; a folder that cannot be read is skipped.
// Never throws; safe from any thread.
int removeAbandonedTemporaries(const QString& folder);

} // namespace velmora::AtomicFile
