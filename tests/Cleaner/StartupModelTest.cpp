/*
 * Tests StartupModel against a systemctl that is only a table in memory. The fixture writes two
 * unit files, fills the table to match and hands its runner to a StartupManager, so scans and
 * switches go through the normal command path without touching the computer. A switch changes the
 * table, is recorded in the app's store and is followed by a new scan, whose report the tests
 * compare with the table. Scans and switches finish later, so tests wait on work() or changing()
 * first.
 */
#include "Cleaner/StartupModel.h"

#include "Store/ConversationStore.h"
#include "Store/Localization.h"
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"

#include <QFile>

#include <gtest/gtest.h>

#include <mutex>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

namespace {

// The upper limit for each wait in these tests; a wait ends as soon as its condition holds.
constexpr int patienceMs = 30000;

// A systemd manager over the test folder whose systemctl is a table: the
// state of each unit, changed by enable/disable; "fail" makes every switch
// fail. Every call is counted by its verb.
struct FakeSystemctl {
    // Each call of the runner holds this for its whole length, so calls from different threads
    // cannot mix their changes to the table and the counts.
    std::mutex lock;
    QHash<QString, QString> states;
    QHash<QString, int> verbs;
    bool fail = false;

    // The returned function keeps a pointer to this object, so the object must outlive every
    // manager that was given the runner.
    CheckedCommand::Runner runner()
    {
        return [this](const QString&, const QStringList& arguments) -> CommandResult {
            const std::lock_guard guard(lock);
            const bool user = arguments.value(0) == QLatin1String("--user");
            // With "--user" in front the verb is the second argument, otherwise the first: both
            // "--user enable sync.service" and "enable sync.service" give "enable".
            const QString verb = arguments.value(user ? 1 : 0);
            // Counted before anything is decided, so failed calls are included and a test can
            // prove that a verb was never used.
            ++verbs[verb];
            if (verb == QLatin1String("list-unit-files")) {
                QString out;
                // The units belong to the user's manager. The system listing succeeds but is
                // empty, so no unit is reported twice.
                if (user) {
                    // Writes one line per unit, such as "backup.service disabled enabled": the
                    // name, the state from the table and a fixed last column.
                    for (auto it = states.begin(); it != states.end(); ++it)
                        out += it.key() + u' ' + it.value() + QStringLiteral(" enabled\n");
                }
                return {0, out, {}};
            }
            if (verb == QLatin1String("enable") || verb == QLatin1String("disable")) {
                // Fails before the table is touched, so a later scan still finds the old state.
                if (fail)
                    return {1, {}, QStringLiteral("Access denied\n")};
                // The unit name is the last argument. After the change the code runs on to the
                // empty result at the end, which the manager takes as success.
                states[arguments.last()] = verb == QLatin1String("enable") ? QStringLiteral("enabled")
                                                                            : QStringLiteral("disabled");
            }
            if (verb == QLatin1String("is-enabled"))
                return {0, states.value(arguments.last()) + u'\n', {}};
            return {};
        };
    }
};

struct StartupFixture : AppFixture {
    FakeSystemctl systemctl;
    // Initialised from the folder of the base class, which is already built at this point, and
    // before the constructor body writes the units.
    QString units = folder.file(QStringLiteral("units"));

    StartupFixture()
    {
        make();
        folder.write(QStringLiteral("units/sync.service"), "[Unit]\nDescription=Sample sync\n");
        folder.write(QStringLiteral("units/backup.service"), "[Unit]\nDescription=Backup\n");
        // One unit on and one off, which gives an enabled count of 1. The names must match the
        // files written above.
        systemctl.states = {{QStringLiteral("sync.service"), QStringLiteral("enabled")},
                            {QStringLiteral("backup.service"), QStringLiteral("disabled")}};
    }

