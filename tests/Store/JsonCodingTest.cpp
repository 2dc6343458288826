/*
 * Checks the conversions between JSON values and integers, UUIDs, dates, objects and arrays. A
 * value of the wrong type or form has to end in a DecodingError, and a date that cannot be written
 * in an EncodingError. The name or path passed along with a value serves only the error text,
 * which the tests compare word for word.
 */
#include "Store/JsonCoding.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

QJsonValue valueOf(const QByteArray& text)
{
    // The brackets make a bare value such as 1.5 a complete document, because fromJson takes only
    // an array or object at the top level.
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

} // namespace

TEST(JsonCoding, IntegersAreWholeNumbersThatFit)
{
    // This number has no exact double, so it comes through only if the value is kept as a 64-bit
    // integer.
    EXPECT_EQ(json::toInt64(valueOf("9223372036854775807"), "n"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(json::toInt64(valueOf("-3"), "n"), -3);
    EXPECT_EQ(json::toInt64(valueOf("30.0"), "n"), 30);
    for (const char* refused : {"1.5", "1e300", "\"3\"", "true"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(json::toInt64(valueOf(refused), "n"), DecodingError);
    }
}

TEST(JsonCoding, UuidsAreTheBareHyphenatedForm)
{
    const QUuid id = QUuid::fromString(QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
    EXPECT_EQ(json::uuidText(id), QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    EXPECT_EQ(json::toUuid(QJsonValue(json::uuidText(id)), "id"), id);
    // The nil UUID is valid input, so a null QUuid cannot serve as the sign of a failed parse.
    EXPECT_EQ(json::toUuid(QJsonValue("00000000-0000-0000-0000-000000000000"), "id"), QUuid());
    for (const char* refused : {"{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}", "0f1e2d3c4b5a69788796a5b4c3d2e1f0",
                                "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1fz", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(json::toUuid(QJsonValue(refused), "id"), DecodingError);
    }
}

TEST(JsonCoding, DocumentErrorsNameTheirKindAndPlace)
{
    try {
        json::parseObject("not json");
        ADD_FAILURE();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_TRUE(error.errorDescription().startsWith("dataCorrupted: The given data was not valid JSON"));
    }
    EXPECT_THROW(json::parseObject("[1]"), DecodingError);
    try {
        // The missing key is appended to the path of its object, so "rules[2]" and "name" are
        // reported as rules[2].name.
        json::required(QJsonObject{}, "name", "rules[2]");
        ADD_FAILURE();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.errorDescription(), "keyNotFound at rules[2].name: No value associated with key \"name\".");
    }
}

TEST(JsonCoding, DatesAreWholeSecondIsoTextsAndListsAreArrays)
{
    const QDateTime date(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
    // Writing drops the 250 ms, while reading refuses a text that carries a fraction.
    EXPECT_EQ(json::dateText(date.addMSecs(250), "date"), QStringLiteral("2025-03-01T09:30:00Z"));
    EXPECT_EQ(json::toDate(QJsonValue("2025-03-01T09:30:00Z"), "date"), date);
    try {
        json::toDate(QJsonValue("2025-03-01T09:30:00.250Z"), "[0].date");
        ADD_FAILURE();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "dataCorrupted at [0].date: Expected date string to be ISO8601-formatted.");
    }
    EXPECT_THROW(json::dateText(QDateTime(), "date"), EncodingError);

    EXPECT_EQ(json::parseArray("[1,2]"), (QJsonArray {1, 2}));
    try {
        json::parseArray("{}");
        ADD_FAILURE();
    } catch (const DecodingError& error) {
        // At the root of a document there is no path, so the " at ..." part is left out.
        EXPECT_EQ(error.errorDescription(),
                  "typeMismatch: Expected to decode an array but found a dictionary instead.");
    }
}
