#pragma once

#include "System/DiskInfo.h"
#include "System/HealthAlert.h"
#include "System/SystemSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {
class DiagnosticsLog;
struct NetworkEndpoints;
}

namespace velmora::app {

// Everything the health screens read of the machine, handed to AppModel at
// launch: the real readers in the application, fixtures in tests and in the
// screenshots tool (the real probe pings a public address and reads every
// disk). The readings block and run on the thread pool; `now` is called on
// the main thread. Every member is set.
struct HealthServices {
    // The full hourly reading; with `measureLatency` it pings three times.
    std::function<SystemSnapshot(bool measureLatency, const QDateTime& now)> snapshot;
    // The cheap reading repeated while live values are on screen.
    std::function<SystemSnapshot(const QDateTime& now)> liveSnapshot;
    // The alert conditions that hold now (home space, internal disk, battery).
    std::function<QList<HealthAlert>(const QDateTime& now)> alerts;
    // Every physical disk with its health data.
    std::function<QList<DiskInfo>()> readDisks;
    // The whole disks under the home folder's file system.
    std::function<QStringList()> homeDisks;
    // Free bytes of the home volume; absent when unreadable.
    std::function<std::optional<qint64>()> homeFreeBytes;
    // The clock.
    std::function<QDateTime()> now;

    // This machine, for the user whose home folder is `home`; the latency is
    // pinged against the first public DNS resolver of `endpoints` (none when
    // it has none) and, where ping gets no answer, timed as a TCP handshake
    // with the host of its connectivity check; `log` takes the startup
    // engine's lines and must outlive the services.
    static HealthServices system(const QString& home, const NetworkEndpoints& endpoints, DiagnosticsLog& log);
};

} // namespace velmora::app
