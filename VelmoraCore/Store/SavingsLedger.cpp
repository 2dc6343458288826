#include "Store/SavingsLedger.h"

#include "Store/DataFolder.h"
#include "Store/IsoDate.h"
#include "Store/JsonFileError.h"
#include "Store/JsonFileStore.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QJsonArray>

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
    // A date the file cannot hold would make the whole ledger unreadable.
    if (!IsoDate::isStorable(entry.date))
        throw ToolError::invalidArguments(L("the date of a savings entry must lie between the years 1 and 9999"));

    std::lock_guard lock(m_mutex);
    QList<SavingsEntry> entries = loadLocked();
    entries.append(entry);
    if (entries.size() > kMaximumEntries)
        entries.remove(0, entries.size() - kMaximumEntries);

    QJsonArray array;
    for (const SavingsEntry& kept : entries)
        array.append(kept.toJson());
    JsonFileStore::write(m_path, QJsonDocument(array));
}

QList<SavingsEntry> SavingsLedger::loadLocked() const
{
    const std::optional<QJsonDocument> document = JsonFileStore::read(m_path);
    if (!document)
        return {};
    if (!document->isArray())
        throw JsonFileError::damaged(m_path, L("expected a list of entries"));

    const QJsonArray array = document->array();
    QList<SavingsEntry> entries;
    entries.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        QString problem;
        std::optional<SavingsEntry> entry = SavingsEntry::fromJson(array.at(index), &problem);
        if (!entry)
            throw JsonFileError::damaged(m_path, L("entry %@: %@", {index + 1, problem}));
        entries.append(*entry);
    }
    return entries;
}

} // namespace velmora
