/*
 * Converts a disk record to a JSON object and back. Both directions spell out the same key names,
 * so a key renamed in one must be renamed in the other. Eight keys are written every time and
 * required when reading; the other three are written when they carry something, and a record
 * without them keeps the field's default.
 */
#include "System/DiskInfo.h"

#include "Store/JsonCoding.h"

namespace velmora {

QJsonObject DiskInfo::toJson() const
{
    QJsonObject object{
        {QStringLiteral("bsdName"), bsdName},
        {QStringLiteral("model"), model},
        {QStringLiteral("protocolName"), protocolName},
        {QStringLiteral("isInternal"), isInternal},
        {QStringLiteral("isSolidState"), isSolidState},
        {QStringLiteral("sizeBytes"), sizeBytes},
        {QStringLiteral("smartStatus"), smartStatus},
        {QStringLiteral("key"), key},
    };
    if (nvme)
        object.insert(QStringLiteral("nvme"), nvme->toJson());
    if (healthLogNeedsAdmin)
        object.insert(QStringLiteral("healthLogNeedsAdmin"), true);
    // The test is whether a reading exists, not its value, so a sensor at 0 °C is still written.
    if (sensorCelsius)
        object.insert(QStringLiteral("sensorCelsius"), *sensorCelsius);
    return object;
}

DiskInfo DiskInfo::fromJson(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = json::toObject(value, path);
    DiskInfo disk;
    disk.bsdName = json::read(object, QStringLiteral("bsdName"), path, json::toString);
    disk.model = json::read(object, QStringLiteral("model"), path, json::toString);
    disk.protocolName = json::read(object, QStringLiteral("protocolName"), path, json::toString);
    disk.isInternal = json::read(object, QStringLiteral("isInternal"), path, json::toBool);
    disk.isSolidState = json::read(object, QStringLiteral("isSolidState"), path, json::toBool);
    disk.sizeBytes = json::read(object, QStringLiteral("sizeBytes"), path, json::toInt64);
    disk.smartStatus = json::read(object, QStringLiteral("smartStatus"), path, json::toString);
    // The nested log gets the path extended by its own key, so that an error inside it can be
    // placed within the whole document.
    if (const auto nvme = json::optional(object, QStringLiteral("nvme")))
        disk.nvme = NVMeHealthLog::fromJson(*nvme, json::memberPath(path, QStringLiteral("nvme")));
    disk.key = json::read(object, QStringLiteral("key"), path, json::toString);
    // Older or ordinary records lack this key, which leaves the flag false.
    if (const auto denied = json::optional(object, QStringLiteral("healthLogNeedsAdmin")))
        disk.healthLogNeedsAdmin = json::toBool(*denied, json::memberPath(path, QStringLiteral("healthLogNeedsAdmin")));
    if (const auto celsius = json::optional(object, QStringLiteral("sensorCelsius")))
        disk.sensorCelsius = int(json::toInt64(*celsius, json::memberPath(path, QStringLiteral("sensorCelsius"))));
    return disk;
}

} // namespace velmora
