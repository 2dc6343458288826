#include "Platform/UserDefaults.h"

#include "Platform/AtomicFile.h"
#include "Platform/Directories.h"
#include "Platform/PlatformError.h"
#include "Platform/UniqueFd.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// A defaults file's folder is only the user's.
constexpr mode_t kFolderMode = 0700;

QJsonObject objectOf(const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Byte values (JSON documents stored whole) are kept as UTF-8 text.
        if (it.value().typeId() == QMetaType::QByteArray)
            object.insert(it.key(), QString::fromUtf8(it.value().toByteArray()));
        else
            object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    return object;
}

// The bytes of the entry `name` of `folder`, or nothing when it is missing
// or cannot be read.
std::optional<QByteArray> readAt(int folder, const QByteArray& name)
{
    const UniqueFd fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    QFile file;
    if (!fd.isOpen() || !file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    return file.readAll();
}

// What the last write of a defaults file on this thread did: QSettings::sync()
// runs writeJson on the calling thread, and sync() below reads it there.
struct LastWrite {
    bool attempted = false;
    std::optional<PlatformError> error;
    // The folder written in and what went there, for sync() to check and
    // sync once Qt has renamed its file into place.
    UniqueFd folder;
    QByteArray name;
    QByteArray bytes;
    // Where a damaged file found at the name was kept before it was replaced.
    std::optional<QString> keptAside;
};
thread_local LastWrite lastWrite;

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    const QByteArray bytes = QJsonDocument(objectOf(map)).toJson(QJsonDocument::Indented);
    lastWrite = LastWrite{};
    lastWrite.attempted = true;
    auto* file = qobject_cast<QFileDevice*>(&device);
    try {
        // The file Qt is about to write: the name the QSettings was opened on.
        if (file == nullptr)
            throw PlatformError::posix(EINVAL);
        const QString path = file->fileName();
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash <= 0)
            throw PlatformError::posix(EINVAL);
        // The folder is reached without following a link slipped in below
        // the configuration folder; the checks go through it.
        UniqueFd folder = Directories::openStoreFolder(path.left(slash), true, kFolderMode);
        const QByteArray name = QFile::encodeName(path.mid(slash + 1));
        AtomicFile::checkStoredTargetAt(folder.get(), name);
        // Qt renames its temporary file (`device`) into place once this
        // answers true, and only then forgets what this run set; so each
        // sync writes what changed, and the next settings object on the file
        // reads it. Qt 6.4 would also rename after a flush that failed (a
        // full disk leaves the file short or empty): the bytes are flushed
        // and synced here, every step checked, before it may.
        struct stat written {};
        struct stat target {};
        errno = 0;
        if (file->write(bytes) != bytes.size() || !file->flush() || ::fsync(file->handle()) != 0
            || ::fstat(file->handle(), &written) != 0 || ::fstat(folder.get(), &target) != 0)
            throw PlatformError::posix(errno != 0 ? errno : EIO);
        // Qt makes, and renames, its file in the folder the path names when
        // it acts: should the path name another folder now (a link swapped
        // in), Qt's file is not put in place.
        struct stat named {};
        if (::stat(QFile::encodeName(path.left(slash)).constData(), &named) != 0 || named.st_dev != target.st_dev
            || named.st_ino != target.st_ino)
            throw PlatformError::posix(ELOOP);
        if (written.st_dev != target.st_dev)
            throw PlatformError::posix(EXDEV);
        // Qt writes only what it read and what this run set: a file damaged
        // since it was read would lose every other key. Its bytes keep a
        // second name first.
        if (const std::optional<QByteArray> old = readAt(folder.get(), name); old && !old->trimmed().isEmpty()) {
            const QJsonDocument document = QJsonDocument::fromJson(*old);
            if (!document.isObject())
                lastWrite.keptAside = Directories::keepAside(path, true);
        }
        lastWrite.folder = std::move(folder);
        lastWrite.name = name;
        lastWrite.bytes = bytes;
        return true;
    } catch (const PlatformError& error) {
        lastWrite.error = error;
    }
    // Dropped: Qt removes its temporary file and keeps the values as not yet
    // written, for the next sync.
    if (auto* save = qobject_cast<QSaveFile*>(file))
        save->cancelWriting();
    return false;
}

PlatformError notWritten(const QSettings& defaults)
{
    return PlatformError(QString::fromLatin1(PlatformError::posixErrorDomain), EIO,
                         QStringLiteral("The settings file could not be written: %1").arg(defaults.fileName()));
}

} // namespace

QSettings::Format jsonFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

void sync(QSettings& defaults)
{
    lastWrite = LastWrite{};
    defaults.sync();
    if (defaults.format() != jsonFormat())
        return;
    const LastWrite done = std::exchange(lastWrite, LastWrite{});
    if (done.keptAside)
        defaults.setProperty(keptAsideProperty, *done.keptAside);
    if (done.error)
        throw *done.error;
    // Qt's status keeps its first error for good, so it only says that
    // something may have failed; the file itself tells.
    const bool mayHaveFailed = defaults.status() != QSettings::NoError;
    if (done.attempted) {
        // Qt renamed its file into place: without a sync of the folder the
        // rename may not outlive a power cut (a file system that cannot sync
        // a folder says EINVAL). Should Qt have failed to rename, the file
        // does not hold what was written.
        if (::fsync(done.folder.get()) != 0 && errno != EINVAL)
            throw PlatformError::posix(errno);
        if (mayHaveFailed && readAt(done.folder.get(), done.name) != done.bytes)
            throw notWritten(defaults);
        return;
    }
    // Nothing was written: either nothing had changed, or Qt refused before
    // writing (it could not open the file for writing, take its lock file or
    // make its temporary file: a read-only or full disk).
    if (!mayHaveFailed)
        return;
    QSettings::SettingsMap values;
    for (const QString& key : defaults.allKeys())
        values.insert(key, defaults.value(key));
    QFile file(defaults.fileName());
    QSettings::SettingsMap stored;
    if (!file.open(QIODevice::ReadOnly) || !readJson(file, stored) || objectOf(stored) != objectOf(values))
        throw notWritten(defaults);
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
