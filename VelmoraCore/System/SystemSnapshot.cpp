/*
 * Converts a SystemSnapshot to a JSON object and back. Both directions spell out the same key
 * names, so a key must be changed in both together. Absent optional fields are skipped when
 * writing and go through optionalMember when reading, while the required ones are always written
 * and are read through json::read or json::required. Readers receive the value along with its
 * coding path, so that a decoding error can tell where it arose.
 */
#include "System/SystemSnapshot.h"

#include "Store/JsonCoding.h"

#include <limits>

namespace velmora {

namespace {

// The number is read as 64 bits and checked before the cast, so 3000000000 is refused with an
// error instead of turning into some other int.
int toInt(const QJsonValue& value, const QString& path)
{
    const qint64 number = json::toInt64(value, path);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                            QStringLiteral("Number %1 does not fit in Int").arg(number));
    return int(number);
}

// The result type follows from the reader: toInt gives an optional int, json::toDate an optional
// date. Only an absent value becomes nullopt; when a value is there but the reader rejects it, the
// exception passes through to the caller.
template <typename Reader>
auto optionalMember(const QJsonObject& object, const char* key, const QString& path, Reader reader)
    -> std::optional<decltype(reader(QJsonValue(), path))>
{
    const QString name = QString::fromLatin1(key);
    if (const auto value = json::optional(object, name))
        return reader(*value, json::memberPath(path, name));
    return std::nullopt;
}

} // namespace

QJsonObject SystemSnapshot::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("date"), json::dateText(date, QStringLiteral("date")));
    if (bootTime)
        object.insert(QStringLiteral("bootTime"), json::dateText(*bootTime, QStringLiteral("bootTime")));
    if (startupSeconds)
        object.insert(QStringLiteral("startupSeconds"), json::fromDouble(*startupSeconds, QStringLiteral("startupSeconds")));
    // Written even when the list is empty, because fromJson requires the key. The same holds for
    // the crash map and the panic count below.
    object.insert(QStringLiteral("autoStartItems"), QJsonArray::fromStringList(autoStartItems));
    if (freeBytes)
        object.insert(QStringLiteral("freeBytes"), *freeBytes);
    if (totalBytes)
        object.insert(QStringLiteral("totalBytes"), *totalBytes);
    if (disk)
        object.insert(QStringLiteral("disk"), disk->toJson());
    if (ssdTemperature)
        object.insert(QStringLiteral("ssdTemperature"), *ssdTemperature);
    if (batteryMaxCapacityPercent)
        object.insert(QStringLiteral("batteryMaxCapacityPercent"), *batteryMaxCapacityPercent);
    if (batteryCycles)
        object.insert(QStringLiteral("batteryCycles"), *batteryCycles);
    QJsonObject crashes;
    for (auto it = crashesLast7Days.cbegin(); it != crashesLast7Days.cend(); ++it)
        crashes.insert(it.key(), it.value());
    object.insert(QStringLiteral("crashesLast7Days"), crashes);
    object.insert(QStringLiteral("panicsLast30Days"), panicsLast30Days);
    // JSON has no form for NaN or infinity, so doubles go through json::fromDouble rather than
    // straight into the object.
    if (latencyMs)
        object.insert(QStringLiteral("latencyMs"), json::fromDouble(*latencyMs, QStringLiteral("latencyMs")));
    return object;
}

SystemSnapshot SystemSnapshot::fromJson(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = json::toObject(value, path);
    SystemSnapshot snapshot;
    // No field depends on another; the order only decides which error is thrown first when several
    // are wrong. An exception discards the partly filled snapshot, so a caller gets a complete one
    // or none.
    snapshot.date = json::read(object, QStringLiteral("date"), path, json::toDate);
    snapshot.bootTime = optionalMember(object, "bootTime", path, json::toDate);
    snapshot.startupSeconds = optionalMember(object, "startupSeconds", path, json::toDouble);
    snapshot.autoStartItems = json::read(object, QStringLiteral("autoStartItems"), path, json::toStringList);
    snapshot.freeBytes = optionalMember(object, "freeBytes", path, json::toInt64);
    snapshot.totalBytes = optionalMember(object, "totalBytes", path, json::toInt64);
    snapshot.disk = optionalMember(object, "disk", path, [](const QJsonValue& v, const QString& p) {
        return DiskHealthSample::fromJson(v, p);
    });
    snapshot.ssdTemperature = optionalMember(object, "ssdTemperature", path, toInt);
    snapshot.batteryMaxCapacityPercent = optionalMember(object, "batteryMaxCapacityPercent", path, toInt);
    snapshot.batteryCycles = optionalMember(object, "batteryCycles", path, toInt);
    // Kept apart because it is used twice: for an error about the object itself and as the base of
    // each entry's path.
    const QString crashesPath = json::memberPath(path, QStringLiteral("crashesLast7Days"));
    const QJsonObject crashes =
        json::toObject(json::required(object, QStringLiteral("crashesLast7Days"), path), crashesPath);
    // Each application's name is added to the path, so an error points to the one count at fault.
    // A single bad count rejects the whole snapshot.
    for (auto it = crashes.constBegin(); it != crashes.constEnd(); ++it)
        snapshot.crashesLast7Days.insert(it.key(), toInt(it.value(), json::memberPath(crashesPath, it.key())));
    snapshot.panicsLast30Days = json::read(object, QStringLiteral("panicsLast30Days"), path, toInt);
    snapshot.latencyMs = optionalMember(object, "latencyMs", path, json::toDouble);
    return snapshot;
}

} // namespace velmora
