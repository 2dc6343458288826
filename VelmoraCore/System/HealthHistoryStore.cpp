/*
 * Keeps a bounded list of system snapshots in one JSON file. Each operation reads the file anew
 * under the mutex, and an append rewrites it whole. Loading hides read failures behind an empty
 * list, whereas appending lets them through so that the file isn't replaced.
 */
#include "System/HealthHistoryStore.h"

#include "Platform/PlatformError.h"
#include "Store/ConversationStore.h"
#include "Store/DataFolder.h"
#include "Store/JsonCoding.h"
#include "Store/JsonFileStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace velmora {

HealthHistoryStore::HealthHistoryStore(QString path) : m_path(std::move(path)) {}

QString HealthHistoryStore::defaultURL()
{
    return DataFolder::folderOf(ConversationStore::defaultURL()) + u'/' + QString::fromLatin1(fileName);
}

QList<SystemSnapshot> HealthHistoryStore::read(bool* damaged) const
{
    *damaged = false;
    // A file that is there but cannot be read is thrown: taken as empty, the
    // next append would write over the history it holds.
    const std::optional<QByteArray> bytes = JsonFileStore::read(m_path);
    // No file yet is an ordinary empty history, not a damaged one.
    if (!bytes)
        return {};
    try {
        return json::toList(json::parseArray(*bytes), QString(), [](const QJsonValue& value, const QString& path) {
            return SystemSnapshot::fromJson(value, path);
        });
    } catch (const DecodingError&) {
        *damaged = true;
        return {};
    }
}

QList<SystemSnapshot> HealthHistoryStore::load() const
{
    std::lock_guard lock(m_mutex);
    bool damaged = false;
    try {
        return read(&damaged);
    } catch (const PlatformError&) {
        return {};
    }
}

QList<SystemSnapshot> HealthHistoryStore::append(const SystemSnapshot& snapshot, double minimumInterval)
{
    std::lock_guard lock(m_mutex);
    bool damaged = false;
    QList<SystemSnapshot> history = read(&damaged);
    if (!history.isEmpty()) {
        const SystemSnapshot& last = history.last();
        const double elapsed = last.date.msecsTo(snapshot.date) / 1000.0;
        // A snapshot too soon after the last is dropped unless the machine was restarted in
        // between. One dated before the last has a negative interval and is dropped likewise.
        if (elapsed < minimumInterval && last.bootTime == snapshot.bootTime)
            return history;
    }
    history.append(snapshot);
    // The oldest entries stand at the front and go first.
    if (history.size() > maximumCount)
        history.remove(0, history.size() - maximumCount);

    // Encoding is finished before either write, so an exception here leaves the file as it was.
    QJsonArray array;
    for (qsizetype i = 0; i < history.size(); ++i)
        array.append(history[i].toJson());
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Compact);

    // The damaged bytes are copied aside before the main file is overwritten; if the copy throws,
    // the original stays in place.
    if (damaged) {
        // One bad element would otherwise lose the whole history for good.
        const std::optional<QByteArray> old = JsonFileStore::read(m_path);
        if (old)
            JsonFileStore::write(m_path + QString::fromLatin1(damagedSuffix), *old);
    }
    JsonFileStore::write(m_path, bytes);
    return history;
}

} // namespace velmora
