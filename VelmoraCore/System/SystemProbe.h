#pragma once

#include "Platform/VolumeSpace.h"
#include "System/DiskHealthReader.h"
#include "System/Ping.h"
#include "System/SystemSnapshot.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>

namespace velmora {

// Battery wear: full-charge capacity as a share of the design capacity.
struct BatteryHealth {
    int percent = 0; // 0 to 100
    int cycles = 0;  // 0 when the battery reports none

    bool operator==(const BatteryHealth&) const = default;
};

// Takes the readings of a health snapshot from the running system, read
// under a root folder ("/" for this machine) so that tests use fixture trees.
// Every reading blocks while it reads and never throws: what cannot be read
// is absent, empty or zero. A value; its members are safe from any thread.
class SystemProbe {
public:
    // What starts by itself: the startup engine's enabled items
    // (StartupReport::enabledIdentifiers), so that every screen counts the
    // same programs. Called from the thread of the reading.
    using AutoStartReader = std::function<QStringList()>;
    // The delay measured another way where ping gets no answer (networks
    // that block ping): milliseconds, absent when that fails too. Given the
    // time-out in seconds; called from the thread of the reading.
    using DelayFallback = std::function<std::optional<double>(double timeoutSeconds)>;

    // Ages within which crash and panic reports count.
    static constexpr qint64 crashWindowSeconds = 604'800;
    static constexpr qint64 panicWindowSeconds = 2'592'000;
    // A desktop shell started this long after boot says nothing of start-up.
    static constexpr double maximumStartupSeconds = 600;
    static constexpr int snapshotPings = 3;
    static constexpr int snapshotPingTimeout = 3;
    static constexpr int livePings = 1;
    static constexpr int livePingTimeout = 1;

    // `pingTarget` is the IPv4 literal the latency is measured against (no
    // latency when empty), `delayFallback` what measures it when ping gets
    // no answer; `uid` the user whose crash reports count; without
    // `autoStart` no program counts as starting by itself.
    SystemProbe(QString root, QString pingTarget, DiskHealthReader disks, Ping::Runner pingRunner = {},
                uint uid = currentUid(), AutoStartReader autoStart = {}, DelayFallback delayFallback = {});
    // This machine, with the real disk reader and ping.
    explicit SystemProbe(QString pingTarget, AutoStartReader autoStart = {}, DelayFallback delayFallback = {});

    // The full hourly reading: disks, space, battery, start-up, auto-start
    // items, crashes, panics and, when asked, three pings.
    SystemSnapshot snapshot(const QString& home, bool measureLatency, const QDateTime& now) const;
    // The cheap reading: NVMe logs only, one ping, no panic scan (0).
    SystemSnapshot liveSnapshot(const QString& home, const QDateTime& now) const;

    // The boot time from "btime" of /proc/stat, in whole seconds.
    std::optional<QDateTime> bootTime() const;
    // The start of a process: boot time plus its start ticks of /proc/<pid>/stat.
    std::optional<QDateTime> processStart(qint64 pid) const;
    // Seconds from boot to the start of the user's desktop shell, when
    // strictly between 0 and 600.
    std::optional<double> startupDuration(const QDateTime& boot) const;
    static std::optional<VolumeCapacity> volumeSpace(const QString& home);
    // The first battery of the machine (not of a device such as a mouse).
    std::optional<BatteryHealth> batteryHealth() const;
    // The programs that start by itself, as the reader answers: unique, sorted.
    QStringList autoStartItems() const;
    // systemd-coredump reports of the user younger than 7 days, per program.
    QMap<QString, int> crashReports(const QString& home, const QDateTime& now) const;
    // Kernel panic records (pstore) younger than 30 days.
    int panicReports(const QDateTime& now) const;

    const DiskHealthReader& disks() const { return m_disks; }

    // The disk a snapshot describes: the first internal disk with an NVMe
    // log, else the first internal disk; null when there is none. Points
    // into `disks`.
    static const DiskInfo* chosenDisk(const QList<DiskInfo>& disks);

    static uint currentUid();

private:
    QString path(const QString& absolute) const;
    std::optional<double> latency(int count, int timeoutSeconds) const;
    SystemSnapshot assemble(const QString& home, const QDateTime& now, std::optional<DiskHealthSample> disk,
                            std::optional<int> ssdTemperature, std::optional<double> latencyMs, int panics) const;

    QString m_root;
    QString m_pingTarget;
    DiskHealthReader m_disks;
    Ping::Runner m_pingRunner;
    uint m_uid;
    AutoStartReader m_autoStart;
    DelayFallback m_delayFallback;
};

} // namespace velmora
