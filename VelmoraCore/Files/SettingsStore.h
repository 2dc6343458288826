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
    // or it cannot be read; the latter adds one error to the log, as does
    // (once) a damaged defaults file that was kept aside. Never throws.
    AppSettings load() const;
    // Stores settings.sanitized(). Throws EncodingError when the record
    // cannot be written as JSON; then nothing is stored.
    void save(const AppSettings& settings);

private:
    std::unique_ptr<QSettings> m_ownedDefaults;
    QSettings& m_defaults;
    DiagnosticsLog& m_log;
    const QString m_key;
    mutable std::mutex m_mutex; // guards every access to m_defaults
};

} // namespace velmora
