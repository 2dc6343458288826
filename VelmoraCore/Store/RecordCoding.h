#pragma once

#include "Store/EnumText.h"
#include "Store/SQLRow.h"
#include "Store/SQLValue.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// How the records of the activity database are stored: ids as upper-case
// 36-character UUID text, points in time as REAL seconds since 1970, optional
// values as NULL.
namespace velmora::RecordCoding {

SQLValue id(const QUuid& id);
SQLValue optionalID(const std::optional<QUuid>& id);
SQLValue seconds(const QDateTime& date);
SQLValue optionalSeconds(const std::optional<QDateTime>& date);

// A text column holding a hyphenated UUID (either case); otherwise none.
std::optional<QUuid> readID(const SQLRow& row, const QString& column);
// A number column (an integer taken as whole seconds), kept to the
// millisecond; none for other values or a time beyond any calendar.
std::optional<QDateTime> readDate(const SQLRow& row, const QString& column);

// The raw value of a present case as text, NULL for an absent one.
template <typename E>
SQLValue optionalRaw(const std::optional<E>& value)
{
    return value ? SQLValue::text(toRaw(*value)) : SQLValue::null();
}

// A text column holding one of the raw values of E; otherwise none.
template <typename E>
std::optional<E> readEnum(const SQLRow& row, const QString& column)
{
    const auto text = row.stringValue(column);
    return text ? fromRaw<E>(*text) : std::nullopt;
}

} // namespace velmora::RecordCoding
