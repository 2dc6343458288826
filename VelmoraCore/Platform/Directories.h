#pragma once

#include "Platform/UniqueFd.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace velmora::Directories {

// The user's data folder: $XDG_DATA_HOME as Qt reads it, ~/.local/share when
// Qt names none. Creates nothing.
QString dataHome();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else `home`/.config.
QString configHome(const QString& home);

// The user's home Trash of the freedesktop Trash specification:
// dataHome() + "/Trash". The one place every part of the program takes it
// from (trashing, measuring, protecting). Creates nothing.
QString homeTrash();

// The system's data folders, most important first: the absolute entries of
// $XDG_DATA_DIRS, or /usr/local/share and /usr/share when it names none.
QStringList systemDataFolders();

// The XDG base folder, dataHome() or configHome() of the user's home, that
// `path` lies strictly below, or empty when it lies below neither.
QString baseFolderOf(const QString& path);

// Opens the folder `folder` of one of the program's stored files. Below its
// XDG base folder (baseFolderOf) it is reached from that folder one
// component at a time, never following a symbolic link made inside it, so a
// folder swapped for a link is refused (ELOOP or ENOTDIR), never written
// through; the base folder itself is opened as given (a link there, such as
// a data folder kept on another disk, is followed). Elsewhere the folder is
// opened as given. With `create`, missing folders are made with `mode`.
// Throws PlatformError (POSIX domain).
UniqueFd openStoreFolder(const QString& folder, bool create, mode_t mode);

// Creates the folder `path` and its missing parents, each folder it creates
// with `mode` (before the umask). An existing folder, or a link to one, is
// used unchanged. Throws PlatformError (POSIX domain) when a folder cannot be
// made or a part of the path is not a folder.
void makePath(const QString& path, mode_t mode);

// Moves a damaged file out of the way, beside itself, under a dated name
// ("settings.json" becomes "settings.damaged-20250301T093000Z.json", a
// number added when that name is taken), so that what it held stays for the
// user while a fresh file takes its place. Answers the new path, or nothing
// when the file is missing or cannot be moved. With `keepInPlace` the file
// keeps its name as well (a second name, a hard link, for files that are
// only ever replaced whole, so the kept name holds what the file held).
std::optional<QString> keepAside(const QString& path, bool keepInPlace = false);

} // namespace velmora::Directories
