#include "Platform/UserDefaults.h"

#include "Platform/Directories.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

#include <optional>

namespace velmora::UserDefaults {

namespace {

bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Byte values (JSON documents stored whole) are kept as UTF-8 text.
        if (it.value().typeId() == QMetaType::QByteArray)
            object.insert(it.key(), QString::fromUtf8(it.value().toByteArray()));
        else
            object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

} // namespace

QSettings::Format jsonFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

QString defaultPath()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Velmora/Quenfold.json");
}

std::unique_ptr<QSettings> open(const QString& path)
{
    const QString file = path.isEmpty() ? defaultPath() : path;
    std::optional<QString> aside;
    std::optional<QString> unreadable;
    QFile existing(file);
    // A folder opens as a file here; reading it fails.
    const QFileInfo info(file);
    if (info.exists() && (info.isDir() || !existing.open(QIODevice::ReadOnly))) {
        unreadable = info.isDir() ? QStringLiteral("a folder stands in its place") : existing.errorString();
        aside = Directories::keepAside(file);
    } else if (existing.isOpen()) {
        QBuffer buffer;
        buffer.setData(existing.readAll());
        buffer.open(QIODevice::ReadOnly);
        QSettings::SettingsMap ignored;
        existing.close();
        if (!readJson(buffer, ignored))
            aside = Directories::keepAside(file);
    }
    auto settings = std::make_unique<QSettings>(file, jsonFormat());
    if (aside)
        settings->setProperty(keptAsideProperty, *aside);
    if (unreadable)
        settings->setProperty(unreadableProperty, *unreadable);
    return settings;
}

} // namespace velmora::UserDefaults
