#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace velmora::UserDefaults {

// QSettings format that stores the values as one JSON object, so booleans,
// numbers and empty lists keep their types (the INI format turns them into
// strings). Registered once; safe from any thread. Before Qt renames its
// written file into place, the format checks what Qt would skip: the folder
// is reached without following a link slipped in below the configuration
// folder (Directories::openStoreFolder), a link or anything but the user's
// own regular file at the name is refused (AtomicFile::checkStoredTargetAt),
// a file damaged since Qt read it keeps a second, dated name
// (Directories::keepAside), and the bytes are flushed and synced, every step
// checked. Once written, Qt forgets what was set: each sync writes what
// changed since, and a value another process or a hand edit put in the file
// stays unless this run sets that key again.
QSettings::Format jsonFormat();

// Writes `defaults` to its file now. Throws PlatformError when the file could
// not be written (a full or read-only disk, no permission, a link at its
// name or its folder's); the file then keeps what it held, and the values
// stay set in `defaults` for this run (the next sync tries them again). A
// damaged file that a write kept aside is named in keptAsideProperty. The
// calling thread must be the one that uses `defaults`.
void sync(QSettings& defaults);

// The application's own defaults file: ~/.config/Velmora/Quenfold.json.
QString defaultPath();

// The QSettings property that holds where a damaged defaults file was kept
// aside when `open` found it (absent otherwise), for its owner to log.
inline constexpr auto keptAsideProperty = "velmoraKeptAside";
// The same for a defaults file that could not be read at all (a folder in
// its place, no permission): the system's reason, and where it was kept
// aside when it could be moved (keptAsideProperty).
inline constexpr auto unreadableProperty = "velmoraUnreadable";

// Opens a defaults store on `path` (the application's file when empty). A
// file that is not a JSON object (cut short, say) is first kept aside under
// a dated name (Directories::keepAside), so that the next write does not
// replace every key it held; the store then starts empty. A file that
// exists but cannot be read is kept aside the same way.
std::unique_ptr<QSettings> open(const QString& path = {});

} // namespace velmora::UserDefaults
