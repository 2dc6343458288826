/*
 * Decodes the raw NVMe health log page into plain fields and stores those as JSON and reads them
 * back. The binary side picks little-endian values from fixed offsets after one length check. The
 * JSON side takes care that 64-bit counters survive the round trip, writing large ones as text,
 * and raises a decoding error for values that are no valid count. Field names must match between
 * writing and reading.
 */
#include "System/NVMeHealthLog.h"

#include "Store/JsonCoding.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

constexpr int kelvinOffset = 273;

// Does no bounds check; the caller must make sure that the bytes from the offset on exist.
// Unaligned offsets are fine.
template <typename T>
T little(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// Both powers of two are exact as doubles, whereas 2^64 - 1 would round up to 2^64, so the range
// checks compare against these.
constexpr double twoTo63 = 9223372036854775808.0;
constexpr double twoTo64 = 18446744073709551616.0;

// A JSON number keeps integers up to 2^63 - 1 exactly and a double would drop
// the low bits of anything larger, so such a count goes as its exact decimal
// digits in a string instead.
QJsonValue unsignedValue(quint64 value)
{
    // 9223372036854775807 is still written as a number; one more becomes the string
    // "9223372036854775808".
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return QJsonValue(qint64(value));
    return QJsonValue(QString::number(value));
}

[[noreturn]] void notACount(const QString& path, const QString& shown)
{
    throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                        QStringLiteral("%1 is not representable as an unsigned count").arg(shown));
}

// An integer number, the decimal-digit string written above, or a whole
// double from another writer; a double at or above 2^64 saturates.
quint64 toUnsigned(const QJsonValue& value, const QString& path)
{
    if (value.isString()) {
        const QString digits = value.toString();
        bool ok = false;
        const quint64 number = digits.toULongLong(&ok, 10);
        // Qt's parser also accepts a leading plus sign or surrounding spaces, so the digits are
        // checked separately: "+5" parses but is refused.
        const bool plainDigits = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        if (!ok || !plainDigits)
            notACount(path, QStringLiteral("Text <%1>").arg(digits));
        return number;
    }
    // A number held as an integer skips this branch and keeps its exact value. A whole double from
    // 2^63 up is converted here because it no longer fits a signed integer: 1e19 gives
    // 10000000000000000000. Smaller or fractional doubles go on to the signed conversion below.
    if (value.isDouble() && value.toVariant().typeId() != QMetaType::LongLong) {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::trunc(number) == number && number >= twoTo63)
            return number >= twoTo64 ? std::numeric_limits<quint64>::max() : quint64(number);
    }
    const qint64 number = json::toInt64(value, path);
    // Without this check the cast would turn -1 into 18446744073709551615.
    if (number < 0)
        notACount(path, QStringLiteral("Number %1").arg(number));
    return quint64(number);
}

quint32 toMinutes(const QJsonValue& value, const QString& path)
{
    const quint64 number = toUnsigned(value, path);
    // Checked before narrowing, which would otherwise turn 4294967296 into 0.
    if (number > std::numeric_limits<quint32>::max())
        notACount(path, QStringLiteral("Number %1").arg(number));
    return quint32(number);
}

} // namespace

