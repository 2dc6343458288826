/*
 * Exercises the application model as a whole, built by a fixture with its own home folder,
 * settings, log and database. Whatever the model should find at its start, such as stored
 * settings, a damaged database or replaced health functions, is prepared before make(). The tests
 * then call an action and compare its effects in several places: the model's getters, counted
 * signals, the captured log and what was saved. Failures are provoked by closing the store or by
 * replacing files under the running model.
 */
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"

#include "Health/DiskHealthModel.h"
#include "Store/ConversationStore.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/SavingsLedger.h"
#include "Store/StandardLocations.h"
#include "Store/ToolInvocationRecord.h"
#include "System/DiskHealthAssessment.h"

#include <QDir>
#include <QFileInfo>
#include "SignalCounter.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;
using velmora::test::waitFor;

TEST(AppModel, StartsAtHomeWithTheDatabaseOpenAndTheStoredLogLevel)
{
    AppFixture f;
    AppSettings stored;
    stored.logLevel = LogLevel::warning;
    // Has to come before make(), so that the level is already stored when the model starts and can
    // be applied to the log.
    f.storeSettings(stored);
    AppModel& model = f.make();

    EXPECT_EQ(model.selection(), SidebarItem::home);
    EXPECT_EQ(model.activityVersion(), 0);
    EXPECT_FALSE(model.alertMessage().has_value());
    ASSERT_NE(model.store(), nullptr);
    EXPECT_FALSE(model.databaseError().has_value());
    EXPECT_EQ(model.databaseURL(), f.databasePath);
    EXPECT_EQ(model.settings().logLevel, LogLevel::warning);
    EXPECT_EQ(f.log.minimumLevel(), LogLevel::warning);
    EXPECT_EQ(model.savings().path(), f.folder.home() + QStringLiteral("/.local/share/Velmora/savings.json"));
}

TEST(AppModel, LogsTheOpenedDatabase)
{
    AppFixture f;
    f.make();
    const QStringList logged = f.logged(LogLevel::info, QStringLiteral("database"));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_EQ(logged.last(), QStringLiteral("Opened database (schema v%1, integrity: ok)")
                                 .arg(f.model->store()->status().schemaVersion));
}

TEST(AppModel, ABrokenDatabaseLeavesNoStoreAndAuditWritesNothing)
{
    AppFixture f;
    // The file exists at the database path before the model is made, but begins with plain text
    // instead of the SQLite header, so opening it fails. The model must still start, with an error
    // in place of the store.
    f.folder.write(QStringLiteral("home/.local/share/Velmora/assistant.sqlite"),
                   QByteArray("this is not a database file, not at all, really").repeated(40));
    AppModel& model = f.make();

    EXPECT_EQ(model.store(), nullptr);
    ASSERT_TRUE(model.databaseError().has_value());
    EXPECT_FALSE(model.databaseError()->isEmpty());
    // Compares the whole list, so the failure must be logged exactly once, with the same text that
    // the model reports.
    EXPECT_EQ(f.logged(LogLevel::error, QStringLiteral("database")),
              QStringList{QStringLiteral("Could not open database at %1: %2").arg(f.databasePath, *model.databaseError())});

    velmora::test::SignalCounter bumped(&model, &AppModel::activityVersionChanged);
    QFuture<void> done = model.audit(QStringLiteral("organizer_trash"), QStringLiteral("Moved"), 3, 0,
                                     QDateTime::currentDateTimeUtc());
    // Without a store there is nothing to wait for. The future is finished on return, so a caller
    // can wait on it without checking for a store first.
    EXPECT_TRUE(done.isFinished());
    // Delivers anything queued, so that the checks below would notice a late change of the
    // version.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.activityVersion(), 0);
    EXPECT_EQ(bumped.count(), 0);
}

