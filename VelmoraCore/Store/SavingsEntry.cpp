#include "Store/SavingsEntry.h"

#include "Store/IsoDate.h"
#include "Store/Localization.h"

namespace velmora {

namespace {

constexpr auto kDateKey = "date";
constexpr auto kBytesKey = "bytes";
constexpr auto kItemsKey = "items";
constexpr auto kSourceKey = "source";

// A JSON number that is a whole number within the 64-bit range.
std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const qint64 number = value.toInteger();
    if (double(number) != value.toDouble())
        return std::nullopt;
    return number;
}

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

QJsonObject SavingsEntry::toJson() const
{
    return QJsonObject {
        {QLatin1String(kDateKey), IsoDate::format(date)},
        {QLatin1String(kBytesKey), bytes},
        {QLatin1String(kItemsKey), items},
        {QLatin1String(kSourceKey), toRaw(source)},
    };
}

std::optional<SavingsEntry> SavingsEntry::fromJson(const QJsonValue& value, QString* problem)
{
    const auto fail = [problem](const char* key) -> std::optional<SavingsEntry> {
        if (problem)
            *problem = L("\"%@\" is missing or not valid", {key});
        return std::nullopt;
    };
    if (!value.isObject()) {
        if (problem)
            *problem = L("not an object");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();

    const QJsonValue dateValue = object.value(QLatin1String(kDateKey));
    const std::optional<QDateTime> date = dateValue.isString() ? IsoDate::parse(dateValue.toString()) : std::nullopt;
    if (!date)
        return fail(kDateKey);
    const std::optional<qint64> bytes = integer(object.value(QLatin1String(kBytesKey)));
    if (!bytes)
        return fail(kBytesKey);
    const std::optional<qint64> items = integer(object.value(QLatin1String(kItemsKey)));
    if (!items)
        return fail(kItemsKey);
    const QJsonValue sourceValue = object.value(QLatin1String(kSourceKey));
    const std::optional<SavingsSource> source =
        sourceValue.isString() ? fromRaw<SavingsSource>(sourceValue.toString()) : std::nullopt;
    if (!source)
        return fail(kSourceKey);

    return SavingsEntry {*date, *bytes, *items, *source};
}

} // namespace velmora
