/*
 * Gathers the state of a machine from fixture folders and checks each reading of SystemProbe: boot
 * and startup time, battery, programs that start by themselves, crashes, panics, SSD temperature,
 * network delay and disk space. The root folder, ping runner, disk reader, startup reader and
 * delay fallback are passed in, so tests can replace them with files and lambdas. snapshot() and
 * liveSnapshot() combine the single readings; the live one leaves panics out and pings more
 * briefly. Where age matters, a fixed present time and modification times set by hand decide the
 * result.
 */
#include "Cleaning/StartupManager.h"
#include "Platform/NVMeLogSource.h"
#include "Platform/SystemTrash.h"
#include "Platform/SmartStatusSource.h"
#include "Store/DiagnosticsLog.h"
#include "Support/TestEnv.h"
#include "System/SystemProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

// A fixed present keeps ages and window limits the same on each run.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
constexpr qint64 kBoot = 1'772'000'000;

class NoLogs : public NVMeLogSource {
public:
    std::optional<QByteArray> healthLog(const QString&) const override { return std::nullopt; }
};
class NoSmart : public SmartStatusSource {
public:
    QString status(const QString&) const override { return QStringLiteral("Not Supported"); }
};

// Leaves the startup reader and the delay fallback at their defaults; tests that need them build
// the probe themselves.
SystemProbe probeOver(const QString& root, const QString& target = {}, Ping::Runner runner = {})
{
    return SystemProbe(root, target, DiskHealthReader(root, std::make_shared<NoLogs>(), std::make_shared<NoSmart>()),
                       std::move(runner));
}

// Call this after the file's last write, since writing sets the modification time anew, and while
// the file can still be opened. A failed ASSERT ends only this helper, not the calling test.
void setModified(const QString& path, const QDateTime& date)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
}

// A /proc/<pid>/stat line whose start time (field 22) is `ticks`.
QByteArray statLine(qint64 pid, const QByteArray& command, qint64 ticks)
{
    QByteArray line = QByteArray::number(pid) + " (" + command + ") S";
    // The state letter above is field 3; the loop fills 4 to 21, which puts ticks in field 22.
    for (int field = 4; field <= 21; ++field)
        line += " 0";
    return line + " " + QByteArray::number(ticks) + " 0 0\n";
}

} // namespace

TEST(SystemProbe, BootTimeAndStartupFromProc)
{
    TestFolder folder;
    const long hz = ::sysconf(_SC_CLK_TCK);
    folder.write("root/proc/stat", "cpu 1 2 3\nbtime " + QByteArray::number(kBoot) + "\nprocesses 5\n");
    folder.write("root/proc/10/comm", "xfce4-panel\n");
    folder.write("root/proc/10/stat", statLine(10, "xfce4-panel", 30 * hz));
    folder.write("root/proc/20/comm", "gnome-shell\n");
    // The name in this line differs from the one in comm, so the shell has to be recognised from
    // comm, and the fields counted from the last parenthesis.
    folder.write("root/proc/20/stat", statLine(20, "gnome) (shell", 25 * hz));
    const SystemProbe probe = probeOver(folder.file("root"));
    const QDateTime boot = QDateTime::fromSecsSinceEpoch(kBoot, Qt::UTC);
    EXPECT_EQ(probe.bootTime(), boot);
    EXPECT_EQ(probe.processStart(20), boot.addSecs(25));
    // gnome-shell comes first in the list of shells, whatever its process id.
    EXPECT_EQ(probe.startupDuration(boot), 25.0);
    folder.write("root/proc/20/stat", statLine(20, "gnome-shell", 700 * hz));
    // 700 s is too long to count as startup. The panel that started at 30 s is still there, so a
    // late first shell isn't replaced by the next one.
    EXPECT_EQ(probe.startupDuration(boot), std::nullopt);
    EXPECT_EQ(probeOver(folder.file("none")).bootTime(), std::nullopt);
}