    // The model uses this fixture's app and systemctl, so a test must let it go before the
    // fixture; declaring it after the fixture does that.
    std::unique_ptr<StartupModel> startupModel()
    {
        StartupManager::Locations locations;
        locations.userAgentsFolder = units;
        // Nothing is written to this folder, so every unit in a report comes from the user's own
        // folder.
        locations.globalAgentsFolder = folder.file(QStringLiteral("none"));
        locations.daemonsFolder = folder.file(QStringLiteral("none"));
        locations.autostartFolder = folder.file(QStringLiteral("autostart"));
        return std::make_unique<StartupModel>(
            *model, StartupManager(locations, 0, systemctl.runner(), folder.file(QStringLiteral("r.json")), nullptr, log));
    }
    QList<ToolInvocationRecord> records() const { return model->store()->invocations(std::nullopt, 10); }
};

StartupItem unitItem(const StartupReport& report, const QString& unit)
{
    for (const StartupItem& item : report.items) {
        if (item.identifier == unit)
            return item;
    }
    // ADD_FAILURE also works in a function that returns a value, where ASSERT would not compile.
    // The test is marked as failed but continues with an empty item.
    ADD_FAILURE() << "no item " << unit.toStdString();
    return {};
}

} // namespace

TEST(StartupModel, OneScanAtATime)
{
    StartupFixture f;
    auto startup = f.startupModel();
    EXPECT_FALSE(startup->report());
    // A scan that finishes before its continuation is attached is published
    // at once, so the loading state is caught as it is announced.
    bool sawLoading = false;
    QObject::connect(startup.get(), &StartupModel::changed, [&] { sawLoading = sawLoading || startup->isLoading(); });
    startup->scan();
    // Keeps the future of the first scan, so the wait below is for that one, whatever the second
    // call does.
    const QFuture<void> first = startup->work();
    EXPECT_TRUE(sawLoading);
    // Must be ignored. A second scan would raise the listing count checked at the end from 2 to 4.
    startup->scan();
    ASSERT_TRUE(waitFor([&] { return first.isFinished(); }, patienceMs));
    EXPECT_FALSE(startup->isLoading());
    ASSERT_TRUE(startup->report());
    EXPECT_EQ(startup->report()->items.size(), 2);
    EXPECT_EQ(startup->report()->enabledCount(), 1);
    // One scan: user and system states listed once each.
    EXPECT_EQ(f.systemctl.verbs.value(QStringLiteral("list-unit-files")), 2);
}

TEST(StartupModel, ChangeRecordsAndRescans)
{
    StartupFixture f;
    auto startup = f.startupModel();
    startup->scan();
    ASSERT_TRUE(waitFor([&] { return startup->work().isFinished(); }, patienceMs));
    // Both texts are set beforehand so that the change can be seen to clear the error and replace
    // the message.
    startup->setMessage(QStringLiteral("earlier"));
    startup->setErrorMessage(QStringLiteral("old error"));
    const StartupItem sync = unitItem(*startup->report(), QStringLiteral("sync.service"));
    const StartupItem backup = unitItem(*startup->report(), QStringLiteral("backup.service"));

    startup->set(sync, false);
    // changing() is set within the call and names the item being switched. It is what holds off
    // the second change below.
    EXPECT_EQ(startup->changing(), sync.id());
    EXPECT_EQ(startup->errorMessage(), std::nullopt);
    // A second change meanwhile is ignored, also for another item.
    startup->set(backup, true);
    // changing() is cleared only after the new scan is in, so the report read below already shows
    // the switched state.
    ASSERT_TRUE(waitFor([&] { return !startup->changing(); }, patienceMs));

    // The name shown is the Description from the unit file, not the file name sync.service.
    EXPECT_EQ(startup->message(),
              L("%@ will no longer start with your computer. You can turn it back on here any time.", {"Sample sync"}));
    EXPECT_FALSE(unitItem(*startup->report(), QStringLiteral("sync.service")).isEnabled);
    EXPECT_FALSE(unitItem(*startup->report(), QStringLiteral("backup.service")).isEnabled);
    // The ignored change never reached systemctl, so it left no command and, as checked below, no
    // record.
    EXPECT_EQ(f.systemctl.verbs.value(QStringLiteral("enable")), 0);
    const QList<ToolInvocationRecord> records = f.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toolID, QStringLiteral("startup_toggle"));
    EXPECT_EQ(records[0].status, ToolInvocationStatus::completed);
    EXPECT_EQ(records[0].argumentsRedacted, QStringLiteral("{\"items\":1}"));
    EXPECT_EQ(records[0].resultSummary, QStringLiteral("Turned off startup item Sample sync"));
    EXPECT_EQ(f.model->activityVersion(), 1);

    // Takes the item from the new report, since the earlier copy still says that it is enabled.
    startup->set(unitItem(*startup->report(), QStringLiteral("sync.service")), true);
    ASSERT_TRUE(waitFor([&] { return !startup->changing(); }, patienceMs));
    EXPECT_EQ(startup->message(), L("%@ will start with your computer again.", {"Sample sync"}));
    EXPECT_TRUE(unitItem(*startup->report(), QStringLiteral("sync.service")).isEnabled);
    EXPECT_EQ(f.records().size(), 2);
}

