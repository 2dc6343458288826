#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::JsonFileStore {

// The one way the program reads and writes its own JSON files (the savings
// ledger, the undo journal, ...): whole files, replaced atomically. Decoding
// belongs to the caller (json::parseArray / parseObject). Stateless; callers
// that share a file keep their own lock around read-modify-write.

// The contents of the file at `path`, or nullopt when no file is there
// (nothing is created). Throws PlatformError (POSIX domain) when it exists
// but cannot be read.
std::optional<QByteArray> read(const QString& path);

// Replaces the file at `path` with `bytes` in one step (AtomicFile::Writer:
// every write and the sync checked, a temporary file in the same folder
// renamed over it), so a reader finds the old contents or the new ones,
// never a part; a full disk is thrown, never left as a short file. Creates the folder and its missing parents first,
// with DataFolder::folderMode; below the user's data or configuration folder
// the folder is reached without following a link made inside it
// (Directories::openStoreFolder: ELOOP or ENOTDIR). Refuses (AtomicFile::checkStoredTarget) when
// anything but the user's own regular file stands at `path`, a symbolic link
// included. Throws PlatformError; the old file is then left as it was.
void write(const QString& path, const QByteArray& bytes);

} // namespace velmora::JsonFileStore
