/*
 * Reads typed values from a result row by column name. The numeric readers try their own kind
 * first and then convert the other, while text is never parsed as a number.
 */
#include "Store/SQLRow.h"

#include <cmath>

namespace velmora {

namespace {

// 2^63 is exactly representable; every double below it (and at or above its
// negation) truncates into the 64-bit range.
constexpr double kInt64Bound = 9223372036854775808.0;

} // namespace

std::optional<qint64> SQLRow::intValue(const QString& column) const
{
    const auto found = values.constFind(column);
    if (found == values.cend())
        return std::nullopt;
    if (const auto integer = found->integerValue())
        return integer;
    if (const auto real = found->realValue()) {
        const double truncated = std::trunc(*real);
        // Casting an out-of-range double to an integer is undefined, so it is refused first. The
        // bounds differ: -2^63 fits, 2^63 does not. A value of -3.7 becomes -3.
        if (!std::isfinite(truncated) || truncated >= kInt64Bound || truncated < -kInt64Bound)
            return std::nullopt;
        return static_cast<qint64>(truncated);
    }
    return std::nullopt;
}

std::optional<double> SQLRow::doubleValue(const QString& column) const
{
    const auto found = values.constFind(column);
    if (found == values.cend())
        return std::nullopt;
    if (const auto real = found->realValue())
        return real;
    // Integers beyond 2^53 in size may be rounded here, as a double cannot hold them all.
    if (const auto integer = found->integerValue())
        return static_cast<double>(*integer);
    return std::nullopt;
}

std::optional<QString> SQLRow::stringValue(const QString& column) const
{
    const auto found = values.constFind(column);
    if (found == values.cend())
        return std::nullopt;
    return found->textValue();
}

} // namespace velmora