TEST(StartupModel, FailedChangeKeepsTheMessageAndStillRescans)
{
    StartupFixture f;
    auto startup = f.startupModel();
    startup->scan();
    ASSERT_TRUE(waitFor([&] { return startup->work().isFinished(); }, patienceMs));
    startup->setMessage(QStringLiteral("earlier"));
    // Set only after the first scan, so that the switch is the command that fails.
    f.systemctl.fail = true;
    const int scansBefore = f.systemctl.verbs.value(QStringLiteral("list-unit-files"));
    startup->set(unitItem(*startup->report(), QStringLiteral("sync.service")), false);
    ASSERT_TRUE(waitFor([&] { return !startup->changing(); }, patienceMs));
    EXPECT_EQ(startup->message(), QStringLiteral("earlier"));
    // The error text is what systemctl printed, without its line break: "Access denied\n" becomes
    // "Access denied".
    EXPECT_EQ(startup->errorMessage(), StartupError::commandFailed(QStringLiteral("Access denied")).errorDescription());
    EXPECT_EQ(f.logged(LogLevel::error, QStringLiteral("startup")),
              QStringList{QStringLiteral("Could not change a startup item: ") + *startup->errorMessage()});
    // One scan lists twice, once for the user and once for the system, so 2 more listings mean
    // exactly one new scan after the failure.
    EXPECT_EQ(f.systemctl.verbs.value(QStringLiteral("list-unit-files")), scansBefore + 2);
    const QList<ToolInvocationRecord> records = f.records();
    ASSERT_EQ(records.size(), 1);
    // A failed switch is recorded too. Its summary reads the same as after a success, so the
    // status is what tells them apart.
    EXPECT_EQ(records[0].status, ToolInvocationStatus::failed);
    EXPECT_EQ(records[0].resultSummary, QStringLiteral("Turned off startup item Sample sync"));
}

TEST(StartupModel, LoginItemProblemIsLoggedOnce)
{
    StartupFixture f;
    StartupManager::Locations locations = StartupManager::Locations::macOS(f.folder.home());
    auto startup = std::make_unique<StartupModel>(
        *f.model, StartupManager(locations, 501, [](const QString& program, const QStringList&) {
            // -1743 is the macOS error for a missing permission to control another app. Every
            // other program succeeds with no output, so this is the only problem in the scan.
            return program == QLatin1String("/usr/bin/osascript") ? CommandResult{1, {}, QStringLiteral("(-1743)")}
                                                                  : CommandResult{};
        }, f.folder.file(QStringLiteral("r.json")), nullptr, f.log));
    startup->scan();
    ASSERT_TRUE(waitFor([&] { return startup->work().isFinished(); }, patienceMs));
    // The denied request does not stop the scan: a report is still published and carries the
    // problem with it.
    EXPECT_EQ(startup->report()->loginItemsProblem, StartupError::automationDenied());
    // Comparing the whole list proves that there is exactly one warning, not just that the text
    // occurs.
    EXPECT_EQ(f.logged(LogLevel::warning, QStringLiteral("startup")),
              QStringList{QStringLiteral("Open at Login apps not read: ") + StartupError::automationDenied().errorDescription()});
}
