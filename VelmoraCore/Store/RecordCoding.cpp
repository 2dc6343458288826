#include "Store/RecordCoding.h"

#include <cmath>

namespace velmora::RecordCoding {

namespace {

constexpr qsizetype kUUIDTextLength = 36;
// About 30 million years either side of 1970: far beyond any stored time and
// well inside what QDateTime and a 64-bit millisecond count can hold.
constexpr double kMaxAbsoluteSeconds = 1e15;

} // namespace

QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

SQLValue id(const QUuid& id)
{
    return SQLValue::text(idText(id));
}

SQLValue optionalID(const std::optional<QUuid>& id)
{
    return id ? RecordCoding::id(*id) : SQLValue::null();
}

SQLValue seconds(const QDateTime& date)
{
    return SQLValue::real(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0);
}

SQLValue optionalSeconds(const std::optional<QDateTime>& date)
{
    return date ? seconds(*date) : SQLValue::null();
}

std::optional<QUuid> readID(const SQLRow& row, const QString& column)
{
    const auto text = row.stringValue(column);
    if (!text || text->size() != kUUIDTextLength)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*text);
    // fromString gives the nil UUID for text it cannot parse.
    if (id.isNull() && *text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

std::optional<QDateTime> readDate(const SQLRow& row, const QString& column)
{
    const auto value = row.doubleValue(column);
    if (!value || !std::isfinite(*value) || std::abs(*value) > kMaxAbsoluteSeconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(*value * 1000.0), Qt::UTC);
}

} // namespace velmora::RecordCoding
