#include "AppModel/HealthServices.h"

#include "Cleaning/StartupManager.h"
#include "Network/NetworkEndpoints.h"
#include "Network/Reachability.h"
#include "Platform/BackingDisks.h"
#include "Platform/VolumeSpace.h"
#include "System/DiskHealthReader.h"
#include "System/HealthAlertEngine.h"
#include "System/SystemProbe.h"

#include <QElapsedTimer>

#include <memory>
#include <mutex>

namespace velmora::app {

namespace {

// A list of what starts by itself read this recently serves again.
constexpr qint64 autoStartReuseMs = 60'000;
constexpr int httpPort = 80;
constexpr int httpsPort = 443;

// What starts by itself is what the startup programs screen lists. The
// startup engine runs systemctl twice, and the live readings come every few
// seconds: they share one list for a minute.
SystemProbe::AutoStartReader startupPrograms(DiagnosticsLog& log)
{
    struct Cache {
        std::mutex mutex; // guards both fields; held while the list is read
        QStringList items;
        QElapsedTimer age;
    };
    return [cache = std::make_shared<Cache>(), startup = StartupManager::forThisSystem(log)] {
        const std::lock_guard guard(cache->mutex);
        if (!cache->age.isValid() || cache->age.hasExpired(autoStartReuseMs)) {
            cache->items = startup.scan().enabledIdentifiers();
            cache->age.start();
        }
        return cache->items;
    };
}

// Where ping is blocked the delay is the handshake with the host the
// network doctor's web check reaches.
SystemProbe::DelayFallback handshakeDelay(const ConnectivityCheck& check)
{
    const QString host = check.url.host();
    const int port = check.url.port(check.url.scheme() == u"https" ? httpsPort : httpPort);
    return [host, port](double timeoutSeconds) {
        return Reachability::connectMs(host, std::uint16_t(port), timeoutSeconds);
    };
}

} // namespace

HealthServices HealthServices::system(const QString& home, const NetworkEndpoints& endpoints, DiagnosticsLog& log)
{
    // One probe shared by the readings: a value whose members are safe from
    // any thread.
    const auto probe = std::make_shared<const SystemProbe>(endpoints.publicDNS.value(0), startupPrograms(log),
                                                           handshakeDelay(endpoints.connectivityCheck));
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
