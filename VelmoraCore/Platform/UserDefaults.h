#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace velmora::UserDefaults {

// QSettings format that stores the values as one JSON object, so booleans,
// numbers and empty lists keep their types (the INI format turns them into
// strings). Registered once; safe from any thread.
QSettings::Format jsonFormat();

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
