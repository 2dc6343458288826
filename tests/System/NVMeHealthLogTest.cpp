/*
 * Checks how a raw 512-byte NVMe health page becomes an NVMeHealthLog and how that log survives a
 * trip through JSON. The byte tests build little-endian pages with put and decode them with
 * fromBytes. The JSON tests push logs through toJson and fromJson, including counts that a double
 * cannot hold and values that must be refused with DecodingError. The tests share no state, so
 * their order does not matter.
 */
#include "Store/JsonCoding.h"
#include "System/NVMeHealthLog.h"

#include <QJsonDocument>
#include <QtEndian>

#include <limits>
#include <optional>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Stores the value little-endian whatever the host's byte order. The bytes are copied, so the odd
// offset 1 used for the temperature works; the caller must keep offset + sizeof(T) inside the
// page.
template <typename T>
void put(QByteArray& page, qsizetype offset, T value)
{
    qToLittleEndian<T>(value, page.data() + offset);
}

// A page with every read field at its own offset and a distinct value; the
// 128-bit counters carry a set upper half that must be ignored.
QByteArray fullPage()
{
    QByteArray page(512, '\0');
    page[0] = char(0x0A);
    // 300 kelvin, stored as bytes 2C 01; the decoder subtracts 273 and reports 27 °C.
    put<quint16>(page, 1, 300);
    page[3] = char(97);
    page[4] = char(10);
    page[5] = char(255);
    put<quint64>(page, 32, 2);
    // Upper half of the counter at 32. If it were read as well, the 2 units below it would no
    // longer give 1,024,000 bytes.
    put<quint64>(page, 40, 0xFFFFFFFFFFFFFFFFull);
    put<quint64>(page, 48, 1);
    put<quint64>(page, 56, 7);
    put<quint64>(page, 112, 1234);
    put<quint64>(page, 120, 1);
    put<quint64>(page, 128, 5678);
    put<quint64>(page, 144, 42);
    put<quint64>(page, 160, 3);
    // The trailing 1 would be lost in a double, so the JSON round trip of this page also proves
    // that large counts stay exact.
    put<quint64>(page, 176, 0x7000000000000001ull);
    put<quint64>(page, 184, 0x8000000000000000ull);
    put<quint32>(page, 192, 11);
    put<quint32>(page, 196, 12);
    return page;
}

} // namespace

TEST(NVMeHealthLog, ReadsEachFieldAtItsOffset)
{
    // The 100 extra bytes show that a longer buffer is accepted and its tail ignored.
    const auto log = NVMeHealthLog::fromBytes(fullPage() + QByteArray(100, 'x'));
    ASSERT_TRUE(log);
    EXPECT_EQ(log->criticalWarning, 0x0A);
    EXPECT_EQ(log->temperatureCelsius, 27);
    EXPECT_EQ(log->availableSpare, 97);
    EXPECT_EQ(log->availableSpareThreshold, 10);
    EXPECT_EQ(log->percentageUsed, 255);
    // One data unit is 1000 blocks of 512 bytes: 2 units read give 1,024,000 and 1 unit written
    // gives 512,000.
    EXPECT_EQ(log->bytesRead, 1'024'000.0);
    EXPECT_EQ(log->bytesWritten, 512'000.0);
    EXPECT_EQ(log->powerCycles, 1234u);
    EXPECT_EQ(log->powerOnHours, 5678u);
    EXPECT_EQ(log->unsafeShutdowns, 42u);
    EXPECT_EQ(log->mediaErrors, 3u);
    EXPECT_EQ(log->errorLogEntries, 0x7000000000000001ull);
    EXPECT_EQ(log->warningTemperatureMinutes, 11u);
    EXPECT_EQ(log->criticalTemperatureMinutes, 12u);
    EXPECT_TRUE(log->criticalWarning & NVMeHealthLog::temperatureBit);
    EXPECT_TRUE(log->criticalWarning & NVMeHealthLog::readOnlyBit);
    EXPECT_FALSE(log->criticalWarning & NVMeHealthLog::spareBelowThresholdBit);
    EXPECT_FALSE(log->criticalWarning & NVMeHealthLog::reliabilityDegradedBit);
}

TEST(NVMeHealthLog, ShortPagesAndZeroes)
{
    // One missing byte refuses the whole page, although the last field read ends at byte 200.
    EXPECT_EQ(NVMeHealthLog::fromBytes(QByteArray(511, '\0')), std::nullopt);
    EXPECT_EQ(NVMeHealthLog::fromBytes(QByteArray(512, '\0')), NVMeHealthLog());
    QByteArray page(512, '\0');
    put<quint16>(page, 1, 273);
    EXPECT_EQ(NVMeHealthLog::fromBytes(page)->temperatureCelsius, 0);
}

TEST(NVMeHealthLog, JsonRoundTripAndMissingKey)
{
    const NVMeHealthLog log = *NVMeHealthLog::fromBytes(fullPage());
    const QJsonObject object = log.toJson();
    // One key for each of the 14 fields checked in ReadsEachFieldAtItsOffset; adding a field
    // changes this number.
    EXPECT_EQ(object.keys().size(), 14);
    EXPECT_EQ(NVMeHealthLog::fromJson(object), log);
    QJsonObject missing = object;
    missing.remove(QStringLiteral("powerOnHours"));
    try {
        NVMeHealthLog::fromJson(missing);
        FAIL() << "decoded without powerOnHours";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound);
        EXPECT_EQ(error.codingPath(), "powerOnHours");
    }
    QJsonObject wrong = object;
    wrong.insert(QStringLiteral("bytesRead"), QStringLiteral("many"));
    EXPECT_THROW(NVMeHealthLog::fromJson(wrong), DecodingError);
}

