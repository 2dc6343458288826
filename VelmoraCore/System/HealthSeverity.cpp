/*
 * Turns a severity into its stored number and back, and rejects a number that matches no severity.
 */
#include "System/HealthSeverity.h"

#include "Store/JsonCoding.h"

namespace velmora {

int toRaw(HealthSeverity severity)
{
    return int(severity);
}

template <>
QList<HealthSeverity> allCases<HealthSeverity>()
{
    return {HealthSeverity::good, HealthSeverity::info, HealthSeverity::warning, HealthSeverity::critical};
}

QJsonValue toJson(HealthSeverity severity)
{
    return toRaw(severity);
}

HealthSeverity healthSeverityFromJson(const QJsonValue& value, const QString& path)
{
    const qint64 raw = json::toInt64(value, path);
    // The narrowing to int can drop high bits, so the number must survive it unchanged: 4294967297
    // becomes 1 but is refused, not read as info.
    if (const auto severity = fromRaw<HealthSeverity>(int(raw)); severity && raw == int(raw))
        return *severity;
    throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                        QStringLiteral("Cannot initialize HealthSeverity from invalid Int value %1").arg(raw));
}

} // namespace velmora
