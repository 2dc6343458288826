#pragma once

#include "Store/SQLValue.h"

#include <QHash>
#include <QString>

#include <optional>

namespace velmora {

// One result row: column name to value. Every typed reader gives no value
// for a column the row does not have.
struct SQLRow {
    QHash<QString, SQLValue> values;

    // `integer` unchanged, `real` truncated toward zero (no value when it is
    // not finite or lies outside the 64-bit range); text and null give none.
    std::optional<qint64> intValue(const QString& column) const;
    // `real` unchanged, `integer` converted; text and null give none.
    std::optional<double> doubleValue(const QString& column) const;
    // `text` only; numbers are not turned into text.
    std::optional<QString> stringValue(const QString& column) const;

    bool operator==(const SQLRow&) const = default;
};

} // namespace velmora