TEST(AppModel, AuditRecordsTheStatusFromTheCountsAndTheRealDuration)
{
    struct Case {
        const char* name;
        qint64 total;
        qint64 failed;
        ToolInvocationStatus status;
        std::optional<QString> error;
    };
    // The status follows from the two counts. A run counts as failed only when every item failed:
    // 3 of 5 is completed with an error text, 5 of 5 is failed. With 0 of 0 the counts are equal
    // too, yet nothing went wrong, so it is completed.
    const Case cases[] = {
        {"nothing to do", 0, 0, ToolInvocationStatus::completed, std::nullopt},
        {"all done", 12, 0, ToolInvocationStatus::completed, std::nullopt},
        {"some failed", 5, 3, ToolInvocationStatus::completed, QStringLiteral("3 items not processed")},
        {"all failed", 5, 5, ToolInvocationStatus::failed, QStringLiteral("5 items not processed")},
    };
    AppFixture f;
    AppModel& model = f.make();
    ASSERT_NE(model.store(), nullptr);
    // Runs along with the model's counter across the cases, each of which must raise it by exactly
    // one.
    qint64 version = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the start 250 ms into the past. The duration checked below must then be at least
        // that long, which shows that the end is taken when the change is recorded and not copied
        // from the start.
        const QDateTime started = QDateTime::currentDateTimeUtc().addMSecs(-250);
        QFuture<void> done =
            model.audit(QStringLiteral("browsers_trash"), QStringLiteral("Summary"), c.total, c.failed, started);
        ASSERT_TRUE(waitFor([&] { return done.isFinished(); }));
        // The version must already have risen once the future is finished, so whoever waits for
        // the record can rely on the new value.
        EXPECT_EQ(model.activityVersion(), ++version);

        // Records come newest first, so a limit of 1 returns the one that this case has just
        // written.
        const QList<ToolInvocationRecord> records = model.store()->invocations(std::nullopt, 1);
        ASSERT_EQ(records.size(), 1);
        const ToolInvocationRecord& record = records.first();
        EXPECT_EQ(record.toolID, QStringLiteral("browsers_trash"));
        EXPECT_EQ(record.argumentsRedacted, QStringLiteral("{\"items\":%1}").arg(c.total));
        EXPECT_EQ(record.accessLevel, QStringLiteral("modifies_files"));
        EXPECT_TRUE(record.requiresApproval);
        EXPECT_EQ(record.status, c.status);
        EXPECT_EQ(record.decision, ApprovalDecisionRecord::approved);
        EXPECT_EQ(record.resultSummary, QStringLiteral("Summary"));
        EXPECT_EQ(record.error, c.error);
        EXPECT_FALSE(record.conversationID.has_value());
        // Stops the test here if either time is missing, because the next two checks dereference
        // them.
        ASSERT_TRUE(record.startedAt && record.completedAt);
        EXPECT_EQ(record.startedAt->toMSecsSinceEpoch(), started.toMSecsSinceEpoch());
        EXPECT_GE(record.startedAt->msecsTo(*record.completedAt), 250);
    }
}

TEST(AppModel, AFailedInsertIsLoggedAndLeavesTheVersion)
{
    AppFixture f;
    AppModel& model = f.make();
    ASSERT_NE(model.store(), nullptr);
    // The store object stays in place after closing, unlike with a damaged database. audit()
    // therefore does try to insert, and the insert fails.
    model.store()->close();
    QFuture<void> done = model.audit(QStringLiteral("startup_toggle"), QStringLiteral("x"), 1, 0,
                                     QDateTime::currentDateTimeUtc());
    // The future finishes even when the insert fails; otherwise anyone waiting for the record
    // would hang.
    ASSERT_TRUE(waitFor([&] { return done.isFinished(); }));
    EXPECT_EQ(model.activityVersion(), 0);
    const QStringList errors = f.logged(LogLevel::error, QStringLiteral("activity"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Could not record the change: "))) << errors.first().toStdString();
}

TEST(AppModel, NotificationSectionsSelectTheirTool)
{
    struct Case {
        const char* section;
        SidebarItem item;
    };
    // Names are matched exactly. An empty name, one without a tool of its own and "Stats" with a
    // capital all lead to the alerts.
    const Case cases[] = {
        {"freeUpSpace", SidebarItem::cleaner}, {"diskHealth", SidebarItem::diskHealth},
        {"stats", SidebarItem::stats},         {"report", SidebarItem::report},
        {"", SidebarItem::alerts},             {"battery", SidebarItem::alerts},
        {"Stats", SidebarItem::alerts},
    };
    AppFixture f;
    AppModel& model = f.make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // Starts each case from the home screen. Several cases in a row expect the alerts, and an
        // open() that did nothing would otherwise pass on the selection left by the case before.
        model.setSelection(SidebarItem::home);
        model.open(QString::fromLatin1(c.section));
        EXPECT_EQ(model.selection(), c.item);
    }
}

TEST(AppModel, UpdateSettingsPublishesSavesAndAppliesTheLogLevel)
{
    AppFixture f;
    AppModel& model = f.make();
    velmora::test::SignalCounter changed(&model, &AppModel::settingsChanged);

    model.updateSettings([](AppSettings& settings) { settings.logLevel = LogLevel::error; });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.settings().logLevel, LogLevel::error);
    EXPECT_EQ(f.log.minimumLevel(), LogLevel::error);
    // A new SettingsStore reads the value back, so this checks what was saved and not what the
    // model holds in memory.
    EXPECT_EQ(SettingsStore(*f.defaults, f.log).load().logLevel, LogLevel::error);

    // Goes the other way, from error down to debug, to show that the level can be lowered as well
    // as raised while running.
    model.updateSettings([](AppSettings& settings) { settings.logLevel = LogLevel::debug; });
    EXPECT_EQ(f.log.minimumLevel(), LogLevel::debug);
    EXPECT_EQ(SettingsStore(*f.defaults, f.log).load().logLevel, LogLevel::debug);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(model.alertMessage().has_value());
}

