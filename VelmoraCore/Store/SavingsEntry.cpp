#include "Store/SavingsEntry.h"

#include "Store/JsonCoding.h"
#include "Store/Localization.h"

namespace velmora {

namespace {

const QString kDateKey = QStringLiteral("date");
const QString kBytesKey = QStringLiteral("bytes");
const QString kItemsKey = QStringLiteral("items");
const QString kSourceKey = QStringLiteral("source");

} // namespace

QString toRaw(SavingsSource source)
{
    switch (source) {
    case SavingsSource::cleaner: return QStringLiteral("cleaner");
    case SavingsSource::browsers: return QStringLiteral("browsers");
    case SavingsSource::uninstaller: return QStringLiteral("uninstaller");
    case SavingsSource::duplicates: return QStringLiteral("duplicates");
    }
    return {};
}

template <>
QList<SavingsSource> allCases<SavingsSource>()
{
    return {SavingsSource::cleaner, SavingsSource::browsers, SavingsSource::uninstaller, SavingsSource::duplicates};
}

QString title(SavingsSource source)
{
    switch (source) {
    case SavingsSource::cleaner: return L("Junk and caches");
    case SavingsSource::browsers: return L("Browsers");
    case SavingsSource::uninstaller: return L("Removed apps");
    case SavingsSource::duplicates: return L("Files and duplicates");
    }
    return {};
}

QJsonObject SavingsEntry::toJson(const QString& codingPath) const
{
    return QJsonObject {
        {kDateKey, json::dateText(date, json::memberPath(codingPath, kDateKey))},
        {kBytesKey, bytes},
        {kItemsKey, items},
        {kSourceKey, toRaw(source)},
    };
}

SavingsEntry SavingsEntry::fromJson(const QJsonValue& value, const QString& codingPath)
{
    const QJsonObject object = json::toObject(value, codingPath);
    const auto member = [&](const QString& key) { return json::required(object, key, codingPath); };
    const auto memberPath = [&](const QString& key) { return json::memberPath(codingPath, key); };

    SavingsEntry entry;
    entry.date = json::toDate(member(kDateKey), memberPath(kDateKey));
    entry.bytes = json::toInt64(member(kBytesKey), memberPath(kBytesKey));
    entry.items = json::toInt64(member(kItemsKey), memberPath(kItemsKey));
    const QString raw = json::toString(member(kSourceKey), memberPath(kSourceKey));
    const std::optional<SavingsSource> source = fromRaw<SavingsSource>(raw);
    if (!source) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, memberPath(kSourceKey),
                            QStringLiteral("Cannot initialize SavingsSource from invalid String value %1").arg(raw));
    }
    entry.source = *source;
    return entry;
}

} // namespace velmora