TEST(SystemProbe, BatteryOfTheMachineOnly)
{
    TestFolder folder;
    folder.write("root/sys/class/power_supply/hidpp_battery_0/type", "Battery\n");
    // The scope marks a battery of an attached device, which is passed over; counted, it would
    // give a health of 10 %.
    folder.write("root/sys/class/power_supply/hidpp_battery_0/scope", "Device\n");
    folder.write("root/sys/class/power_supply/hidpp_battery_0/energy_full", "1\n");
    folder.write("root/sys/class/power_supply/hidpp_battery_0/energy_full_design", "10\n");
    folder.write("root/sys/class/power_supply/AC/type", "Mains\n");
    const SystemProbe probe = probeOver(folder.file("root"));
    EXPECT_EQ(probe.batteryHealth(), std::nullopt);

    folder.write("root/sys/class/power_supply/BAT0/type", "Battery\n");
    folder.write("root/sys/class/power_supply/BAT0/charge_full", "4100000\n");
    folder.write("root/sys/class/power_supply/BAT0/charge_full_design", "5000000\n");
    // 4100000 of 5000000 is 82 %, and a missing cycle count reads as 0.
    EXPECT_EQ(probe.batteryHealth(), (BatteryHealth{82, 0}));
    folder.write("root/sys/class/power_supply/BAT0/energy_full", "60000000\n");
    folder.write("root/sys/class/power_supply/BAT0/energy_full_design", "50000000\n");
    folder.write("root/sys/class/power_supply/BAT0/cycle_count", "312\n");
    // The energy pair now wins over the charge pair still in the folder. 60000000 of 50000000
    // would be 120 %, which is capped at 100.
    EXPECT_EQ(probe.batteryHealth(), (BatteryHealth{100, 312}));
    folder.write("root/sys/class/power_supply/BAT0/energy_full_design", "0\n");
    // A design value of 0 can't be a divisor. The result is empty and does not go back to the 82 %
    // of the charge pair.
    EXPECT_EQ(probe.batteryHealth(), std::nullopt);
}

TEST(SystemProbe, AutoStartItemsAreTheStartupEnginesEnabledItems)
{
    TestFolder folder;
    const QString root = folder.file("root");
    const QString home = folder.home();
    // Login items: enabled, switched off in two ways, and not an application.
    folder.write("home/.config/autostart/org.example.Chat.desktop", "[Desktop Entry]\nType=Application\nName=Chat\nExec=chat\n");
    folder.write("home/.config/autostart/off.desktop", "[Desktop Entry]\nType=Application\nName=Off\nExec=off\nHidden=true\n");
    folder.write("home/.config/autostart/gnome-off.desktop",
                 "[Desktop Entry]\nType=Application\nName=G\nExec=g\nX-GNOME-Autostart-enabled=false\n");
    folder.write("root/etc/xdg/autostart/tracker.desktop", "[Desktop Entry]\nType=Application\nName=Tracker\nExec=tracker\n");
    // Services: the user's own (one on, one off) and an administrator's.
    folder.write("home/.config/systemd/user/sync.service", "[Unit]\nDescription=Sync\n");
    folder.write("home/.config/systemd/user/idle.service", "[Unit]\nDescription=Idle\n");
    folder.write("root/etc/systemd/system/backup.service", "[Unit]\nDescription=Backup\n");
    // The distribution's units enabled through "*.wants" links are the
    // system's own: the startup programs screen does not list them, so no
    // reading counts them.
    folder.mkdir("root/etc/systemd/system/multi-user.target.wants");
    for (const char* unit : {"ssh.service", "cron.service", "rsyslog.service", "cups.service"})
        test::makeLink(QStringLiteral("/lib/systemd/system/") + unit,
                       folder.file(QStringLiteral("root/etc/systemd/system/multi-user.target.wants/") + unit));

    DiagnosticsLog log;
    StartupManager::Locations locations;
    locations.system = StartupManager::System::systemd;
    locations.userAgentsFolder = home + "/.config/systemd/user";
    locations.globalAgentsFolder = root + "/etc/systemd/user";
    locations.daemonsFolder = root + "/etc/systemd/system";
    locations.autostartFolder = home + "/.config/autostart";
    locations.systemAutostartFolders = {root + "/etc/xdg/autostart"};
    // systemctl cannot answer for these folders here: its listing is given.
    const auto systemctl = [](const QString&, const QStringList& arguments) {
        if (arguments.contains("--user"))
            return CommandResult{0, "sync.service enabled enabled\nidle.service disabled enabled\n", ""};
        return CommandResult{0, "backup.service enabled enabled\nssh.service enabled enabled\n", ""};
    };
    const StartupManager startup(locations, 0, systemctl, folder.file("remembered.json"),
                                 std::make_shared<SystemTrash>(), log);
    const StartupReport report = startup.scan();
    // The probe gets the identifiers through a callback and so needs no startup rules of its own.
    // The lambda holds its own copy of the manager and scans again on each call.
    const SystemProbe probe(root, {}, DiskHealthReader(root, std::make_shared<NoLogs>(), std::make_shared<NoSmart>()),
                            {}, SystemProbe::currentUid(), [startup] { return startup.scan().enabledIdentifiers(); });

    // Two login items and two services are left of the files above, sorted by identifier across
    // both kinds.
    const QStringList expected = {"backup.service", "org.example.Chat.desktop", "sync.service", "tracker.desktop"};
    EXPECT_EQ(report.enabledCount(), 4);
    EXPECT_EQ(report.enabledIdentifiers(), expected);
    EXPECT_EQ(probe.autoStartItems(), expected);
    EXPECT_EQ(probe.snapshot(home, false, kNow).autoStartItems, expected);
    EXPECT_EQ(probe.liveSnapshot(home, kNow).autoStartItems, expected);

    // Without a reader nothing counts as starting by itself.
    EXPECT_EQ(probeOver(root).autoStartItems(), QStringList());
}