// Counts up to 2^63 - 1 are written as JSON integers and larger ones as decimal strings, because
// QJsonValue holds integers as signed 64-bit. So unsafeShutdowns, at exactly 2^63 - 1, stays a
// number while powerOnHours, at 2^63 + 1, becomes a string.
TEST(NVMeHealthLog, CountsAbove63BitsSurviveTheJsonText)
{
    NVMeHealthLog log;
    log.powerCycles = std::numeric_limits<quint64>::max();
    log.powerOnHours = 0x8000000000000001ull;
    log.unsafeShutdowns = 0x7FFFFFFFFFFFFFFFull;
    log.mediaErrors = 0x8000000000000000ull;
    log.errorLogEntries = 9'007'199'254'740'993ull; // 2^53 + 1: no double holds it
    log.warningTemperatureMinutes = std::numeric_limits<quint32>::max();
    const QJsonObject object = log.toJson();
    EXPECT_EQ(object.value(QStringLiteral("powerCycles")), QJsonValue(QStringLiteral("18446744073709551615")));
    EXPECT_EQ(object.value(QStringLiteral("powerOnHours")), QJsonValue(QStringLiteral("9223372036854775809")));
    EXPECT_EQ(object.value(QStringLiteral("unsafeShutdowns")), QJsonValue(qint64(0x7FFFFFFFFFFFFFFFll)));
    // Going through the text catches digits lost in writing or parsing: a double would turn
    // 9007199254740993 into 9007199254740992.
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(text.contains("\"errorLogEntries\":9007199254740993")) << text.constData();
    EXPECT_EQ(NVMeHealthLog::fromJson(QJsonDocument::fromJson(text).object()), log);
}

TEST(NVMeHealthLog, CountsFromOtherWritersAndRefusedCounts)
{
    const QJsonObject base = NVMeHealthLog().toJson();
    // Doubles and digit strings differ at the top end: the double 2^64 is clamped to 2^64 - 1, but
    // the string for 2^64 is refused. The minutes are 32-bit, so 2^32 is one too many.
    struct Case {
        const char* name;
        const char* key;
        QJsonValue value;
        std::optional<quint64> expected; // absent: refused
    } cases[] = {
        {"a double above 2^63", "powerOnHours", QJsonValue(9.3e18), 9'300'000'000'000'000'000ull},
        {"a double of 2^64 saturates", "powerOnHours", QJsonValue(18446744073709551616.0),
         std::numeric_limits<quint64>::max()},
        {"a huge double saturates", "mediaErrors", QJsonValue(1e30), std::numeric_limits<quint64>::max()},
        {"digits of the largest count", "mediaErrors", QJsonValue(QStringLiteral("18446744073709551615")),
         std::numeric_limits<quint64>::max()},
        {"digits past 64 bits", "mediaErrors", QJsonValue(QStringLiteral("18446744073709551616")), std::nullopt},
        {"a sign in the digits", "mediaErrors", QJsonValue(QStringLiteral("+5")), std::nullopt},
        {"a space in the digits", "mediaErrors", QJsonValue(QStringLiteral(" 5")), std::nullopt},
        {"empty digits", "mediaErrors", QJsonValue(QString()), std::nullopt},
        {"a negative count", "unsafeShutdowns", QJsonValue(-1), std::nullopt},
        {"a fraction", "unsafeShutdowns", QJsonValue(1.5), std::nullopt},
        {"minutes past 32 bits", "criticalTemperatureMinutes", QJsonValue(qint64(1) << 32), std::nullopt},
        {"a Boolean", "powerCycles", QJsonValue(true), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject object = base;
        object.insert(QString::fromLatin1(c.key), c.value);
        if (!c.expected) {
            EXPECT_THROW(NVMeHealthLog::fromJson(object), DecodingError);
            continue;
        }
        const NVMeHealthLog log = NVMeHealthLog::fromJson(object);
        // Picks the field that the case's key names. A new accepted case for a key other than
        // these three needs its own branch, or it would be compared with unsafeShutdowns.
        const quint64 read = QByteArray(c.key) == "powerOnHours" ? log.powerOnHours
                             : QByteArray(c.key) == "mediaErrors" ? log.mediaErrors
                                                                  : log.unsafeShutdowns;
        EXPECT_EQ(read, *c.expected);
    }
}
