#include "Organizer/UndoJournal.h"

#include "Platform/Directories.h"
#include "Platform/NativeName.h"
#include "Store/DataFolder.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/JsonCoding.h"
#include "Store/JsonFileStore.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <exception>
#include <mutex>
#include <sys/stat.h>

namespace velmora {

namespace {

// Which file a journal path held when it was last read or written: an
// atomic write always makes a new inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat info {};
    if (::stat(NativeName::encode(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// The decoded batches of each journal file and the text of each, so that
// neither the newest batch nor an added one costs a decode of the whole
// journal, nor a save an encode of every batch, while the file stays the
// one this process last saw.
struct CachedJournal {
    FileIdentity identity;
    QList<MoveBatch> batches;
    QList<QByteArray> texts; // empty until the journal is first saved
};

std::mutex cacheMutex; // guards journalCache
QHash<QString, CachedJournal> journalCache;

QByteArray textOf(const MoveBatch& batch)
{
    // QJsonObject keeps its keys sorted, so the file's keys are in sorted order.
    QByteArray text = QJsonDocument(batch.toJson()).toJson(QJsonDocument::Indented);
    text.chop(1); // the closing newline; the list puts its own separators
    return text;
}

} // namespace

UndoJournal::UndoJournal(QString path, DiagnosticsLog& log) : m_path(std::move(path)), m_log(&log) {}

QString UndoJournal::defaultPath()
{
    return DataFolder::path() + u'/' + QLatin1String(fileName);
}

QList<MoveBatch> UndoJournal::read() const
{
    const std::optional<FileIdentity> identity = identityOf(m_path);
    if (identity) {
        const std::lock_guard guard(cacheMutex);
        if (const auto cached = journalCache.constFind(m_path); cached != journalCache.cend() && cached->identity == *identity)
            return cached->batches;
    }
    std::optional<QByteArray> bytes;
    try {
        bytes = JsonFileStore::read(m_path);
    } catch (const std::exception&) {
        // A file that cannot be read (usually: not there yet) is an empty journal.
        return {};
    }
    if (!bytes)
        return {};
    try {
        QList<MoveBatch> batches = json::toList(json::parseArray(*bytes), QString(), [](const QJsonValue& value, const QString& path) {
            return MoveBatch::fromJson(json::toObject(value, path), path);
        });
        if (identity) {
            const std::lock_guard guard(cacheMutex);
            journalCache.insert(m_path, CachedJournal{*identity, batches, {}});
        }
        return batches;
    } catch (const DecodingError& error) {
        // Kept aside, not overwritten by the next sort: its batches stay for
        // the user. Once aside, the file is not read again, so this is logged once.
        const std::optional<QString> aside = Directories::keepAside(m_path);
        QString message = QStringLiteral("Undo journal is unreadable: ") + error.errorDescription();
        if (aside)
            message += QStringLiteral(" (kept as %1)").arg(*aside);
        m_log->error(QLatin1String(logCategory), message);
    }
    return {};
}

void UndoJournal::save(QList<MoveBatch> batches) const
{
    if (batches.size() > capacity)
        batches.remove(0, batches.size() - capacity);
    CachedJournal saved;
    {
        const std::lock_guard guard(cacheMutex);
        const CachedJournal cached = journalCache.value(m_path);
        // Batches kept from the last save keep their text; only new ones are encoded.
        QHash<QUuid, qsizetype> known;
        for (qsizetype index = 0; index < cached.texts.size(); ++index)
            known.insert(cached.batches[index].id, index);
        for (const MoveBatch& batch : batches) {
            const qsizetype index = known.value(batch.id, -1);
            saved.texts.append(index >= 0 && cached.batches[index] == batch ? cached.texts[index] : QByteArray());
        }
    }
    qsizetype total = 4;
    for (qsizetype index = 0; index < batches.size(); ++index) {
        if (saved.texts[index].isNull())
            saved.texts[index] = textOf(batches[index]);
        total += saved.texts[index].size() + 2;
    }
    QByteArray bytes;
    bytes.reserve(total);
    bytes.append("[\n");
    for (qsizetype index = 0; index < batches.size(); ++index) {
        bytes.append(saved.texts[index]);
        bytes.append(index + 1 < batches.size() ? ",\n" : "\n");
    }
    bytes.append("]\n");
    JsonFileStore::write(m_path, bytes);
    if (const std::optional<FileIdentity> identity = identityOf(m_path)) {
        saved.identity = *identity;
        saved.batches = std::move(batches);
        const std::lock_guard guard(cacheMutex);
        journalCache.insert(m_path, std::move(saved));
    }
}

std::shared_ptr<std::mutex> UndoJournal::lockFor(const QString& path)
{
    // Process-wide on purpose: the lock belongs to the file, not to one executor.
    static std::mutex registryMutex; // guards registry
    static QHash<QString, std::weak_ptr<std::mutex>> registry;

    const QString key = DirectoryAuthorizer::normalize(path);
    const std::lock_guard guard(registryMutex);
    std::shared_ptr<std::mutex> lock = registry.value(key).lock();
    if (!lock) {
        registry.removeIf([](const auto& entry) { return entry.value().expired(); });
        lock = std::make_shared<std::mutex>();
        registry.insert(key, lock);
    }
    return lock;
}

} // namespace velmora
