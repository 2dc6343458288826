#pragma once

#include <QString>

#include <sys/types.h>

namespace velmora::Directories {

// The user's data folder: $XDG_DATA_HOME as Qt reads it, ~/.local/share when
// Qt names none. Creates nothing.
QString dataHome();

// Creates the folder `path` and its missing parents, each folder it creates
// with `mode` (before the umask). An existing folder, or a link to one, is
// used unchanged. Throws PlatformError (POSIX domain) when a folder cannot be
// made or a part of the path is not a folder.
void makePath(const QString& path, mode_t mode);

} // namespace velmora::Directories