TEST(AppModel, AChangeThatSanitisesAwayPublishesAndSavesNothing)
{
    AppFixture f;
    AppModel& model = f.make();
    // Stores one folder first, so that the second change below has an entry to duplicate.
    model.updateSettings([&](AppSettings& settings) {
        settings.authorizedDirectories = {f.folder.home() + QStringLiteral("/Documents")};
    });
    velmora::test::SignalCounter changed(&model, &AppModel::settingsChanged);
    // Anything saved from here on would bring the key back.
    f.defaults->remove(QStringLiteral("AppSettings.v1"));
    f.defaults->sync();

    // Two ways to change nothing: the first leaves the settings alone, the second adds a folder
    // that is already listed. The duplicate is dropped before the comparison with the old
    // settings, so neither may send a signal or save.
    model.updateSettings([](AppSettings&) {});
    model.updateSettings([&](AppSettings& settings) {
        settings.authorizedDirectories.append(settings.authorizedDirectories.first());
    });
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(f.defaults->contains(QStringLiteral("AppSettings.v1")));
}

TEST(AppModel, AddAllUserFoldersAddsOnceThenSaysEverythingIsAllowed)
{
    AppFixture f;
    AppModel& model = f.make();
    const QString home = QDir::homePath();
    // The expected texts are built from QDir::homePath(), so it must be the fixture's folder and
    // not the home of the user who runs the tests.
    ASSERT_EQ(home, f.folder.home());
    const QStringList locations = StandardLocations::allUserLocations(home);

    // The message for added folders shortens the home path to a tilde, while the settings keep
    // full paths.
    QStringList shown;
    for (const QString& location : locations)
        shown.append(DirectoryAuthorizer::abbreviateTilde(location));
    EXPECT_EQ(model.addAllUserFolders(), QStringLiteral("Added %1.").arg(shown.join(QStringLiteral(", "))));
    EXPECT_EQ(model.settings().authorizedDirectories, locations);
    EXPECT_EQ(SettingsStore(*f.defaults, f.log).load().authorizedDirectories, locations);
    EXPECT_EQ(f.logged(LogLevel::info, QStringLiteral("settings")),
              QStringList{QStringLiteral("Authorized all user folders: %1 location(s) added").arg(locations.size())});

    // The second answer differs from the first: it describes the home folder in words with its
    // full path and leaves the other locations as they are. mid(1) skips the home folder, which
    // relies on it being first in the list.
    QStringList described{QStringLiteral("your home folder (%1)").arg(home)};
    described.append(locations.mid(1));
    velmora::test::SignalCounter changed(&model, &AppModel::settingsChanged);
    EXPECT_EQ(model.addAllUserFolders(),
              QStringLiteral("Everything is already allowed: %1. That includes Desktop, Documents, Downloads, "
                             "Pictures, Music, Movies and every other folder in it. System files and apps are never "
                             "included, on purpose.")
                  .arg(described.join(QStringLiteral(", "))));
    // The second call found everything present, so it may not send a signal, and the log still
    // holds just the entry of the first call.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(f.logged(LogLevel::info, QStringLiteral("settings")).size(), 1);
}

