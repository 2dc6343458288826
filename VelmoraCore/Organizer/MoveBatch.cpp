#include "Organizer/MoveBatch.h"

#include "Platform/NativeName.h"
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
// Beside "from" and "to" when a name is not valid UTF-8: the exact bytes, in
// base64, since JSON text cannot hold them. Readers that do not know the
// keys still find the paths, shown with replacement marks.
const QString kFromBytes = QStringLiteral("fromBytes");
const QString kToBytes = QStringLiteral("toBytes");

void putPath(QJsonObject& object, const QString& key, const QString& bytesKey, const QString& path)
{
    object.insert(key, path);
    if (NativeName::hasEscapedBytes(path))
        object.insert(bytesKey, QString::fromLatin1(NativeName::encode(path).toBase64()));
}

QString readPath(const QJsonObject& object, const QString& key, const QString& bytesKey, const QString& path)
{
    QString text = json::read(object, key, path, json::toString);
    if (const QJsonValue bytes = object.value(bytesKey); bytes.isString()) {
        const auto decoded = QByteArray::fromBase64Encoding(bytes.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw DecodingError(DecodingError::Kind::dataCorrupted, path + u'.' + bytesKey, QStringLiteral("not base64"));
        text = NativeName::decode(*decoded);
    }
    return text;
}

} // namespace

QJsonObject MoveBatch::toJson() const
{
    QJsonArray entryArray;
    for (const Entry& entry : entries) {
        QJsonObject object;
        putPath(object, kFrom, kFromBytes, entry.from);
        putPath(object, kTo, kToBytes, entry.to);
        entryArray.append(object);
    }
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
        return Entry{readPath(entry, kFrom, kFromBytes, entryPath), readPath(entry, kTo, kToBytes, entryPath)};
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