TEST(SystemProbe, CoredumpsOfTheUserWithinSevenDays)
{
    TestFolder folder;
    const uint uid = SystemProbe::currentUid();
    const QString dir = "root/var/lib/systemd/coredump/";
    // secondsBefore serves twice: as the age of the file and as a part of its name that keeps two
    // dumps of one program apart. The last number in the name is the same for each dump, so only
    // the modification time can put one outside the window.
    auto core = [&](const QString& comm, uint owner, qint64 secondsBefore, const char* suffix = ".zst") {
        const QString name = QStringLiteral("core.%1.%2.0f1e2d3c4b5a69788796a5b4c3d2e1f0.%3.1772000000000000%4")
                                 .arg(comm)
                                 .arg(owner)
                                 .arg(secondsBefore)
                                 .arg(QString::fromLatin1(suffix));
        setModified(folder.write(dir + name, "x"), kNow.addSecs(-secondsBefore));
    };
    // This program name contains dots itself, so the name can't be cut at the first one; the parts
    // after it have to be found from the end.
    core("org.gnome.Maps", uid, 3600);
    core("org.gnome.Maps", uid, 7200, "");
    // One second inside the seven days. The next dump, at exactly 604800 s, is already outside, so
    // firefox-esr counts once.
    core("firefox-esr", uid, 604'799);
    core("firefox-esr", uid, 604'800);
    core("sshd", uid + 1, 60);
    folder.write(dir + "notes.txt", "x");
    folder.write(dir + "core.broken", "x");
    const SystemProbe probe(folder.file("root"), {}, DiskHealthReader(folder.file("root"), nullptr, nullptr), {}, uid);
    EXPECT_EQ(probe.crashReports(folder.home(), kNow), (QMap<QString, int>{{"firefox-esr", 1}, {"org.gnome.Maps", 2}}));
    EXPECT_TRUE(probeOver(folder.file("empty")).crashReports(folder.home(), kNow).isEmpty());
}

TEST(SystemProbe, PanicsFromPstore)
{
    TestFolder folder;
    // The age comes from the modification time set here, not from the number in the folder's name.
    setModified(folder.write("root/var/lib/systemd/pstore/1700000000/dmesg.txt", "Panic#1 Part1\n<0>Kernel panic\n"),
                kNow.addDays(-2));
    // As recent as the one before, but an oops is not a panic and doesn't count.
    setModified(folder.write("root/var/lib/systemd/pstore/1700000001/dmesg.txt", "Oops#1 Part1\n"), kNow.addDays(-2));
    // Thirty days exactly is already outside the window.
    setModified(folder.write("root/var/lib/systemd/pstore/1600000000/dmesg.txt", "Panic#1 Part1\n"),
                kNow.addDays(-30));
    setModified(folder.write("root/sys/fs/pstore/dmesg-efi-177200000001", "Panic#2 Part1\n"), kNow.addDays(-1));
    // Recent and with the word Panic in it, yet not counted, because it is no dmesg record.
    setModified(folder.write("root/sys/fs/pstore/console-ramoops-0", "Panic\n"), kNow.addDays(-1));
    const QString unreadable = folder.write("root/sys/fs/pstore/dmesg-efi-2", "Panic#3 Part1\n");
    setModified(unreadable, kNow.addDays(-1));
    // This has to come last, because setModified() must open the file. Without permissions a
    // normal user can't read the text, and the record drops out of the count.
    QFile::setPermissions(unreadable, QFileDevice::Permissions());
    const SystemProbe probe = probeOver(folder.file("root"));
    const int expected = test::isRoot() ? 3 : 2; // root reads any file
    EXPECT_EQ(probe.panicReports(kNow), expected);
    const SystemSnapshot live = probe.liveSnapshot(folder.home(), kNow);
    // The live snapshot doesn't count panics: the field stays 0 though panicReports() finds some
    // in the same tree.
    EXPECT_EQ(live.panicsLast30Days, 0);
}

// A normal user gets no NVMe log, yet the kernel's sensor of the first
// internal NVMe disk gives both snapshots the SSD's temperature.
TEST(SystemProbe, SsdTemperatureFromTheKernelsSensorWithoutTheLog)
{
    TestFolder folder;
    // The fixture is found through this environment variable, which must be set when the tests
    // run; otherwise the path would begin at /tests.
    const QString laptop = qEnvironmentVariable("QUENFOLD_SOURCE_DIR") + QStringLiteral("/tests/fixtures/System/laptop");
    const SystemProbe probe = probeOver(laptop);
    const SystemSnapshot hourly = probe.snapshot(folder.home(), false, kNow);
    EXPECT_EQ(hourly.disk, std::nullopt);
    EXPECT_EQ(hourly.ssdTemperature, 39);
    // The temperature must survive being written to JSON and read back.
    EXPECT_EQ(SystemSnapshot::fromJson(hourly.toJson()).ssdTemperature, 39);
    EXPECT_EQ(probe.liveSnapshot(folder.home(), kNow).ssdTemperature, 39);
    // No NVMe disk, no temperature.
    EXPECT_EQ(probeOver(folder.file("root")).liveSnapshot(folder.home(), kNow).ssdTemperature, std::nullopt);
}

TEST(SystemProbe, SnapshotsLatencyAndThisMachine)
{
    TestFolder folder;
    QStringList seen;
    // Records the arguments of each call and answers with a fixed summary, whose second figure,
    // 2.5, is the average delay.
    const Ping::Runner runner = [&](const QString&, const QStringList& arguments, double) {
        seen.append(arguments.join(u' '));
        return std::optional<QString>(QStringLiteral("3 packets transmitted, 3 received\n"
                                                     "rtt min/avg/max/mdev = 1.0/2.5/4.0/0.5 ms\n"));
    };
    const SystemProbe fixture = probeOver(folder.file("root"), "127.0.0.1", runner);
    // With false there is no latency and, as the empty list shows, no ping at all.
    EXPECT_EQ(fixture.snapshot(folder.home(), false, kNow).latencyMs, std::nullopt);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(fixture.snapshot(folder.home(), true, kNow).latencyMs, 2.5);
    EXPECT_EQ(fixture.liveSnapshot(folder.home(), kNow).latencyMs, 2.5);
    // The full snapshot sends three packets and waits up to 3 s; the live one sends a single
    // packet and waits 1 s.
    EXPECT_EQ(seen, (QStringList{"-n -q -c 3 -i 0.2 -W 3 127.0.0.1", "-n -q -c 1 -i 0.2 -W 1 127.0.0.1"}));

    // This machine: boot time equals btime, space equals df of home.
    const SystemProbe machine(QStringLiteral("127.0.0.1"));
    const QString home = QDir::homePath();
    // The first output line is a heading, so value(1) takes the second, and simplified() folds the
    // padding so that split() gives just the two numbers. If df gives no output, both come out as
    // 0.
    auto df = [&home]() -> std::pair<qint64, qint64> {
        QProcess process;
        process.start("df", {"-B1", "--output=avail,size", home});
        process.waitForFinished(10000);
        const QList<QByteArray> numbers = process.readAllStandardOutput().split('\n').value(1).simplified().split(' ');
        return {numbers.value(0).toLongLong(), numbers.value(1).toLongLong()};
    };
    // One reading on each side of the snapshot brackets the moment it was taken.
    const auto before = df();
    const SystemSnapshot live = machine.liveSnapshot(home, QDateTime::currentDateTimeUtc());
    const auto after = df();
    QFile stat("/proc/stat");
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    qint64 btime = 0;
    for (const QByteArray& line : stat.readAll().split('\n')) {
        if (line.startsWith("btime "))
            btime = line.mid(6).toLongLong();
    }
    EXPECT_EQ(live.bootTime, QDateTime::fromSecsSinceEpoch(btime, Qt::UTC));
    ASSERT_TRUE(live.freeBytes && live.totalBytes);
    EXPECT_EQ(*live.totalBytes, before.second);
    // Other programs write and delete meanwhile, so space can move either
    // way between the readings: the reading stays within 1 % of df's.
    const qint64 slack = before.second / 100;
    EXPECT_GE(*live.freeBytes, std::min(before.first, after.first) - slack);
    EXPECT_LE(*live.freeBytes, std::max(before.first, after.first) + slack);
    EXPECT_EQ(live.disk, std::nullopt);
    // ping may be missing or barred on the host, so an empty latency is accepted.
    if (live.latencyMs) {
        EXPECT_GE(*live.latencyMs, 0);
    }
}

// Where ping gets no answer the delay is measured the other way, with the
// ping's own time-out; an answer from ping or no target asks nothing else.
TEST(SystemProbe, LatencyFallsBackWherePingIsBlocked)
{
    TestFolder folder;
    // The runner holds a reference to this text, so changing it changes what later probes hear
    // from ping.
    QString answer = QStringLiteral("3 packets transmitted, 0 received, 100% packet loss, time 2040ms\n");
    const Ping::Runner runner = [&answer](const QString&, const QStringList&, double) {
        return std::optional<QString>(answer);
    };
    QList<double> timeouts;
    const SystemProbe::DelayFallback handshake = [&timeouts](double timeout) -> std::optional<double> {
        timeouts.append(timeout);
        return 12.5;
    };
    const QString root = folder.file("root");
    // Makes a new probe for each call. They share the runner and the fallback, so timeouts gathers
    // the calls of all of them.
    const auto probe = [&](const QString& target) {
        return SystemProbe(root, target, DiskHealthReader(root, std::make_shared<NoLogs>(), std::make_shared<NoSmart>()),
                           runner, SystemProbe::currentUid(), {}, handshake);
    };
    EXPECT_EQ(probe("192.0.2.1").snapshot(folder.home(), true, kNow).latencyMs, 12.5);
    EXPECT_EQ(probe("192.0.2.1").liveSnapshot(folder.home(), kNow).latencyMs, 12.5);
    EXPECT_EQ(timeouts, (QList<double>{SystemProbe::snapshotPingTimeout, SystemProbe::livePingTimeout}));
    // ping's own failure (not installed, no summary) falls back too.
    answer.clear();
    EXPECT_EQ(probe("192.0.2.1").liveSnapshot(folder.home(), kNow).latencyMs, 12.5);
    EXPECT_EQ(timeouts.size(), 3);

    answer = QStringLiteral("1 packets transmitted, 1 received\nrtt min/avg/max/mdev = 4.0/4.0/4.0/0.0 ms\n");
    EXPECT_EQ(probe("192.0.2.1").liveSnapshot(folder.home(), kNow).latencyMs, 4.0);
    // Without a target nothing is measured, even though the runner would answer with 4.0 ms.
    EXPECT_EQ(probe(QString()).liveSnapshot(folder.home(), kNow).latencyMs, std::nullopt);
    EXPECT_EQ(probe("192.0.2.1").snapshot(folder.home(), false, kNow).latencyMs, std::nullopt);
    // Still three: a ping answer, an empty target and a snapshot without latency each left the
    // fallback unused.
    EXPECT_EQ(timeouts.size(), 3);
}

TEST(SystemProbe, ChosenDiskPrefersAnInternalDiskWithALog)
{
    const auto disk = [](const char* name, bool internal, bool log) {
        DiskInfo info;
        info.bsdName = QString::fromLatin1(name);
        info.isInternal = internal;
        if (log)
            info.nvme = NVMeHealthLog();
        return info;
    };
    // An external disk is not chosen even when it alone has a log. Among internal disks one with a
    // log goes first, and equals keep the order of the list.
    struct Case {
        const char* name;
        QList<DiskInfo> disks;
        const char* expected; // nullptr: none
    } cases[] = {
        {"no disks", {}, nullptr},
        {"only external", {disk("sda", false, true)}, nullptr},
        {"internal with a log first", {disk("sda", true, false), disk("nvme0n1", true, true)}, "nvme0n1"},
        {"external log ignored", {disk("sdb", false, true), disk("vda", true, false)}, "vda"},
        {"first of equals", {disk("vda", true, false), disk("vdb", true, false)}, "vda"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiskInfo* chosen = SystemProbe::chosenDisk(c.disks);
        // The case without a disk is settled first, since the lines below dereference the pointer.
        if (!c.expected) {
            EXPECT_EQ(chosen, nullptr);
            continue;
        }
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->bsdName, QString::fromLatin1(c.expected));
    }
}
