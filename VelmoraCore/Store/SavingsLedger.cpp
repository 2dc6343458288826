/*
 * Keeps the savings history as one JSON array that is read and rewritten whole for each recorded
 * entry. Both load and record take the mutex and then call loadLocked; record cannot call load,
 * because the mutex is not recursive.
 */
#include "Store/SavingsLedger.h"

#include "Store/DataFolder.h"
#include "Store/JsonCoding.h"
#include "Store/JsonFileStore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velmora {

QString SavingsLedger::defaultPath()
{
    return DataFolder::path() + u'/' + QLatin1String(kFileName);
}

SavingsLedger::SavingsLedger(QString path) : m_path(std::move(path))
{
}

QList<SavingsEntry> SavingsLedger::load() const
{
    std::lock_guard lock(m_mutex);
    return loadLocked();
}

void SavingsLedger::record(const SavingsEntry& entry)
{
    if (entry.bytes < 1)
        return;

    // Held from reading to writing; otherwise two simultaneous records could start from the same
    // list and one entry would be lost.
    std::lock_guard lock(m_mutex);
    QList<SavingsEntry> entries = loadLocked();
    entries.append(entry);
    // With 5000 entries stored, the append makes 5001 and the one at the front is removed.
    if (entries.size() > kMaximumEntries)
        entries.remove(0, entries.size() - kMaximumEntries);

    // Every entry is encoded before the write, so a date that cannot be encoded leaves the file
    // untouched.
    QJsonArray array;
    for (qsizetype index = 0; index < entries.size(); ++index)
        array.append(entries.at(index).toJson(json::indexPath({}, index)));
    JsonFileStore::write(m_path, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<SavingsEntry> SavingsLedger::loadLocked() const
{
    const std::optional<QByteArray> bytes = JsonFileStore::read(m_path);
    if (!bytes)
        return {};
    return json::toList(json::parseArray(*bytes), {}, &SavingsEntry::fromJson);
}

} // namespace velmora
