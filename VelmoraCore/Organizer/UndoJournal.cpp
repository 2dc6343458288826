#include "Organizer/UndoJournal.h"

#include "Store/DataFolder.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/JsonCoding.h"
#include "Store/JsonFileStore.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <exception>

namespace velmora {

UndoJournal::UndoJournal(QString path, DiagnosticsLog& log) : m_path(std::move(path)), m_log(&log) {}

QString UndoJournal::defaultPath()
{
    return DataFolder::path() + u'/' + QLatin1String(fileName);
}

QList<MoveBatch> UndoJournal::read() const
{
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
        return json::toList(json::parseArray(*bytes), QString(), [](const QJsonValue& value, const QString& path) {
            return MoveBatch::fromJson(json::toObject(value, path), path);
        });
    } catch (const DecodingError& error) {
        m_log->error(QLatin1String(logCategory), QStringLiteral("Undo journal is unreadable: ") + error.errorDescription());
    }
    return {};
}

void UndoJournal::save(QList<MoveBatch> batches) const
{
    if (batches.size() > capacity)
        batches.remove(0, batches.size() - capacity);
    QJsonArray array;
    for (const MoveBatch& batch : batches)
        array.append(batch.toJson());
    // QJsonObject keeps its keys sorted, so the file's keys are in sorted order.
    JsonFileStore::write(m_path, QJsonDocument(array).toJson(QJsonDocument::Indented));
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
