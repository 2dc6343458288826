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

// Opens a defaults store on `path` (the application's file when empty).
std::unique_ptr<QSettings> open(const QString& path = {});

} // namespace velmora::UserDefaults
