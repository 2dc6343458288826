#include "Platform/UserDefaults.h"

#include "Platform/AtomicFile.h"
#include "Platform/Directories.h"
#include "Platform/PlatformError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

#include <cerrno>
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

// What the last write of a defaults file on this thread did: QSettings::sync()
// runs writeJson on the calling thread, and sync() below reads it there.
struct LastWrite {
    bool attempted = false;
    std::optional<PlatformError> error;
};
thread_local LastWrite lastWrite;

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
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    lastWrite = LastWrite{true, std::nullopt};
    try {
        // The file Qt is about to write: the name the QSettings was opened on.
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        if (file == nullptr)
            throw PlatformError::posix(EINVAL);
        const QString path = file->fileName();
        AtomicFile::checkStoredTarget(path);
        AtomicFile::replace(path, bytes);
    } catch (const PlatformError& error) {
        lastWrite.error = error;
    }
    // Qt's own temporary file (`device`) is never put in place: Qt 6.4 renames
    // it over the file after a flush that failed (a full disk leaves the file
    // short or empty) and onto the target of a link at the name. Answered
    // false, it is dropped, and Qt keeps every value as not yet written: each
    // later sync writes them all again, through the writer above.
    return false;
}

} // namespace

QSettings::Format jsonFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

void sync(QSettings& defaults)
{
    // Twice: Qt reads the file before our writer replaces it, and a key it
    // has not read back is one its remove() forgets (it removes only keys
    // read from the file). The second pass reads what the first wrote.
    for (int pass = 0; pass < 2; ++pass) {
        lastWrite = LastWrite{};
        defaults.sync();
        if (defaults.format() != jsonFormat())
            return;
        if (lastWrite.error)
            throw *lastWrite.error;
        // Qt refused before writing: it could not open the file for writing,
        // take its lock file or make its temporary file (a read-only or full
        // disk).
        if (!lastWrite.attempted)
            throw PlatformError(QString::fromLatin1(PlatformError::posixErrorDomain), EIO,
                                QStringLiteral("The settings file could not be written: %1").arg(defaults.fileName()));
    }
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
    // A folder opens as a file here; reading it fails. Opening a FIFO would
    // wait for a writer, and a device such as /dev/zero never ends: only a
    // regular file (links followed) is opened.
    const QFileInfo info(file);
    if (info.exists() && (!info.isFile() || !existing.open(QIODevice::ReadOnly))) {
        unreadable = info.isDir()    ? QStringLiteral("a folder stands in its place")
                     : !info.isFile() ? QStringLiteral("no regular file stands in its place")
                                      : existing.errorString();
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
