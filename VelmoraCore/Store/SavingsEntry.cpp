/*
 * Converts a SavingsEntry to a JSON object and back, and gives each SavingsSource its stored word
 * and its display title. Both directions use the same four keys, so what toJson writes fromJson
 * can read. The coding path is handed down to the json helpers with each conversion.
 */
#include "Store/SavingsEntry.h"

#include "Store/JsonCoding.h"
#include "Store/Localization.h"

namespace velmora {

namespace {

// These keys are part of the saved format. Renaming one would make existing entries fail to load,
// since a missing key throws.
const QString kDateKey = QStringLiteral("date");
const QString kBytesKey = QStringLiteral("bytes");
const QString kItemsKey = QStringLiteral("items");
const QString kSourceKey = QStringLiteral("source");

// Gives toEnum the two-argument form that json::read calls, like json::toDate and json::toInt64.
SavingsSource sourceFromJson(const QJsonValue& value, const QString& path)
{
    return json::toEnum<SavingsSource>(value, path, QStringLiteral("SavingsSource"));
}

} // namespace

// These words are stored, so they must stay stable even if an enumerator is renamed.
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
    // Kept by hand: a new source has to be added here and in both switches.
    return {SavingsSource::cleaner, SavingsSource::browsers, SavingsSource::uninstaller, SavingsSource::duplicates};
}

// For display only; the text goes through L, which is why toJson stores toRaw instead.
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
    // QJsonObject keeps its keys sorted, so the order of the lines here does not affect the
    // output.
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
    SavingsEntry entry;
    entry.date = json::read(object, kDateKey, codingPath, json::toDate);
    entry.bytes = json::read(object, kBytesKey, codingPath, json::toInt64);
    entry.items = json::read(object, kItemsKey, codingPath, json::toInt64);
    entry.source = json::read(object, kSourceKey, codingPath, sourceFromJson);
    return entry;
}

} // namespace velmora
