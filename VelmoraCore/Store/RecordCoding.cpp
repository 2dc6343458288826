#include "Store/RecordCoding.h"

#include "Store/JsonCoding.h"

#include <cmath>

namespace velmora::RecordCoding {

namespace {

// About 30 million years either side of 1970: far beyond any stored time and
// well inside what QDateTime and a 64-bit millisecond count can hold.
constexpr double kMaxAbsoluteSeconds = 1e15;

} // namespace

SQLValue id(const QUuid& id)
{
    return SQLValue::text(json::uuidText(id));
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
    return text ? json::uuidFromText(*text) : std::nullopt;
}

std::optional<QDateTime> readDate(const SQLRow& row, const QString& column)
{
    const auto value = row.doubleValue(column);
    if (!value || !std::isfinite(*value) || std::abs(*value) > kMaxAbsoluteSeconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(*value * 1000.0), Qt::UTC);
}

} // namespace velmora::RecordCoding