TEST(AppModel, RecordSavingsAppendsToTheLedgerAndLogsAFailure)
{
    AppFixture f;
    AppModel& model = f.make();
    model.recordSavings(4096, 3, SavingsSource::browsers);
    // Nothing was freed, so no entry is written even though an item was counted; the ledger keeps
    // only the 4096 bytes from the line before.
    model.recordSavings(0, 1, SavingsSource::cleaner);
    const QList<SavingsEntry> entries = model.savings().load();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().bytes, 4096);
    EXPECT_EQ(entries.first().items, 3);
    EXPECT_EQ(entries.first().source, SavingsSource::browsers);

    // Puts a directory where the ledger file was, so that it can no longer be written. The file
    // has to go first, because mkpath() cannot create a directory over it.
    QFile::remove(model.savings().path());
    QDir().mkpath(model.savings().path());
    model.recordSavings(100, 1, SavingsSource::duplicates);
    const QStringList errors = f.logged(LogLevel::error, QStringLiteral("savings"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Could not update the monthly report: ")));
    // A failed ledger update is only logged; the user gets no alert for it.
    EXPECT_FALSE(model.alertMessage().has_value());
}

TEST(AppModel, TheDiskHealthModelReadsThroughTheHealthServices)
{
    AppFixture f;
    DiskInfo disk;
    disk.bsdName = QStringLiteral("nvme0n1");
    disk.isInternal = true;
    disk.sizeBytes = 1'000'000'000'000;
    disk.key = QStringLiteral("k1");
    // Replaces the readings of the machine with fixed ones, so the result does not depend on the
    // disks or the clock of the computer running the test.
    f.health.readDisks = [disk] { return QList<DiskInfo>{disk}; };
    // The same name as the disk above, which ties the free space of the home volume to that disk.
    f.health.homeDisks = [] { return QStringList{QStringLiteral("nvme0n1")}; };
    f.health.homeFreeBytes = [] { return std::optional<qint64>(20'000'000'000); };
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
    f.health.now = [now] { return now; };
    app::AppModel& model = f.make();
    EXPECT_EQ(model.healthHistoryPath(),
              QFileInfo(f.databasePath).dir().filePath(QStringLiteral("health-history.json")));

    app::DiskHealthModel& disks = f.tools->diskHealth();
    disks.refresh();
    // refresh() works in the background, so the entries are read only after its future has
    // finished.
    ASSERT_TRUE(waitFor([&] { return disks.work().isFinished(); }));
    ASSERT_EQ(disks.entries().size(), 1);
    EXPECT_EQ(disks.entries()[0].disk, disk);
    EXPECT_EQ(disks.updatedAt(), now);
    // The home volume's free space came from the services: 2 % of the disk.
    EXPECT_EQ(disks.entries()[0].findings,
              DiskHealthAssessment::evaluate(disk, 20'000'000'000, std::nullopt, now));
}

TEST(AppModel, ASettingsFileReplacedByALinkIsReportedAndNotWrittenThrough)
{
    AppFixture f;
    app::AppModel& model = f.make();
    const QString path = f.folder.file(QStringLiteral("defaults.json"));
    const QString target = f.folder.write(QStringLiteral("elsewhere.json"), "theirs");
    // The swap happens after make(): the model has started with an ordinary file and meets the
    // link on its next save.
    QFile::remove(path);
    velmora::test::makeLink(target, path);

    model.updateSettings([](AppSettings& settings) { settings.authorizedDirectories.append(QStringLiteral("/srv/new")); });
    // The change holds for this run, the user is told, the log says why.
    EXPECT_TRUE(model.settings().authorizedDirectories.contains(QStringLiteral("/srv/new")));
    ASSERT_TRUE(model.alertMessage());
    EXPECT_TRUE(model.alertMessage()->startsWith(QStringLiteral("Settings could not be saved: "))) << model.alertMessage()->toStdString();
    const QStringList errors = f.logged(LogLevel::error, QStringLiteral("settings"));
    // One failed save gives one log entry, next to the alert for the user.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Could not save settings: "))) << errors[0].toStdString();
    // The link's target keeps its content, so the save did not follow the link and overwrite a
    // file elsewhere.
    EXPECT_EQ(velmora::test::contents(target), QByteArray("theirs"));
}
