#include "Files/SettingsStore.h"

#include "Platform/UserDefaults.h"
#include "Store/DiagnosticsLog.h"
#include "Store/JsonCoding.h"

#include <QSettings>
#include <QVariant>

namespace velmora {

SettingsStore::SettingsStore(const QString& defaultsPath, DiagnosticsLog& log, const QString& key)
    : m_ownedDefaults(UserDefaults::open(defaultsPath)), m_defaults(*m_ownedDefaults), m_log(log), m_key(key)
{
}

SettingsStore::SettingsStore(QSettings& defaults, DiagnosticsLog& log, const QString& key)
    : m_defaults(defaults), m_log(log), m_key(key)
{
}

SettingsStore::~SettingsStore() = default;

AppSettings SettingsStore::load() const
{
    std::lock_guard lock(m_mutex);
    // A damaged defaults file was kept aside when it was opened: said once.
    if (const QVariant aside = m_defaults.property(UserDefaults::keptAsideProperty); aside.isValid()) {
        m_defaults.setProperty(UserDefaults::keptAsideProperty, QVariant());
        m_log.error(QString::fromLatin1(kLogCategory),
                    QStringLiteral("The settings file was damaged and is kept as %1; using defaults.").arg(aside.toString()));
    }
    const QVariant stored = m_defaults.value(m_key);
    QByteArray data;
    // The record is kept as text; byte values are read too. Anything else
    // is not a stored record.
    if (stored.typeId() == QMetaType::QString)
        data = stored.toString().toUtf8();
    else if (stored.typeId() == QMetaType::QByteArray)
        data = stored.toByteArray();
    else
        return AppSettings();
    try {
        return AppSettings::fromJsonData(data).sanitized();
    } catch (const DecodingError& error) {
        // The stored text stays until the next save replaces it.
        m_log.error(QString::fromLatin1(kLogCategory),
                    QStringLiteral("Saved settings could not be decoded; using defaults. ") + error.errorDescription());
        return AppSettings();
    }
}

void SettingsStore::save(const AppSettings& settings)
{
    // Encoded outside the lock; only the write is serialised.
    const QString text = QString::fromUtf8(settings.sanitized().toJsonData());
    std::lock_guard lock(m_mutex);
    m_defaults.setValue(m_key, text);
    // Written through at once so that a crash loses nothing; the outcome of
    // the write is not examined.
    m_defaults.sync();
}

} // namespace velmora
