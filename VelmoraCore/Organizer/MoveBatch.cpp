#include "Organizer/MoveBatch.h"

#include "Store/JsonCoding.h"

#include <QJsonArray>

namespace velmora {

namespace {

const QString kId = QStringLiteral("id");
const QString kDate = QStringLiteral("date");
const QString kEntries = QStringLiteral("entries");
const QString kCreatedFolders = QStringLiteral("createdFolders");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");

} // namespace

QJsonObject MoveBatch::toJson() const
{
    QJsonArray entryArray;
    for (const Entry& entry : entries)
        entryArray.append(QJsonObject{{kFrom, entry.from}, {kTo, entry.to}});
    return QJsonObject{
        {kCreatedFolders, QJsonArray::fromStringList(createdFolders)},
        {kDate, json::dateText(date, kDate)},
        {kEntries, entryArray},
        {kId, json::uuidText(id)},
    };
}

MoveBatch MoveBatch::fromJson(const QJsonObject& object, const QString& path)
{
    const auto readEntry = [](const QJsonValue& value, const QString& entryPath) {
        const QJsonObject entry = json::toObject(value, entryPath);
        return Entry{json::read(entry, kFrom, entryPath, json::toString), json::read(entry, kTo, entryPath, json::toString)};
    };
    MoveBatch batch;
    batch.createdFolders = json::read(object, kCreatedFolders, path, json::toStringList);
    batch.date = json::read(object, kDate, path, json::toDate);
    batch.entries = json::read(object, kEntries, path, [&](const QJsonValue& value, const QString& entriesPath) {
        return json::toList(value, entriesPath, readEntry);
    });
    batch.id = json::read(object, kId, path, json::toUuid);
    return batch;
}

} // namespace velmora
