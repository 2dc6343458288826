/*
 * Implements a tagged value that is an integer, a real, a text or null. The factories set the kind
 * together with its matching field, and the readers check the kind before returning that field, so
 * a value is never converted on the way out.
 */
#include "Store/SQLValue.h"

namespace velmora {

SQLValue SQLValue::integer(qint64 value)
{
    SQLValue result;
    result.m_kind = Kind::integer;
    result.m_integer = value;
    return result;
}

SQLValue SQLValue::real(double value)
{
    SQLValue result;
    result.m_kind = Kind::real;
    result.m_real = value;
    return result;
}

SQLValue SQLValue::text(const QString& value)
{
    SQLValue result;
    result.m_kind = Kind::text;
    result.m_text = value;
    return result;
}

SQLValue SQLValue::optionalText(const std::optional<QString>& value)
{
    // An empty string that is present stays text; only an absent one becomes null.
    return value ? text(*value) : null();
}

std::optional<qint64> SQLValue::integerValue() const
{
    return m_kind == Kind::integer ? std::optional(m_integer) : std::nullopt;
}

std::optional<double> SQLValue::realValue() const
{
    return m_kind == Kind::real ? std::optional(m_real) : std::nullopt;
}

std::optional<QString> SQLValue::textValue() const
{
    return m_kind == Kind::text ? std::optional(m_text) : std::nullopt;
}

// Kinds must match first, so integer 1 and real 1.0 differ. Two nulls are equal, unlike in SQL,
// and a NaN real does not equal itself.
bool SQLValue::operator==(const SQLValue& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::integer: return m_integer == other.m_integer;
    case Kind::real: return m_real == other.m_real;
    case Kind::text: return m_text == other.m_text;
    case Kind::null: return true;
    }
    return false;
}

} // namespace velmora
