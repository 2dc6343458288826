#include "Files/SettingsStore.h"

#include "Platform/AtomicFile.h"
#include "Platform/Directories.h"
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
    const QString category = QString::fromLatin1(kLogCategory);
    // A damaged or unreadable defaults file was kept aside when it was opened: said once.
    const QVariant aside = m_defaults.property(UserDefaults::keptAsideProperty);
    const QVariant unreadable = m_defaults.property(UserDefaults::unreadableProperty);
    if (unreadable.isValid()) {
        m_defaults.setProperty(UserDefaults::unreadableProperty, QVariant());
        m_defaults.setProperty(UserDefaults::keptAsideProperty, QVariant());
        m_log.error(category, QStringLiteral("The settings file could not be read (%1)%2; using defaults.")
                                  .arg(unreadable.toString(),
                                       aside.isValid() ? QStringLiteral(" and is kept as ") + aside.toString() : QString()));
    } else if (aside.isValid()) {
        m_defaults.setProperty(UserDefaults::keptAsideProperty, QVariant());
        m_log.error(category,
                    QStringLiteral("The settings file was damaged and is kept as %1; using defaults.").arg(aside.toString()));
    }
    const QVariant stored = m_defaults.value(m_key);
    if (!stored.isValid())
        return AppSettings();
    QByteArray data;
    // The record is kept as text; byte values are read too. Anything else
    // (a number, an object) is a damaged record.
    if (stored.typeId() == QMetaType::QString)
        data = stored.toString().toUtf8();
    else if (stored.typeId() == QMetaType::QByteArray)
        data = stored.toByteArray();
    else {
        m_log.error(category, QStringLiteral("Saved settings are not a settings record; using defaults.") + keptAside());
        return AppSettings();
    }
    try {
        QStringList damaged;
        const AppSettings settings = AppSettings::fromJsonData(data, &damaged).sanitized();
        // The rest of the record stands; what was left out would be gone with the next save.
        if (!damaged.isEmpty())
            m_log.error(category, QStringLiteral("Saved settings held a damaged part, left out: ") + damaged.join(QStringLiteral("; "))
                                      + keptAside());
        return settings;
    } catch (const DecodingError& error) {
        m_log.error(category, QStringLiteral("Saved settings could not be decoded; using defaults. ") + error.errorDescription()
                                  + keptAside());
        return AppSettings();
    }
}

QString SettingsStore::keptAside() const
{
    // The next save replaces the damaged record: the file as it is now keeps
    // a second, dated name first (the file is only ever replaced whole).
    if (m_recordKeptAside)
        return {};
    const std::optional<QString> aside = Directories::keepAside(m_defaults.fileName(), true);
    if (!aside)
        return {};
    m_recordKeptAside = true;
    return QStringLiteral(" The file is kept as %1.").arg(*aside);
}

void SettingsStore::save(const AppSettings& settings)
{
    // Encoded outside the lock; only the write is serialised.
    const QString text = QString::fromUtf8(settings.sanitized().toJsonData());
    std::lock_guard lock(m_mutex);
    const QString file = m_defaults.fileName();
    // A link planted at the file's name, or a file not the user's own, is
    // refused before anything is set; the write itself refuses one planted
    // later and renames into place, never writing through a link.
    AtomicFile::checkStoredTarget(file);
    m_defaults.setValue(m_key, text);
    // Written through at once so that a crash loses nothing.
    UserDefaults::sync(m_defaults);
    // A file damaged since it was read was kept before it was replaced.
    const QVariant aside = m_defaults.property(UserDefaults::keptAsideProperty);
    if (aside.isValid()) {
        m_defaults.setProperty(UserDefaults::keptAsideProperty, QVariant());
        m_log.error(QString::fromLatin1(kLogCategory),
                    QStringLiteral("The settings file was damaged and is kept as %1.").arg(aside.toString()));
    }
}

} // namespace velmora
