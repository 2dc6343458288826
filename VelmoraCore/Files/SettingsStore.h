#pragma once

#include "Files/AppSettings.h"

#include <QString>

#include <memory>
#include <mutex>

class QSettings;

namespace velmora {

class DiagnosticsLog;

// Keeps the settings record as JSON text under one key of the user
// defaults. Keeps no copy: every load reads the defaults again. Safe from
// any thread: one lock serialises reading and writing the key.
class SettingsStore {
public:
    static constexpr auto kDefaultKey = "AppSettings.v1";
    static constexpr auto kLogCategory = "settings";

    // Opens its own defaults file at `defaultsPath` (the application's file
    // when empty), keeping a damaged one aside (UserDefaults::open).
    explicit SettingsStore(const QString& defaultsPath, DiagnosticsLog& log,
                           const QString& key = QString::fromLatin1(kDefaultKey));
    // Uses `defaults`, which must outlive the store. Other users of that
    // object are not serialised with this store.
    SettingsStore(QSettings& defaults, DiagnosticsLog& log, const QString& key = QString::fromLatin1(kDefaultKey));
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const QString& key() const { return m_key; }
    // The user defaults the record lives in, for the screens' own keys
    // (main thread).
    QSettings& userDefaults() const { return m_defaults; }

    // The stored record (sanitized), or the defaults when nothing is stored
    // or it cannot be read; the latter adds one error to the log and keeps
    // the file as it is under a second, dated name (once per store), as does
    // (once) a damaged or unreadable defaults file that was kept aside.
    // Never throws.
    AppSettings load() const;
    // Stores settings.sanitized() and writes the file through. Throws
    // EncodingError when the record cannot be written as JSON; PlatformError
    // when anything but the user's own regular file stands at the file's
    // name (nothing is written then, the file stays as it was) or the file
    // could not be written (a full disk, no permission); the change then
    // stays for this run only.
    void save(const AppSettings& settings);

private:
    // " The file is kept as ..." after keeping it aside, or empty. Lock held.
    QString keptAside() const;

    std::unique_ptr<QSettings> m_ownedDefaults;
    QSettings& m_defaults;
    DiagnosticsLog& m_log;
    const QString m_key;
    mutable std::mutex m_mutex; // guards every access to m_defaults and m_recordKeptAside
    mutable bool m_recordKeptAside = false;
};

} // namespace velmora
