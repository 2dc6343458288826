/*
 * Pins the JSON form of SystemSnapshot by writing snapshots with toJson, reading them back with
 * fromJson and comparing the two. The cases run from a snapshot without optional values to one
 * with twelve keys, then to objects with a null, an unknown, a missing or a wrongly typed key.
 * They share one UTC date on a whole second, because the stored date keeps nothing finer.
 */
#include "Store/JsonCoding.h"
#include "System/SystemSnapshot.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QDateTime kDate(QDate(2026, 3, 1), QTime(12, 0, 5), Qt::UTC);

} // namespace

TEST(SystemSnapshot, AllOptionalsAbsentWritesFourKeys)
{
    SystemSnapshot snapshot;
    snapshot.date = kDate;
    const QJsonObject object = snapshot.toJson();
    EXPECT_EQ(QJsonDocument(object).toJson(QJsonDocument::Compact),
              QByteArray(R"({"autoStartItems":[],"crashesLast7Days":{},"date":"2026-03-01T12:00:05Z",)"
                         R"("panicsLast30Days":0})"));
    EXPECT_EQ(SystemSnapshot::fromJson(object), snapshot);
}

TEST(SystemSnapshot, FullRoundTripNullsAndRequiredKeys)
{
    SystemSnapshot snapshot;
    snapshot.date = kDate;
    snapshot.bootTime = kDate.addSecs(-3600);
    snapshot.startupSeconds = 21.5;
    snapshot.autoStartItems = {"a.desktop", "b.service"};
    snapshot.freeBytes = 5'000'000'000'000;
    snapshot.totalBytes = 9'000'000'000'000;
    snapshot.disk = DiskHealthSample{kDate, "key", 4, 0, 38, 1.5e12};
    snapshot.batteryMaxCapacityPercent = 91;
    snapshot.batteryCycles = 0;
    snapshot.crashesLast7Days = {{"my.app", 2}};
    snapshot.panicsLast30Days = 1;
    snapshot.latencyMs = 12.25;
    const QJsonObject object = snapshot.toJson();
    // Four required keys plus the eight optionals set above. batteryCycles is 0 and still counts,
    // so a zero is written and not taken for absent.
    EXPECT_EQ(object.size(), 12);
    EXPECT_EQ(SystemSnapshot::fromJson(object), snapshot);

    SystemSnapshot bare;
    bare.date = kDate;
    QJsonObject nulls = bare.toJson();
    // An explicit null reads as absent, and the unknown key below is passed over without an
    // exception.
    nulls.insert("latencyMs", QJsonValue::Null);
    nulls.insert("unknown", 5);
    EXPECT_EQ(SystemSnapshot::fromJson(nulls).latencyMs, std::nullopt);

    for (const char* key : {"date", "autoStartItems", "crashesLast7Days", "panicsLast30Days"}) {
        SCOPED_TRACE(key);
        QJsonObject missing = object;
        missing.remove(QString::fromLatin1(key));
        EXPECT_THROW(SystemSnapshot::fromJson(missing), DecodingError);
    }
    QJsonObject wrong = object;
    wrong.insert("freeBytes", "lots");
    EXPECT_THROW(SystemSnapshot::fromJson(wrong), DecodingError);
}

TEST(SystemSnapshot, FractionsOfSecondsAreNotStored)
{
    SystemSnapshot snapshot;
    snapshot.date = kDate.addMSecs(250);
    const SystemSnapshot read = SystemSnapshot::fromJson(snapshot.toJson());
    // The 250 ms are gone after the round trip, so only whole-second dates compare equal.
    EXPECT_EQ(read.date, kDate);
    EXPECT_NE(read, snapshot);
}
