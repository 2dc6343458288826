/*
 * Builds health snapshots from kernel files under m_root, the disk reader, ping and the two
 * callbacks. snapshot and liveSnapshot each obtain a disk sample, a fallback temperature, a
 * latency and a panic count in their own way, then pass them to assemble, which adds the readings
 * both share. Boot time underlies the start-up figure: processStart adds a process's ticks to it,
 * and startupDuration measures from it to the desktop shell. The home folder's space is looked up
 * by the path as given, not below m_root.
 */
#include "System/SystemProbe.h"

#include "Platform/KernelFile.h"
#include "System/BatteryMonitor.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <unistd.h>

namespace velmora {

namespace {

// Desktop shells in the order they are looked for.
const char* const kDesktopShells[] = {"gnome-shell", "plasmashell", "xfce4-panel", "cinnamon", "mate-panel",
                                      "lxqt-panel"};
// Field 22 of /proc/<pid>/stat (start time in clock ticks), counted from
// the state field that follows the command's closing parenthesis (field 3).
constexpr int startTimeFieldAfterCommand = 22 - 3;
constexpr qint64 smallFileLimit = 64 * 1024;

// The whole trimmed text must be a number: "12ab" and empty text give nothing. A sign is accepted,
// so callers check the range themselves.
std::optional<qint64> integerText(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A file that has vanished gives an invalid date, which callers must test before computing an age.
QDateTime modified(const QString& path)
{
    return QFileInfo(path).lastModified().toUTC();
}

} // namespace

SystemProbe::SystemProbe(QString root, QString pingTarget, DiskHealthReader disks, Ping::Runner pingRunner, uint uid,
                         AutoStartReader autoStart, DelayFallback delayFallback)
    : m_root(std::move(root)),
      m_pingTarget(std::move(pingTarget)),
      m_disks(std::move(disks)),
      m_pingRunner(std::move(pingRunner)),
      m_uid(uid),
      m_autoStart(std::move(autoStart)),
      m_delayFallback(std::move(delayFallback))
{
}

SystemProbe::SystemProbe(QString pingTarget, AutoStartReader autoStart, DelayFallback delayFallback)
    : SystemProbe(QStringLiteral("/"), std::move(pingTarget), DiskHealthReader(), {}, currentUid(),
                  std::move(autoStart), std::move(delayFallback))
{
}

uint SystemProbe::currentUid()
{
    return ::getuid();
}

QString SystemProbe::path(const QString& absolute) const
{
    return KernelFile::under(m_root, absolute);
}

std::optional<QDateTime> SystemProbe::bootTime() const
{
    const std::optional<QByteArray> stat = KernelFile::read(path(QStringLiteral("/proc/stat")));
    if (!stat)
        return std::nullopt;
    for (const QByteArray& line : stat->split('\n')) {
        if (!line.startsWith("btime "))
            continue;
        // "btime " is six characters long, so the rest of the line is the number. The first such
        // line decides, even when its value is unusable.
        const auto seconds = integerText(QString::fromLatin1(line.mid(6)));
        if (!seconds || *seconds <= 0)
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
    }
    return std::nullopt;
}

std::optional<QDateTime> SystemProbe::processStart(qint64 pid) const
{
    const std::optional<QDateTime> boot = bootTime();
    const std::optional<QByteArray> stat =
        KernelFile::read(path(QStringLiteral("/proc/%1/stat").arg(pid)), smallFileLimit);
    if (!boot || !stat)
        return std::nullopt;
    // The command may hold spaces and parentheses: fields follow the last ")".
    const qsizetype close = stat->lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // With "42 (my (sh)) S 1 ..." the cut leaves "S 1 ...", so the state (field 3) has index 0 and
    // field 22 has index 19. simplified() removes the leading space, which would otherwise add an
    // empty first field and shift every index.
    const QList<QByteArray> fields = stat->mid(close + 1).simplified().split(' ');
    if (fields.size() <= startTimeFieldAfterCommand)
        return std::nullopt;
    const auto ticks = integerText(QString::fromLatin1(fields[startTimeFieldAfterCommand]));
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || *ticks < 0 || ticksPerSecond <= 0)
        return std::nullopt;
    // Multiplying before dividing keeps the part below a second: 1234 ticks at 100 per second give
    // 12340 ms.
    return boot->addMSecs(*ticks * 1000 / ticksPerSecond);
}

std::optional<double> SystemProbe::startupDuration(const QDateTime& boot) const
{
    const QString procFolder = path(QStringLiteral("/proc"));
    QList<qint64> pids;
    for (const QString& name : KernelFile::entries(procFolder)) {
        // integerText would also take a name such as "+5", so the first character must be a digit.
        // front() is reached only after a number was parsed, hence never on an empty name.
        if (const auto pid = integerText(name); pid && *pid > 0 && name.front().isDigit())
            pids.append(*pid);
    }
    std::sort(pids.begin(), pids.end());
    // The shell list is the outer loop, so its order outranks the process number: a gnome-shell
    // with a high pid is chosen before a plasmashell with a low one. Among processes of the same
    // shell the lowest pid is tried first.
    for (const char* shell : kDesktopShells) {
        for (qint64 pid : pids) {
            const QString folder = procFolder + u'/' + QString::number(pid);
            if (KernelFile::readText(folder + QStringLiteral("/comm")) != QString::fromLatin1(shell))
                continue;
            // A login screen may run the same shell under another account; such a process is
            // passed over and the search goes on.
            if (QFileInfo(folder).ownerId() != m_uid)
                continue;
            // The user's first matching shell settles the answer, even when that answer is
            // "absent". A shell restarted 1200 s after boot yields nothing, and no later process
            // is tried in its place.
            const std::optional<QDateTime> start = processStart(pid);
            if (!start)
                return std::nullopt;
            const double seconds = boot.msecsTo(*start) / 1000.0;
            if (seconds > 0 && seconds < maximumStartupSeconds)
                return seconds;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<VolumeCapacity> SystemProbe::volumeSpace(const QString& home)
{
    return VolumeSpace::of(home);
}

const DiskInfo* SystemProbe::chosenDisk(const QList<DiskInfo>& disks)
{
    const auto internalWithLog = std::find_if(disks.cbegin(), disks.cend(),
                                              [](const DiskInfo& disk) { return disk.isInternal && disk.nvme; });
    if (internalWithLog != disks.cend())
        return &*internalWithLog;
    const auto internal =
        std::find_if(disks.cbegin(), disks.cend(), [](const DiskInfo& disk) { return disk.isInternal; });
    return internal != disks.cend() ? &*internal : nullptr;
}

std::optional<BatteryHealth> SystemProbe::batteryHealth() const
{
    const std::optional<BatteryMonitor::Health> health = BatteryMonitor::health(m_root);
    if (!health || !health->percent)
        return std::nullopt;
    return BatteryHealth{*health->percent, health->cycles.value_or(0)};
}

QStringList SystemProbe::autoStartItems() const
{
    if (!m_autoStart)
        return {};
    QStringList items = m_autoStart();
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

QMap<QString, int> SystemProbe::crashReports(const QString& home, const QDateTime& now) const
{
    Q_UNUSED(home)
    QMap<QString, int> counts;
    const QString folder = path(QStringLiteral("/var/lib/systemd/coredump"));
    for (QString name : KernelFile::entries(folder)) {
        // The full path is built before `name`, a copy, loses its suffix below; the file's date is
        // read through this path later.
        const QString file = folder + u'/' + name;
        if (!name.startsWith(QLatin1String("core.")))
            continue;
        // A compression suffix would count as one more dotted part and shift the fields taken from
        // the right.
        for (QLatin1String suffix : {QLatin1String(".zst"), QLatin1String(".xz"), QLatin1String(".lz4")}) {
            if (name.endsWith(suffix)) {
                name.chop(suffix.size());
                break;
            }
        }
        // core.COMM.UID.BOOTID.PID.USEC, the command possibly holding dots:
        // the four fixed fields are taken from the right.
        QStringList parts = name.mid(5).split(u'.');
        // "core.my.app.1000.ab12.4242.1700000000" splits into six parts after "core."; taking
        // USEC, PID, BOOTID and UID off the end, in that order, leaves "my" and "app", joined
        // again as "my.app". Fewer than five parts leave no room for a command.
        if (parts.size() < 5)
            continue;
        const QString usec = parts.takeLast();
        const QString pid = parts.takeLast();
        const QString bootId = parts.takeLast();
        const auto uid = integerText(parts.takeLast());
        const QString command = parts.join(u'.');
        if (command.isEmpty() || !uid || *uid != qint64(m_uid) || !integerText(pid) || !integerText(usec)
            || bootId.isEmpty())
            continue;
        const QDateTime date = modified(file);
        // A report exactly 604800 s old is already out. One dated after `now` has a negative age
        // and counts.
        if (!date.isValid() || date.secsTo(now) >= crashWindowSeconds)
            continue;
        counts[command] += 1;
    }
    return counts;
}

int SystemProbe::panicReports(const QDateTime& now) const
{
    QStringList files;
    const QString archive = path(QStringLiteral("/var/lib/systemd/pstore"));
    // Records are looked for in two places: the archive, which has one folder per boot, and the
    // kernel's live store, which is flat.
    for (const QString& boot : KernelFile::entries(archive)) {
        for (const QString& name : KernelFile::entries(archive + u'/' + boot)) {
            if (name.startsWith(QLatin1String("dmesg")))
                files.append(archive + u'/' + boot + u'/' + name);
        }
    }
    const QString live = path(QStringLiteral("/sys/fs/pstore"));
    for (const QString& name : KernelFile::entries(live)) {
        if (name.startsWith(QLatin1String("dmesg-")))
            files.append(live + u'/' + name);
    }
    int count = 0;
    for (const QString& file : files) {
        const std::optional<QString> first = KernelFile::readText(file, smallFileLimit);
        // The store also keeps kernel logs of other events, such as an oops; only a record whose
        // text begins with "Panic" counts.
        if (!first || !first->startsWith(QLatin1String("Panic")))
            continue;
        const QDateTime date = modified(file);
        if (date.isValid() && date.secsTo(now) < panicWindowSeconds)
            ++count;
    }
    return count;
}

std::optional<double> SystemProbe::latency(int count, int timeoutSeconds) const
{
    // An empty target switches latency off altogether: the fallback is not asked either.
    if (m_pingTarget.isEmpty())
        return std::nullopt;
    const std::optional<PingResult> result = Ping::run(m_pingTarget, count, timeoutSeconds, m_pingRunner);
    if (result && result->avgMs)
        return result->avgMs;
    // No answer: many networks block ping while the internet works.
    return m_delayFallback ? m_delayFallback(timeoutSeconds) : std::nullopt;
}

SystemSnapshot SystemProbe::assemble(const QString& home, const QDateTime& now, std::optional<DiskHealthSample> disk,
                                     std::optional<int> ssdTemperature, std::optional<double> latencyMs,
                                     int panics) const
{
    SystemSnapshot snapshot;
    snapshot.date = now;
    snapshot.bootTime = bootTime();
    if (const auto space = volumeSpace(home)) {
        snapshot.freeBytes = space->free;
        snapshot.totalBytes = space->total;
    }
    if (const auto battery = batteryHealth()) {
        snapshot.batteryMaxCapacityPercent = battery->percent;
        snapshot.batteryCycles = battery->cycles;
    }
    // Must precede the next line, which moves `disk` away. The sample's temperature wins; the
    // sensor value is used only without a sample.
    snapshot.ssdTemperature = disk ? std::optional(disk->temperature) : ssdTemperature;
    snapshot.disk = std::move(disk);
    snapshot.latencyMs = latencyMs;
    // Start-up time is measured from boot, so without a boot time it stays absent.
    if (snapshot.bootTime)
        snapshot.startupSeconds = startupDuration(*snapshot.bootTime);
    snapshot.autoStartItems = autoStartItems();
    snapshot.crashesLast7Days = crashReports(home, now);
    snapshot.panicsLast30Days = panics;
    return snapshot;
}

namespace {

DiskHealthSample sampleOf(const NVMeHealthLog& log, const QString& key, const QDateTime& now)
{
    return DiskHealthSample{now, key, log.percentageUsed, log.mediaErrors, log.temperatureCelsius, log.bytesWritten};
}

} // namespace

SystemSnapshot SystemProbe::snapshot(const QString& home, bool measureLatency, const QDateTime& now) const
{
    const QList<DiskInfo> disks = m_disks.readAll();
    // `chosen` points into `disks`, so the list must stay alive and unchanged until the sample has
    // been copied out.
    const DiskInfo* chosen = chosenDisk(disks);
    std::optional<DiskHealthSample> sample;
    if (chosen && chosen->nvme)
        sample = sampleOf(*chosen->nvme, chosen->key, now);
    // Searches every internal disk, not just the chosen one, and takes the first that has a sensor
    // value. assemble ignores it when there is a sample.
    std::optional<int> sensor;
    for (const DiskInfo& disk : disks) {
        if (disk.isInternal && disk.sensorCelsius) {
            sensor = disk.sensorCelsius;
            break;
        }
    }
    const std::optional<double> latencyMs =
        measureLatency ? latency(snapshotPings, snapshotPingTimeout) : std::nullopt;
    return assemble(home, now, sample, sensor, latencyMs, panicReports(now));
}

SystemSnapshot SystemProbe::liveSnapshot(const QString& home, const QDateTime& now) const
{
    const QMap<QString, DiskHealthReader::NVMeEntry> nvme = m_disks.readNVMe();
    std::optional<DiskHealthSample> sample;
    std::optional<int> sensor;
    if (!nvme.isEmpty()) {
        // first() needs a non-empty map and gives the entry with the smallest key.
        sample = sampleOf(nvme.first().log, QString(), now);
    } else {
        // Without any NVMe log, the first sensor value found at least supplies a temperature.
        for (const DiskHealthReader::NVMeAccess& access : m_disks.readNVMeAccess()) {
            if (access.sensorCelsius) {
                sensor = access.sensorCelsius;
                break;
            }
        }
    }
    return assemble(home, now, sample, sensor, latency(livePings, livePingTimeout), 0);
}

} // namespace velmora
