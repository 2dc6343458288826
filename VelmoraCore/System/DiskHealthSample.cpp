/*
 * Converts a stored disk health sample to JSON and back, using the same member names both ways.
 * The care goes into the numbers: the error counter is unsigned 64-bit, wider than a JSON integer
 * here, and percentages and temperatures must fit an int.
 */
#include "System/DiskHealthSample.h"

#include "Store/JsonCoding.h"

#include <limits>

namespace velmora {

QJsonObject DiskHealthSample::toJson() const
{
    // Error counts up to 2^63 - 1 are written as exact integers. Larger ones would turn negative
    // as qint64, so they are written as doubles and lose their lowest digits.
    return QJsonObject{
        {QStringLiteral("date"), json::dateText(date, QStringLiteral("date"))},
        {QStringLiteral("key"), key},
        {QStringLiteral("percentUsed"), percentUsed},
        {QStringLiteral("mediaErrors"),
         mediaErrors <= quint64(std::numeric_limits<qint64>::max()) ? QJsonValue(qint64(mediaErrors))
                                                                     : QJsonValue(double(mediaErrors))},
        {QStringLiteral("temperature"), temperature},
        {QStringLiteral("bytesWritten"), json::fromDouble(bytesWritten, QStringLiteral("bytesWritten"))},
    };
}

DiskHealthSample DiskHealthSample::fromJson(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = json::toObject(value, path);
    DiskHealthSample sample;
    sample.date = json::read(object, QStringLiteral("date"), path, json::toDate);
    sample.key = json::read(object, QStringLiteral("key"), path, json::toString);
    // Percentages and temperatures of an edited file may be any 64-bit
    // number; they are clamped to the range of int so that later
    // differences stay defined.
    auto clamped = [&](const char* key) {
        // Read in 64 bits first, so that 3,000,000,000 becomes 2,147,483,647 instead of wrapping
        // to a negative number.
        const qint64 raw = json::read(object, QString::fromLatin1(key), path, json::toInt64);
        return int(std::clamp<qint64>(raw, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    sample.percentUsed = clamped("percentUsed");
    const QJsonValue errors = json::required(object, QStringLiteral("mediaErrors"), path);
    // Counterpart of the double written for very large counts. The limit lies just below 2^63
    // (about 9.223e18), so such values never reach the signed conversion.
    if (errors.isDouble() && errors.toDouble() >= 9.2e18)
        sample.mediaErrors = quint64(errors.toDouble());
    else
        sample.mediaErrors = quint64(json::toInt64(errors, json::memberPath(path, QStringLiteral("mediaErrors"))));
    sample.temperature = clamped("temperature");
    sample.bytesWritten = json::read(object, QStringLiteral("bytesWritten"), path, json::toDouble);
    return sample;
}

} // namespace velmora
