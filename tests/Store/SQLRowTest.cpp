#include "Store/SQLRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;

TEST(SQLRow, TypedReadersConvertOnlyNumbers)
{
    const SQLRow row{{
        {QStringLiteral("int"), SQLValue::integer(-7)},
        {QStringLiteral("real"), SQLValue::real(-2.9)},
        {QStringLiteral("big"), SQLValue::real(1e300)},
        {QStringLiteral("text"), SQLValue::text(QStringLiteral("12"))},
        {QStringLiteral("null"), SQLValue::null()},
    }};
    struct Case {
        const char* column;
        std::optional<qint64> asInt;
        std::optional<double> asDouble;
        std::optional<QString> asString;
    };
    const Case cases[] = {
        {"int", -7, -7.0, std::nullopt},
        {"real", -2, -2.9, std::nullopt},
        {"big", std::nullopt, 1e300, std::nullopt},
        {"text", std::nullopt, std::nullopt, QStringLiteral("12")},
        {"null", std::nullopt, std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const QString column = QString::fromLatin1(c.column);
        EXPECT_EQ(row.intValue(column), c.asInt);
        EXPECT_EQ(row.doubleValue(column), c.asDouble);
        EXPECT_EQ(row.stringValue(column), c.asString);
    }
}

TEST(SQLValue, EqualityIsByKindAndPayload)
{
    EXPECT_EQ(SQLValue::integer(1), SQLValue::integer(1));
    EXPECT_NE(SQLValue::integer(1), SQLValue::real(1.0));
    EXPECT_EQ(SQLValue::real(0.0), SQLValue::real(-0.0));
    const SQLValue nan = SQLValue::real(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(nan, nan);
    EXPECT_NE(SQLValue::text(QString()), SQLValue::null());
    EXPECT_EQ(SQLValue::optionalText(std::nullopt), SQLValue::null());
    EXPECT_EQ(SQLValue::optionalText(QStringLiteral("a")), SQLValue::text(QStringLiteral("a")));
}
