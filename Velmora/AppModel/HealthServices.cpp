#include "AppModel/HealthServices.h"

#include "Cleaning/StartupManager.h"
#include "Platform/BackingDisks.h"
#include "Platform/VolumeSpace.h"
#include "System/DiskHealthReader.h"
#include "System/HealthAlertEngine.h"
#include "System/SystemProbe.h"

#include <memory>

namespace velmora::app {

HealthServices HealthServices::system(const QString& home, const QString& pingTarget, DiagnosticsLog& log)
{
    // What starts by itself is what the startup programs screen lists.
    SystemProbe::AutoStartReader autoStart = [startup = StartupManager::forThisSystem(log)] {
        return startup.scan().enabledIdentifiers();
    };
    // One probe shared by the readings: a value whose members are safe from
    // any thread.
    const auto probe = std::make_shared<const SystemProbe>(pingTarget, std::move(autoStart));
    HealthServices services;
    services.snapshot = [probe, home](bool measureLatency, const QDateTime& now) {
        return probe->snapshot(home, measureLatency, now);
    };
    services.liveSnapshot = [probe, home](const QDateTime& now) { return probe->liveSnapshot(home, now); };
    services.alerts = [probe, home](const QDateTime& now) { return HealthAlertEngine::probe(*probe, home, now); };
    services.readDisks = [] { return DiskHealthReader().readAll(); };
    services.homeDisks = [home] { return BackingDisks::ofPath(home); };
    services.homeFreeBytes = [home]() -> std::optional<qint64> {
        const std::optional<VolumeCapacity> capacity = VolumeSpace::of(home);
        return capacity ? std::optional<qint64>(capacity->free) : std::nullopt;
    };
    services.now = [] { return QDateTime::currentDateTimeUtc(); };
    return services;
}

} // namespace velmora::app
