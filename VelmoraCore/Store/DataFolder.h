#pragma once

#include <QString>

namespace velmora::DataFolder {

inline constexpr auto folderName = "Velmora";
inline constexpr auto databaseFileName = "assistant.sqlite";
// Only the user may look into the program's files.
inline constexpr unsigned folderMode = 0700;

// The database file in the application data folder
// (~/.local/share/Velmora/assistant.sqlite). Creates nothing.
QString defaultDatabasePath();

// The folder that holds the database and every other file of the program.
QString path();

// The folder of a file path (the file path without its last component).
QString folderOf(const QString& filePath);

// Removes the temporary files that writers killed while writing left in the
// program's data folder (path()) and in the folder of its settings file
// (AtomicFile::removeAbandonedTemporaries): never one a live writer, of this
// process or another, is writing. Called once at start. Answers how many
// were removed. Never throws.
int removeAbandonedTemporaries();

// Creates `folder` and its missing parents; a folder this creates gets mode
// 0700. An existing folder is used unchanged. Returns false on failure.
bool ensure(const QString& folder);

} // namespace velmora::DataFolder