std::optional<NVMeHealthLog> NVMeHealthLog::fromBytes(const QByteArray& bytes)
{
    // The fixed offsets below rely on this check; the last field read ends at byte 200.
    if (bytes.size() < pageSize)
        return std::nullopt;
    NVMeHealthLog log;
    log.criticalWarning = quint8(bytes[0]);
    const quint16 kelvins = little<quint16>(bytes, 1);
    // The log gives kelvins, so 310 becomes 37 °C. A reading of 0 stays 0 instead of turning into
    // -273.
    log.temperatureCelsius = kelvins == 0 ? 0 : int(kelvins) - kelvinOffset;
    log.availableSpare = quint8(bytes[3]);
    log.availableSpareThreshold = quint8(bytes[4]);
    log.percentageUsed = quint8(bytes[5]);
    // The page holds these counters in 16 bytes, of which the lower 8 are read. Multiplying as
    // doubles avoids 64-bit overflow, at the price of exactness for very large totals.
    log.bytesRead = double(little<quint64>(bytes, 32)) * bytesPerDataUnit;
    log.bytesWritten = double(little<quint64>(bytes, 48)) * bytesPerDataUnit;
    log.powerCycles = little<quint64>(bytes, 112);
    log.powerOnHours = little<quint64>(bytes, 128);
    log.unsafeShutdowns = little<quint64>(bytes, 144);
    log.mediaErrors = little<quint64>(bytes, 160);
    log.errorLogEntries = little<quint64>(bytes, 176);
    log.warningTemperatureMinutes = little<quint32>(bytes, 192);
    log.criticalTemperatureMinutes = little<quint32>(bytes, 196);
    return log;
}

QJsonObject NVMeHealthLog::toJson() const
{
    // The minute counters are widened to 64 bits first, so values above 2147483647 stay positive.
    return QJsonObject{
        {QStringLiteral("criticalWarning"), int(criticalWarning)},
        {QStringLiteral("temperatureCelsius"), temperatureCelsius},
        {QStringLiteral("availableSpare"), availableSpare},
        {QStringLiteral("availableSpareThreshold"), availableSpareThreshold},
        {QStringLiteral("percentageUsed"), percentageUsed},
        {QStringLiteral("bytesRead"), json::fromDouble(bytesRead, QStringLiteral("bytesRead"))},
        {QStringLiteral("bytesWritten"), json::fromDouble(bytesWritten, QStringLiteral("bytesWritten"))},
        {QStringLiteral("powerCycles"), unsignedValue(powerCycles)},
        {QStringLiteral("powerOnHours"), unsignedValue(powerOnHours)},
        {QStringLiteral("unsafeShutdowns"), unsignedValue(unsafeShutdowns)},
        {QStringLiteral("mediaErrors"), unsignedValue(mediaErrors)},
        {QStringLiteral("errorLogEntries"), unsignedValue(errorLogEntries)},
        {QStringLiteral("warningTemperatureMinutes"), qint64(warningTemperatureMinutes)},
        {QStringLiteral("criticalTemperatureMinutes"), qint64(criticalTemperatureMinutes)},
    };
}

NVMeHealthLog NVMeHealthLog::fromJson(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = json::toObject(value, path);
    auto integer = [&](const char* key) { return json::read(object, QString::fromLatin1(key), path, json::toInt64); };
    // Counters go through toUnsigned, which also accepts the text form that toJson writes for
    // large values; the plain integer reader above is used for the small fields.
    auto count = [&](const char* key) { return json::read(object, QString::fromLatin1(key), path, toUnsigned); };
    NVMeHealthLog log;
    log.criticalWarning = quint8(integer("criticalWarning"));
    log.temperatureCelsius = int(integer("temperatureCelsius"));
    log.availableSpare = int(integer("availableSpare"));
    log.availableSpareThreshold = int(integer("availableSpareThreshold"));
    log.percentageUsed = int(integer("percentageUsed"));
    log.bytesRead = json::read(object, QStringLiteral("bytesRead"), path, json::toDouble);
    log.bytesWritten = json::read(object, QStringLiteral("bytesWritten"), path, json::toDouble);
    log.powerCycles = count("powerCycles");
    log.powerOnHours = count("powerOnHours");
    log.unsafeShutdowns = count("unsafeShutdowns");
    log.mediaErrors = count("mediaErrors");
    log.errorLogEntries = count("errorLogEntries");
    log.warningTemperatureMinutes = json::read(object, QStringLiteral("warningTemperatureMinutes"), path, toMinutes);
    log.criticalTemperatureMinutes = json::read(object, QStringLiteral("criticalTemperatureMinutes"), path, toMinutes);
    return log;
}

} // namespace velmora
