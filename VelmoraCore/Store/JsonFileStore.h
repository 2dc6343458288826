#pragma once

#include <QJsonDocument>
#include <QString>

#include <optional>

namespace velmora::JsonFileStore {

// The one way the program reads and writes its own JSON files (the savings
// ledger, the undo journal, ...). Stateless; callers that share a file keep
// their own lock around read-modify-write.

// The JSON document in the file at `path`, or nullopt when no file is there
// (nothing is created). Throws JsonFileError: unreadable when the file cannot
// be read, damaged when it does not hold one JSON document (an empty file
// included).
std::optional<QJsonDocument> read(const QString& path);

// Replaces the file at `path` with `document` in one step (a temporary file
// renamed over it), so a reader sees the old file or the new one, never a
// part. Creates the folder first, with mode 0700 for folders it creates.
// Throws JsonFileError::unwritable; the old file is then left as it was.
void write(const QString& path, const QJsonDocument& document,
           QJsonDocument::JsonFormat format = QJsonDocument::Compact);

} // namespace velmora::JsonFileStore
