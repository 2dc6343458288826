/*
 * Checks how startup entries are listed and switched on and off, against real files in a test
 * folder. The desktop-entry tests write .desktop files into one user and two system folders, call
 * `AutostartItems`, then compare bytes, links and Trash contents. The systemd tests drive
 * `StartupManager` either with the real systemctl, steered into the test folder through
 * environment variables, or with a lambda that plays systemctl and can record its calls. Helpers
 * build a new object for each call, so a listing made after a change shows what reached the disk
 * or the fake's variables, not what an earlier object remembered.
 */
#include "Cleaning/AutostartItems.h"
#include "Cleaning/StartupManager.h"
#include "CleaningSupport.h"
#include "Platform/SystemTrash.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/mount.h>

using namespace velmora;
using namespace velmora::test;

namespace {

using Kind = StartupItem::Kind;

// Sets or removes environment variables for one test and restores them.
class EnvironmentOverride {
public:
    void set(const char* name, const QByteArray& value)
    {
        // The old value has to be saved before the write, since afterwards it could no longer be
        // read back.
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }
    ~EnvironmentOverride()
    {
        // A name saved without a value is unset again rather than set to empty, because programs
        // can treat the two differently.
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

private:
    // Stores the current value of `name`, or nullopt if it is not set. `qgetenv` alone returns an
    // empty array both for an unset and for an empty variable, hence the separate check.
    void remember(const char* name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_saved.append({name, qgetenv(name)});
        else
            m_saved.append({name, std::nullopt});
    }
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Builds a desktop entry whose Exec command is the lower-case name: "Sync" gives
// `Exec=/usr/bin/sync --flag %u`. `extra` lands after the last key, so it can add keys to the main
// group or open another group. The first line is 16 bytes with its newline, which is why tests use
// `mid(16)` to get everything after the header.
QByteArray entry(const QByteArray& name, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/usr/bin/" + name.toLower() + " --flag %u\n"
        + extra;
}

// Gives each test its own folders and a trasher that only records. The folders are not created
// here; `write` makes them when needed, so a test can also check that none appeared.
struct AutostartFixture : ::testing::Test {
    TestFolder folder;
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();
    QString user = folder.file("home/.config/autostart");
    QString system = folder.file("xdg/autostart");
    QString lower = folder.file("xdg2/autostart");

    // Builds the object under test with `system` ahead of `lower`, an order that decides which of
    // two system entries with the same name counts. Without a trasher given, it uses the recording
    // one, which leaves files in place; a test that needs the file to move passes `SystemTrash`.
    AutostartItems items(QStringList desktops = {QStringLiteral("GNOME")},
                         std::shared_ptr<const FileTrashing> t = nullptr) const
    {
        if (!t)
            t = trash;
        return AutostartItems(user, {system, lower}, std::move(desktops), std::move(t));
    }
    QString write(const QString& folderPath, const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(folderPath);
        QFile file(folderPath + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Lists afresh and returns the entry with this file name. A missing entry fails the test but
    // does not stop it; the caller then gets an empty item and its own checks fail too.
    StartupItem listed(const QString& name) const
    {
        for (const StartupItem& i : items().list()) {
            if (i.identifier == name)
                return i;
        }
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return {};
    }
};

// Runs the desktop-file-validate tool on the file. Printed output fails the test even when the
// exit code is 0, so warnings count as well. The exit code has meaning only after a normal exit,
// so both are checked.
bool validates(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/desktop-file-validate"), {path});
    process.waitForFinished();
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray()) << path.toStdString();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// Writes 17 files under 14 different names, of which eight must be listed. Each file stands for
// one rule on precedence, visibility or naming.
TEST_F(AutostartFixture, ListsWhatTheSessionStarts)
{
    write(user, "sync.desktop", entry("Sync"));
    write(user, "off.desktop", entry("Off", "Hidden=true\n"));
    write(user, "gnome-off.desktop", entry("GnomeOff", "X-GNOME-Autostart-enabled=false\n"));
    // The same name in the user's and a system folder: the user's file must win, whichever was
    // written first.
    write(system, "shared.desktop", entry("System copy"));
    write(user, "shared.desktop", entry("User copy"));
    write(system, "bare.desktop", entry("Bare"));
    // A user file holding nothing but the state still turns the system entry off. The expected
    // name "Bare" can come only from the system file, since this one has no Name key.
    write(user, "bare.desktop", "[Desktop Entry]\nHidden=true\n");
    write(lower, "shadowed.desktop", entry("Lower"));
    write(system, "shadowed.desktop", entry("Upper"));
    write(system, "nodisplay.desktop", entry("NoDisplay", "NoDisplay=true\n"));
    write(system, "link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com\n");
    write(system, "kde-only.desktop", entry("KDE only", "OnlyShowIn=KDE;\n"));
    // Listed because GNOME is one of the two desktops named; the KDE-only entry above is left out
    // by the same key.
    write(system, "gnome-only.desktop", entry("GNOME only", "OnlyShowIn=KDE;GNOME;\n"));
    write(system, "not-gnome.desktop", entry("Not GNOME", "NotShowIn=GNOME;\n"));
    // With no Name key, the file name without its suffix serves as the name, so "noname" is
    // expected.
    write(system, "noname.desktop", "[Desktop Entry]\nType=Application\nExec=x\n");
    // The space in the file name keeps this entry out, although its content is valid.
    write(system, "bad name.desktop", entry("Spaced"));
    write(system, "readme.txt", entry("Text"));

    QStringList seen;
    for (const StartupItem& i : items().list())
        seen.append(i.identifier + u'=' + i.name + (i.isEnabled ? "+" : "-"));
    // The suffix "+" means enabled and "-" disabled. The result is in order of file name, not in
    // the order of writing. Six names are missing: the hidden-from-menus entry, the link, the two
    // for other desktops, the name with a space and the text file.
    EXPECT_EQ(seen, (QStringList{"bare.desktop=Bare-", "gnome-off.desktop=GnomeOff-", "gnome-only.desktop=GNOME only+",
                                 "noname.desktop=noname+", "off.desktop=Off-", "shadowed.desktop=Upper+",
                                 "shared.desktop=User copy+", "sync.desktop=Sync+"}));
    EXPECT_EQ(listed("shared.desktop").path, user + "/shared.desktop");
    EXPECT_EQ(listed("shared.desktop").kind, Kind::loginItem);
    EXPECT_EQ(listed("shadowed.desktop").path, system + "/shadowed.desktop");

    // Without a desktop named, OnlyShowIn keeps an entry out and NotShowIn does not.
    QStringList bare;
    for (const StartupItem& i : items({}).list())
        bare.append(i.identifier);
    EXPECT_FALSE(bare.contains("gnome-only.desktop"));
    EXPECT_TRUE(bare.contains("not-gnome.desktop"));
}

TEST_F(AutostartFixture, UserEntryOffAndOnTouchesOnlyTheState)
{
    // The extra text adds a second group with its own `Hidden=true`. That line must survive both
    // changes, because only the state keys of the main group may be edited.
    const QByteArray original = entry("Sync", "X-GNOME-Autostart-enabled=true\n[Desktop Action New]\nHidden=true\nName=N\n");
    const QString path = write(user, "sync.desktop", original);
    items().setEnabled("sync.desktop", false);
    // Turning off drops the GNOME key and puts `Hidden=true` straight after the header; the other
    // lines keep their order.
    EXPECT_EQ(contents(path), "[Desktop Entry]\nHidden=true\nType=Application\nName=Sync\nExec=/usr/bin/sync --flag %u\n"
                              "[Desktop Action New]\nHidden=true\nName=N\n");
    EXPECT_FALSE(listed("sync.desktop").isEnabled);
    items().setEnabled("sync.desktop", true);
    // Turning on removes `Hidden=true` but does not bring the GNOME key back, so the file ends up
    // without a state key rather than equal to `original`.
    EXPECT_EQ(contents(path), "[Desktop Entry]\nType=Application\nName=Sync\nExec=/usr/bin/sync --flag %u\n"
                              "[Desktop Action New]\nHidden=true\nName=N\n");
    EXPECT_TRUE(listed("sync.desktop").isEnabled);
    // No system entry has this name, so the user's file is the only one there is and must not be
    // trashed when it is turned on.
    EXPECT_TRUE(trash->trashed().isEmpty());
}

TEST_F(AutostartFixture, SystemEntryOffMakesAValidCopyAndOnTrashesIt)
{
    const QByteArray original = "[Desktop Entry]\nType=Application\nName=Tracker\nComment=Finds files\n"
                                "Exec=/usr/bin/tracker \"a b\" %U\nIcon=tracker\nX-GNOME-Autostart-enabled=true\n";
    // The source is validated first, so that a later complaint about the copy can be put down to
    // the edit and not to the sample text.
    const QString systemPath = write(system, "tracker.desktop", original);
    ASSERT_TRUE(validates(systemPath));

    items().setEnabled("tracker.desktop", false);
    const QString copy = user + "/tracker.desktop";
    EXPECT_EQ(contents(copy), "[Desktop Entry]\nHidden=true\nType=Application\nName=Tracker\nComment=Finds files\n"
                              "Exec=/usr/bin/tracker \"a b\" %U\nIcon=tracker\n");
    EXPECT_TRUE(validates(copy));
    // This is mode 0644. Qt reports the rights of the owner and of the current user as separate
    // flags, and the test process owns the copy, so both pairs are expected.
    EXPECT_EQ(QFileInfo(copy).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                  | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(contents(systemPath), original);
    EXPECT_FALSE(listed("tracker.desktop").isEnabled);
    EXPECT_EQ(listed("tracker.desktop").path, copy);

    // On: without the state keys the copy would differ from the system
    // entry (which says X-GNOME-Autostart-enabled=true), so it stays.
    items().setEnabled("tracker.desktop", true);
    EXPECT_TRUE(listed("tracker.desktop").isEnabled);
    EXPECT_TRUE(trash->trashed().isEmpty());

    // A system entry without state keys: the copy goes to the real Trash.
    const QString plainSystem = write(system, "plain.desktop", entry("Plain"));
    // The real trasher is needed here: with the recording one the copy would stay in the user's
    // folder and the checks after turning it on would fail. Off writes the system text plus
    // `Hidden=true`; on removes that line, which leaves bytes equal to the system entry, so the
    // copy has no more use.
    items(QStringList{"GNOME"}, std::make_shared<SystemTrash>()).setEnabled("plain.desktop", false);
    ASSERT_TRUE(QFileInfo::exists(user + "/plain.desktop"));
    items(QStringList{"GNOME"}, std::make_shared<SystemTrash>()).setEnabled("plain.desktop", true);
    EXPECT_FALSE(QFileInfo::exists(user + "/plain.desktop"));
    EXPECT_TRUE(QFileInfo::exists(folder.file("home/.local/share/Trash/files/plain.desktop")));
    EXPECT_EQ(contents(plainSystem), entry("Plain"));
    EXPECT_TRUE(listed("plain.desktop").isEnabled);
    // With the copy gone, the listing falls back to the system file, which was not written to at
    // any point.
    EXPECT_EQ(listed("plain.desktop").path, plainSystem);
}

// The text is read through the link, but the result is a regular file in the link's place. Writing
// through the link instead would have turned the entry off in the `apps` folder too, which the
// last check rules out.
TEST_F(AutostartFixture, LinkIsReplacedNeverFollowed)
{
    const QString target = write(folder.file("apps"), "viewer.desktop", entry("Viewer"));
    QDir().mkpath(user);
    makeLink(target, user + "/viewer.desktop");
    items().setEnabled("viewer.desktop", false);
    EXPECT_FALSE(QFileInfo(user + "/viewer.desktop").isSymLink());
    EXPECT_EQ(contents(user + "/viewer.desktop"), "[Desktop Entry]\nHidden=true\n" + entry("Viewer").mid(16));
    EXPECT_EQ(contents(target), entry("Viewer"));
}

TEST_F(AutostartFixture, AutostartFolderSwappedForALinkOrAMountIsNeverFollowed)
{
    // What each change would do to an entry of the outside folder.
    struct Change {
        const char* name;
        const char* file;
        bool enabled;
    };
    // Each row takes a different path through `setEnabled`: editing a file in place, moving one to
    // the Trash and creating one. A guard on only one of these paths would let another row change
    // the outside folder.
    const Change changes[] = {
        {"rewrite the user's entry", "sync.desktop", false},
        {"trash a copy equal to its system entry", "plain.desktop", true},
        {"create a copy of a system entry", "tracker.desktop", false},
    };
    struct Row {
        const char* name;
        bool bindMount;
        const char* reason;
    };
    // The bind mount has to come last: GTEST_SKIP returns from the whole test, so placed first it
    // would also skip the link row for a user who is not root.
    const Row rows[] = {
        {"a link", false, "symbolic links are left alone"},
        {"a bind mount", true, "mount points are left alone"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.bindMount && !isRoot()) // the last row
            GTEST_SKIP() << "a bind mount needs root";
        // A new folder for each row keeps the link of the first row from being in the way of the
        // mount of the second.
        TestFolder here;
        const QString outside = here.mkdir(QStringLiteral("outside"));
        const QString home = here.mkdir(QStringLiteral("home/.config"));
        const QString autostart = home + QStringLiteral("/autostart");
        const QString systemFolder = here.mkdir(QStringLiteral("xdg/autostart"));
        // `plain.desktop` is an off copy that equals its system entry once `Hidden=true` is
        // removed, so turning it on would reach the trashing step. `tracker.desktop` is absent on
        // purpose: creating it would raise the file count from two to three.
        const QHash<QString, QByteArray> outsideFiles{
            {"sync.desktop", entry("Sync")},
            {"plain.desktop", "[Desktop Entry]\nHidden=true\n" + entry("Plain").mid(16)},
        };
        for (auto file = outsideFiles.begin(); file != outsideFiles.end(); ++file)
            write(outside, file.key(), file.value());
        write(systemFolder, "plain.desktop", entry("Plain"));
        write(systemFolder, "tracker.desktop", entry("Tracker"));
        // A mount needs an existing folder to cover, while a link can be made only where nothing
        // exists yet, so the folder is created in this branch alone.
        if (row.bindMount) {
            QDir().mkpath(autostart);
            ASSERT_EQ(::mount(QFile::encodeName(outside).constData(), QFile::encodeName(autostart).constData(), nullptr,
                              MS_BIND, nullptr),
                      0);
        } else {
            makeLink(outside, autostart);
        }
        const AutostartItems startup(autostart, {systemFolder}, {QStringLiteral("GNOME")},
                                     std::make_shared<SystemTrash>());
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            try {
                startup.setEnabled(QLatin1String(change.file), change.enabled);
                // Reached only if no error was thrown. The failure is not fatal, so the remaining
                // changes are still tried and the unmount below still runs.
                ADD_FAILURE() << "changed";
            } catch (const StartupError& error) {
                EXPECT_EQ(error, StartupError::commandFailed(L(row.reason)));
            }
        }
        // Detached before `here` is destroyed, because a folder that is still a mount point cannot
        // be removed. MNT_DETACH works even while something holds the mount open.
        if (row.bindMount)
            ::umount2(QFile::encodeName(autostart).constData(), MNT_DETACH);

        // Hidden files are counted too, so a temporary file with a leading dot left by a half-done
        // write would show up.
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                  outsideFiles.size());
        for (auto file = outsideFiles.begin(); file != outsideFiles.end(); ++file)
            EXPECT_EQ(contents(outside + u'/' + file.key()), file.value()) << file.key().toStdString();
        EXPECT_FALSE(QFileInfo::exists(here.home() + QStringLiteral("/.local/share/Trash/files")));
    }
}

TEST_F(AutostartFixture, RefusedNamesAndMissingEntries)
{
    // The names cover a parent folder, a subfolder, a wrong suffix, an empty stem and a space.
    // Each of these is refused with `StartupError`, while the last name gets as far as the lookup.
    for (const char* name : {"../escape.desktop", "sub/x.desktop", "x.txt", ".desktop", "a b.desktop", "-x.desktop"}) {
        SCOPED_TRACE(name);
        if (QString::fromLatin1(name) == "-x.desktop") {
            // A leading dash is a plain name; nothing of that name exists.
            EXPECT_THROW(items().setEnabled(name, false), ToolError);
            continue;
        }
        EXPECT_THROW(items().setEnabled(name, false), StartupError);
    }
    // Neither a refused name nor a failed lookup may leave the user's autostart folder behind.
    EXPECT_FALSE(QFileInfo::exists(user));
}

namespace {

// The real systemctl with no user manager: HOME and the XDG folders in the
// test folder, no runtime folder and no session bus.
struct SystemdFixture : ::testing::Test {
    TestFolder folder;
    // Declared after `folder`, so it is destroyed first: the old environment is back before the
    // test folder goes away.
    EnvironmentOverride environment;
    DiagnosticsLog log{DiagnosticsLog::sharedCapacity, LogLevel::debug, false};
    QString userUnits = folder.file("home/.config/systemd/user");
    QString globalUnits = folder.file("xdg/systemd/user");

    SystemdFixture()
    {
        // systemctl inherits these variables. It looks for units for all users in `systemd/user`
        // below each folder of XDG_CONFIG_DIRS, which makes `globalUnits` visible to it.
        environment.set("XDG_CONFIG_DIRS", folder.file("xdg").toLocal8Bit());
        environment.set("XDG_RUNTIME_DIR", "");
        environment.unset("DBUS_SESSION_BUS_ADDRESS");
        environment.set("SYSTEMD_LOG_LEVEL", "err");
    }
    // Builds a manager whose folders all lie in the test folder. `run` replaces the real command
    // runner, so a test can answer for systemctl, note its arguments or pass some calls on. The
    // file `remembered.json` and the log are shared by all managers of one test.
    StartupManager manager(CheckedCommand::Runner run = &CheckedCommand::run)
    {
        StartupManager::Locations locations;
        locations.system = StartupManager::System::systemd;
        locations.userAgentsFolder = userUnits;
        locations.globalAgentsFolder = globalUnits;
        locations.daemonsFolder = folder.file("system");
        locations.autostartFolder = folder.file("home/.config/autostart");
        return StartupManager(locations, 0, std::move(run), folder.file("remembered.json"), std::make_shared<SystemTrash>(), log);
    }
    // Writes a service that systemctl can enable: `WantedBy=default.target` makes it create the
    // link `default.target.wants/<name>`, which the tests look for. An empty description leaves
    // the line out altogether.
    void unit(const QString& folderPath, const QString& name, const QByteArray& description)
    {
        QDir().mkpath(folderPath);
        QFile file(folderPath + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Unit]\n" + (description.isEmpty() ? QByteArray() : "Description=" + description + "\n")
                   + "[Service]\nExecStart=/bin/true\n[Install]\nWantedBy=default.target\n");
    }
    // Looks an item up by its id, the kind and the file name joined by a colon, as in
    // "userAgent:sync.service". The kind matters because a mask puts the same file name into the
    // user's folder as well.
    std::optional<StartupItem> find(const StartupReport& report, const QString& id)
    {
        for (const StartupItem& i : report.items) {
            if (i.id() == id)
                return i;
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(SystemdFixture, UserUnitDisabledAndEnabled)
{
    unit(userUnits, "sync.service", "Sample sync");
    QDir().mkpath(userUnits);
    // Without an [Install] section there is nothing to enable or disable, so the scan must leave
    // this unit out.
    QFile staticUnit(userUnits + "/static.service");
    ASSERT_TRUE(staticUnit.open(QIODevice::WriteOnly));
    staticUnit.write("[Unit]\nDescription=No install section\n[Service]\nExecStart=/bin/true\n");
    // Closed by hand because the object lives until the end of the test; until then the text could
    // still sit in its buffer when systemctl reads the file.
    staticUnit.close();
    const StartupReport before = manager().scan();
    const std::optional<StartupItem> sync = find(before, "userAgent:sync.service");
    ASSERT_TRUE(sync);
    EXPECT_EQ(*sync, (StartupItem{Kind::userAgent, "sync.service", "Sample sync", userUnits + "/sync.service", false, false}));
    EXPECT_FALSE(find(before, "userAgent:static.service"));

    manager().setEnabled(*sync, true);
    EXPECT_TRUE(QFileInfo(userUnits + "/default.target.wants/sync.service").isSymLink());
    EXPECT_TRUE(find(manager().scan(), "userAgent:sync.service")->isEnabled);
    // No user manager: start fails and the change counts from the next login.
    ASSERT_FALSE(log.entries().isEmpty());
    EXPECT_EQ(log.entries().last().level, LogLevel::info);
    EXPECT_EQ(log.entries().last().category, "startup");
    EXPECT_TRUE(log.entries().last().message.startsWith("systemctl applies the change from the next login (status "));

    manager().setEnabled(*sync, false);
    // `exists` follows links, and the unit file itself is still there, so a link left behind would
    // be noticed.
    EXPECT_FALSE(QFileInfo::exists(userUnits + "/default.target.wants/sync.service"));
    EXPECT_FALSE(find(manager().scan(), "userAgent:sync.service")->isEnabled);
}

TEST_F(SystemdFixture, GlobalUnitMaskedAndUnmasked)
{
    unit(globalUnits, "helper.service", "All-users helper");
    // Sets up the mask with systemctl itself, so the scan has to cope with a real one: a link
    // named `helper.service` in the user's folder that points to /dev/null.
    ASSERT_EQ(CheckedCommand::run("/usr/bin/systemctl", {"--user", "mask", "--", "helper.service"}).status, 0);
    const StartupReport masked = manager().scan();
    const std::optional<StartupItem> helper = find(masked, "globalAgent:helper.service");
    ASSERT_TRUE(helper);
    EXPECT_FALSE(helper->isEnabled);
    // The description must come from the file for all users, as the mask that hides it has no
    // content.
    EXPECT_EQ(helper->name, "All-users helper");
    // The mask's link in the user's folder is no unit of the user's.
    EXPECT_FALSE(find(masked, "userAgent:helper.service"));

    manager().setEnabled(*helper, true);
    EXPECT_FALSE(QFileInfo(userUnits + "/helper.service").isSymLink());
    EXPECT_TRUE(QFileInfo(userUnits + "/default.target.wants/helper.service").isSymLink());
    EXPECT_TRUE(find(manager().scan(), "globalAgent:helper.service")->isEnabled);

    // An enable for all users survives disable; is-enabled says so (the
    // all-users folder is /etc/systemd/user, out of a test's reach), and the
    // real mask takes over.
    const auto allUsersEnabled = [](const QString& program, const QStringList& arguments) {
        // The first argument is `--user`, so the verb is the second. Only this one answer is made
        // up; the disable and the mask still run for real and leave their traces on disk.
        if (arguments.value(1) == "is-enabled")
            return CommandResult{0, "enabled\n", ""};
        return CheckedCommand::run(program, arguments);
    };
    manager(allUsersEnabled).setEnabled(*helper, false);
    EXPECT_EQ(QFileInfo(userUnits + "/helper.service").symLinkTarget(), "/dev/null");
    EXPECT_FALSE(QFileInfo::exists(userUnits + "/default.target.wants/helper.service"));
    EXPECT_FALSE(find(manager().scan(), "globalAgent:helper.service")->isEnabled);
}

// Plays systemctl with two flags, so each answer follows from the calls before it, and pins the
// exact order of calls. The fake does nothing on `disable`: the unit still counts as enabled
// afterwards, which forces the fallback to `mask`.
TEST_F(SystemdFixture, MaskFallbackAndWorkingStartWithInjectedRunner)
{
    QStringList calls;
    bool masked = false;
    bool enabled = true;
    const auto run = [&](const QString& program, const QStringList& arguments) -> CommandResult {
        EXPECT_EQ(program, "/usr/bin/systemctl");
        calls.append(arguments.join(u' '));
        const QString verb = arguments.value(1);
        // The columns are unit, state and preset. A mask outranks an enable here, as in systemctl,
        // so after `mask` the line reads "x.service masked enabled" and the change counts as done.
        if (verb == "list-unit-files")
            return {0, QStringLiteral("x.service %1 enabled\n").arg(masked ? "masked" : enabled ? "enabled" : "disabled"), ""};
        if (verb == "is-enabled")
            return {masked ? 1 : 0, masked ? "masked\n" : enabled ? "enabled\n" : "disabled\n", ""};
        if (verb == "mask")
            masked = true;
        if (verb == "unmask")
            masked = false;
        if (verb == "enable")
            enabled = true;
        return {};
    };
    const StartupItem x{Kind::globalAgent, "x.service", "X", "/etc/systemd/user/x.service", true, false};
    manager(run).setEnabled(x, false);
    // Disable, ask, mask since the answer was "enabled", confirm through the listing, and only
    // then stop the running service.
    EXPECT_EQ(calls, (QStringList{"--user disable -- x.service", "--user is-enabled -- x.service",
                                  "--user mask -- x.service",
                                  "--user list-unit-files --type=service --no-legend --no-pager",
                                  "--user stop -- x.service"}));
    calls.clear();
    // `masked` is still true from the first half, so `unmask` must come before `enable`. With
    // `enabled` cleared, the listing can report "enabled" only if the enable step really ran.
    enabled = false;
    manager(run).setEnabled(x, true);
    EXPECT_EQ(calls, (QStringList{"--user is-enabled -- x.service", "--user unmask -- x.service",
                                  "--user enable -- x.service",
                                  "--user list-unit-files --type=service --no-legend --no-pager",
                                  "--user start -- x.service"}));
    // Here `start` and `stop` succeed, so the note about the next login must not be logged.
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST_F(SystemdFixture, ChangeThatDidNotTakeFails)
{
    // Every command succeeds, yet the listing keeps saying "enabled". The two answers differ on
    // purpose: the error has to quote the state from the listing, not the "static" of
    // `is-enabled`.
    const auto run = [&](const QString&, const QStringList& arguments) -> CommandResult {
        if (arguments.value(1) == "list-unit-files")
            return {0, "x.service enabled enabled\n", ""};
        if (arguments.value(1) == "is-enabled")
            return {0, "static\n", ""};
        return {};
    };
    try {
        manager(run).setEnabled({Kind::userAgent, "x.service", "X", "/p", true, false}, false);
        FAIL() << "no error";
    } catch (const StartupError& error) {
        EXPECT_EQ(error, StartupError::commandFailed("x.service is still “enabled”."));
    }
    const auto failing = [&](const QString&, const QStringList& arguments) -> CommandResult {
        return arguments.value(1) == "enable" ? CommandResult{1, "", "Failed to enable unit: Unit file x.service does not exist.\n"}
                                               : CommandResult{};
    };
    try {
        manager(failing).setEnabled({Kind::userAgent, "x.service", "X", "/p", false, false}, true);
        FAIL() << "no error";
    } catch (const StartupError& error) {
        // The message is the command's own error text without its trailing newline.
        EXPECT_EQ(error, StartupError::commandFailed("Failed to enable unit: Unit file x.service does not exist."));
    }
    int runs = 0;
    const auto counting = [&](const QString&, const QStringList&) {
        ++runs;
        return CommandResult{};
    };
    // One item for each reason to refuse: a system daemon, a name with "@" and a unit that is not
    // a service. The counter shows that the refusal comes before the first command, not after a
    // failed one.
    for (const StartupItem& refused : {StartupItem{Kind::systemDaemon, "d.service", "D", "/p", true, false},
                                       StartupItem{Kind::userAgent, "a@b.service", "X", "/p", true, false},
                                       StartupItem{Kind::userAgent, "x.timer", "X", "/p", true, false}}) {
        SCOPED_TRACE(refused.identifier.toStdString());
        try {
            manager(counting).setEnabled(refused, false);
            FAIL() << "no error";
        } catch (const StartupError& error) {
            EXPECT_EQ(error, StartupError::notAllowed());
        }
    }
    EXPECT_EQ(runs, 0);
}

TEST_F(SystemdFixture, ScanListsDaemonsAndAutostart)
{
    unit(folder.file("system"), "local-backup.service", "Local backup");
    folder.write("home/.config/autostart/notes.desktop", entry("Notes"));
    const auto run = [&](const QString&, const QStringList& arguments) -> CommandResult {
        // System units are asked for without `--user`, so the verb comes first in that call alone.
        // Calls for the user's units start with `--user` and get an empty answer, which leaves
        // just the daemon and the desktop entry.
        if (arguments.first() == "list-unit-files")
            return {0, "local-backup.service enabled enabled\n", ""};
        return {};
    };
    const StartupReport report = manager(run).scan();
    ASSERT_EQ(report.items.size(), 2);
    // The fake supplies only the file name and state, so "Local backup" must have been read from
    // the unit file in the daemons folder. Daemons come before login items in the report.
    EXPECT_EQ(report.items[0], (StartupItem{Kind::systemDaemon, "local-backup.service", "Local backup",
                                            folder.file("system/local-backup.service"), true, false}));
    EXPECT_EQ(report.items[1].id(), "loginItem:notes.desktop");
    EXPECT_EQ(report.enabledCount(), 2);
}
