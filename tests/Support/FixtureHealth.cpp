/*
 * Builds health services out of lambdas with constant answers, so that code under test gets the
 * same disk and auto-start readings on every machine and only the dates vary.
 */
#include "Support/FixtureHealth.h"

namespace velmora::test {

SystemSnapshot fixtureSnapshot(const QDateTime& now)
{
    SystemSnapshot snapshot;
    snapshot.date = now;
    snapshot.freeBytes = 100'000'000'000;
    snapshot.totalBytes = 500'000'000'000;
    snapshot.autoStartItems = {QStringLiteral("fixture.desktop")};
    return snapshot;
}

app::HealthServices fixtureHealth()
{
    app::HealthServices services;
    // The flag is ignored: both of its values give the same snapshot.
    services.snapshot = [](bool, const QDateTime& now) { return fixtureSnapshot(now); };
    services.liveSnapshot = [](const QDateTime& now) { return fixtureSnapshot(now); };
    services.alerts = [](const QDateTime&) { return QList<HealthAlert>(); };
    services.readDisks = [] { return QList<DiskInfo>(); };
    services.homeDisks = [] { return QStringList(); };
    // Equal to freeBytes in fixtureSnapshot, so that the two readings of free space agree.
    services.homeFreeBytes = [] { return std::optional<qint64>(100'000'000'000); };
    services.now = [] { return QDateTime::currentDateTimeUtc(); };
    return services;
}

} // namespace velmora::test
