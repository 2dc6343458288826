/*
 * Runs CleanerModel through scans and removals over files in a test folder, with a trash that
 * records what it is given. The fixture stores the settings, builds the app and takes the cleaner
 * from it, so a test calls make() before scan(). Scans and removals end later than the call that
 * starts them: a test waits for the future from work() and then reads report, selection, message
 * and phase. Removals are also followed into the savings ledger, the stored tool records and the
 * activity counter, with and without an open database.
 */
#include "Cleaner/CleanerModel.h"

#include "Cleaning/CleaningSupport.h"
#include "Store/ByteCountFormatter.h"
#include "Store/ConversationStore.h"
#include "Store/SavingsLedger.h"
#include "Store/ToolInvocationRecord.h"
#include "Support/AppFixture.h"
#include "Support/SmallDisk.h"
#include "Support/TaskGate.h"
#include "Support/WaitFor.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

namespace {

// Holds every move at a gate, then moves nothing.
class GatedTrash final : public FileTrashing {
public:
    explicit GatedTrash(std::shared_ptr<TaskGate> gate) : m_gate(std::move(gate)) {}
    std::optional<QString> trash(const QString&) const override
    {
        m_gate->pass();
        return std::nullopt;
    }

private:
    // Shared with the test, which watches and releases the gate while a removal is still inside
    // trash(). The shared pointer keeps the gate alive until both sides have let go of it.
    std::shared_ptr<TaskGate> m_gate;
};

class CleanerModelTest : public ::testing::Test {
protected:
    AppFixture f;
    // Taken once per test, so that file ages are all measured from the same moment.
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Kept here as well as in the model, so that a test can read trashed() after a removal.
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();

    // Without an argument this is the folder the tests authorise; area("a.tmp") is a path inside
    // it.
    QString area(const QString& relative = {}) const
    {
        return f.folder.file(QStringLiteral("area") + (relative.isEmpty() ? QString() : u'/' + relative));
    }
    QString oldFile(const QString& relative, qint64 age = 30 * kDay, const QByteArray& bytes = "x")
    {
        const QString path = f.folder.write(QStringLiteral("area/") + relative, bytes);
        // The age is set after the write, because writing would stamp the file with the current
        // time.
        setAge(path, now, age);
        return path;
    }
    // The settings are stored before the app is built, so that it starts with these folders. The
    // trasher is replaced before the model is handed out, so no test can reach a removal with the
    // default one.
    CleanerModel& make(const QStringList& folders)
    {
        AppSettings settings;
        settings.authorizedDirectories = folders;
        f.storeSettings(settings);
        f.make();
        CleanerModel& model = f.tools->cleaner();
        model.setTrasher(trash);
        return model;
    }
    // Returns void because ASSERT_TRUE needs that. A timeout ends only this helper, so the calling
    // test records the failure and runs on.
    static void finish(CleanerModel& model)
    {
        // work() is asked again on each poll, so the wait follows the model's current future.
        ASSERT_TRUE(waitFor([&] { return model.work().isFinished(); }));
        EXPECT_TRUE(model.phase().isIdle());
    }
};

} // namespace

TEST_F(CleanerModelTest, GuardsWithoutFoldersOrReport)
{
    CleanerModel& model = make({});
    EXPECT_EQ(&f.tools->cleaner(), &model);
    model.removeSelected();
    // With no authorised folder the scan must not start. The phase is read without any wait, so
    // even a short scanning state would show.
    model.scan();
    EXPECT_TRUE(model.phase().isIdle());
    EXPECT_FALSE(model.report().has_value());
    EXPECT_FALSE(model.message().has_value());
    EXPECT_FALSE(model.errorMessage().has_value());
    model.cancelScan(); // nothing runs: nothing happens
}

TEST_F(CleanerModelTest, ScanSelectsTheRecommendedItemsAndIgnoresRepeatedCalls)
{
    const QString tmp = oldFile(QStringLiteral("a.tmp"));
    // The log is the odd one out: the scan reports it but does not preselect it. That is why 3
    // items are found below and only 2 are selected.
    const QString log = oldFile(QStringLiteral("server.log"));
    const QString ds = oldFile(QStringLiteral(".DS_Store"));
    CleanerModel& model = make({area()});
    model.setMessage(QStringLiteral("old"));

    model.scan();
    // Read straight after scan(), before events are processed: the phase changes inside the call,
    // starting with an empty path and a count of 0. The old message is cleared in the same call.
    EXPECT_EQ(model.phase(), CleanerModel::Phase::scanning(QString(), 0));
    EXPECT_FALSE(model.message().has_value());
    model.scan();       // ignored while scanning
    model.removeSelected(); // ignored too
    finish(model);

    ASSERT_TRUE(model.report().has_value());
    EXPECT_EQ(model.report()->items.size(), 3);
    EXPECT_FALSE(model.junk().has_value()); // the home folder is not authorised
    EXPECT_FALSE(model.includesLibraryCaches());
    EXPECT_EQ(model.selected(), (QSet<QString>{tmp, ds}));
    EXPECT_EQ(model.foundCount(), 3);
    EXPECT_EQ(model.selectedItems().size(), 2);
    EXPECT_EQ(model.selectedBytes(), model.selectedItems()[0].sizeBytes + model.selectedItems()[1].sizeBytes);

    // A path of neither report counts nowhere and is never removed.
    model.setSelected(QSet<QString>{QStringLiteral("/nowhere")});
    EXPECT_EQ(model.selectedBytes(), 0);
    // The selection is not empty here, but it matches no reported item, so there is nothing to
    // remove and the phase stays idle.
    model.removeSelected();
    EXPECT_TRUE(model.phase().isIdle());
    QCoreApplication::processEvents(); // late progress would land here
    EXPECT_TRUE(model.phase().isIdle());
}

TEST_F(CleanerModelTest, JunkOnlyWithTheWholeHomeAuthorised)
{
    const QString home = f.folder.home();
    f.folder.write(QStringLiteral("home/.cache/some-app/blob.bin"), QByteArray(1'200'000, 'j'));
    f.folder.write(QStringLiteral("home/Documents/old.tmp"));
    setAge(home + QStringLiteral("/Documents/old.tmp"), now, 30 * kDay);
    // Authorising the home folder itself is what turns on the cache search; a folder inside it, as
    // in the other tests, does not.
    CleanerModel& model = make({home});
    EXPECT_TRUE(model.includesLibraryCaches());
    model.scan();
    finish(model);
    ASSERT_TRUE(model.junk().has_value());
    ASSERT_EQ(model.junk()->items.size(), 1);
    // Caches are reported per application folder, not per file: blob.bin appears as
    // .cache/some-app.
    EXPECT_EQ(model.junk()->items[0].path, home + QStringLiteral("/.cache/some-app"));
    // The count adds both reports: old.tmp from the temporary files and one cache folder make 2.
    EXPECT_EQ(model.foundCount(), 2);
}

TEST_F(CleanerModelTest, CancelKeepsTheEarlierResults)
{
    oldFile(QStringLiteral("a.tmp"));
    for (int i = 0; i < 20; ++i)
        oldFile(QStringLiteral("d%1/b.log").arg(i));
    CleanerModel& model = make({area()});
    model.scan();
    finish(model);
    // Plain auto makes copies, so the comparison after the cancelled scan is with the earlier
    // values and not with the model's current ones.
    const auto report = model.report();
    const auto selected = model.selected();

    model.scan();
    // Cancelled before this test processes any event. The model still has to pass through its
    // normal end, so finish() is needed before the results are read.
    model.cancelScan();
    finish(model);
    EXPECT_EQ(model.message(), std::optional<QString>(QStringLiteral("Scan cancelled.")));
    EXPECT_EQ(model.report(), report);
    EXPECT_EQ(model.selected(), selected);
    EXPECT_FALSE(model.errorMessage().has_value());
}

TEST_F(CleanerModelTest, PartlyFailedRemovalReportsRecordsAndKeepsTheRest)
{
    const QString a = oldFile(QStringLiteral("a.tmp"), 30 * kDay, QByteArray(9000, 'a'));
    const QString b = oldFile(QStringLiteral("b.tmp"), 30 * kDay, QByteArray(5000, 'b'));
    const QString c = oldFile(QStringLiteral("c.tmp"), 30 * kDay, QByteArray(100, 'c'));
    CleanerModel& model = make({area()});
    model.scan();
    finish(model);
    ASSERT_EQ(model.selected(), (QSet<QString>{a, b, c}));
    // Adds the sizes the scan reported for a and c, not the 9000 and 100 bytes written, so the
    // test does not depend on how the scan measures a file. It must run before the removal, which
    // takes the moved items out of the report.
    const qint64 freed = [&] {
        qint64 sum = 0;
        for (const TempFileItem& item : model.report()->items) {
            if (item.path != b)
                sum += item.sizeBytes;
        }
        return sum;
    }();
    // The report and the selection still hold b, so the removal starts with 3 items and finds one
    // missing only when it gets there.
    ASSERT_TRUE(QFile::remove(b)); // gone before the removal
    const qint64 version = f.model->activityVersion();

    model.removeSelected();
    EXPECT_EQ(model.phase(), CleanerModel::Phase::removing(3));
    finish(model);

    EXPECT_EQ(trash->trashed(), (QStringList{a, c}));
    EXPECT_EQ(model.message(),
              std::optional<QString>(
                  QStringLiteral("Moved 2 of 3 items to the Trash (%1). Empty the Trash in the file manager to free the space."
                                 " 1 not processed (e.g. b.tmp: no longer a safe temporary item (changed, in use or "
                                 "gone)).")
                      .arg(formatFileBytes(freed))));
    // Only moved items leave the report and the selection; b stays in both, so the user can still
    // see what was not processed.
    ASSERT_EQ(model.report()->items.size(), 1);
    EXPECT_EQ(model.report()->items[0].path, b);
    EXPECT_EQ(model.selected(), QSet<QString>{b});

    const QList<SavingsEntry> savings = SavingsLedger(SavingsLedger::defaultPath()).load();
    ASSERT_EQ(savings.size(), 1);
    EXPECT_EQ(savings[0].bytes, freed);
    // The ledger counts what was really moved: 2 items, not the 3 that were asked for.
    EXPECT_EQ(savings[0].items, 2);
    EXPECT_EQ(savings[0].source, SavingsSource::cleaner);

    // One removal raises the counter by one, however many files it moves.
    EXPECT_EQ(f.model->activityVersion(), version + 1);
    const QList<ToolInvocationRecord> records = f.model->store()->invocations(std::nullopt, 5);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toolID, QStringLiteral("cleaner_trash_temp_files"));
    // The stored arguments hold only the number of items, no paths.
    EXPECT_EQ(records[0].argumentsRedacted, QStringLiteral("{\"items\":3}"));
    // A partly failed removal still counts as completed; the item left behind is told in the error
    // text.
    EXPECT_EQ(records[0].status, ToolInvocationStatus::completed);
    EXPECT_EQ(records[0].resultSummary, QStringLiteral("Moved 2 of 3 temporary/cache items to the Trash"));
    EXPECT_EQ(records[0].error, std::optional<QString>(QStringLiteral("1 item not processed")));
}

TEST_F(CleanerModelTest, RemovalWithoutAStoreStillUpdatesEverything)
{
    // Written before make(), so the app meets a file that SQLite cannot open as a database and is
    // left with a null store().
    f.folder.write(QStringLiteral("home/.local/share/Velmora/assistant.sqlite"),
                   QByteArray("this is not a database file, not at all, really").repeated(40));
    const QString a = oldFile(QStringLiteral("a.tmp"));
    CleanerModel& model = make({area()});
    ASSERT_EQ(f.model->store(), nullptr);
    model.scan();
    finish(model);
    model.removeSelected();
    finish(model);
    EXPECT_TRUE(model.report()->items.isEmpty());
    EXPECT_TRUE(model.selected().isEmpty());
    ASSERT_TRUE(model.message().has_value());
    EXPECT_TRUE(model.message()->startsWith(QStringLiteral("Moved 1 of 1 item ")));
    // With no store there is no activity record to count, yet the savings entry below is still
    // written.
    EXPECT_EQ(f.model->activityVersion(), 0);
    EXPECT_EQ(SavingsLedger(SavingsLedger::defaultPath()).load().size(), 1);
}

TEST_F(CleanerModelTest, OnAFullDiskTheRemovalWorksAndItsRecordWaitsForTheDatabase)
{
    // A few KB free where the data lives: too little for the database.
    const SmallDisk disk(f.folder.home() + QStringLiteral("/.local/share/Velmora"), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system for the data folder needs root";
    // Leaves 8 << 10 = 8192 bytes free on a disk of 1 << 20 = 1048576. This has to happen before
    // make(), which tries to open the database.
    disk.fill(8 << 10);
    const QString a = oldFile(QStringLiteral("a.tmp"));
    CleanerModel& model = make({area()});
    ASSERT_EQ(f.model->store(), nullptr);
    EXPECT_TRUE(f.model->databaseFull());

    model.scan();
    finish(model);
    model.removeSelected();
    finish(model);
    EXPECT_EQ(trash->trashed(), QStringList{a});
    ASSERT_TRUE(model.message().has_value());
    EXPECT_TRUE(model.message()->startsWith(QStringLiteral("Moved 1 of 1 item "))) << model.message()->toStdString();
    EXPECT_FALSE(model.errorMessage().has_value());
    // The record that cannot be stored yet is written out as a single warning, so the log shows
    // the removal in the meantime.
    const QStringList waiting = f.logged(LogLevel::warning, QStringLiteral("activity"));
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_TRUE(waiting[0].startsWith(QStringLiteral("Not in the activity log yet, the database is not open: "
                                                     "cleaner_trash_temp_files completed {\"items\":1} at ")))
        << waiting[0].toStdString();
    EXPECT_EQ(f.model->activityVersion(), 0);

    // Room again: the database opens and takes the record.
    disk.empty();
    QFuture<void> retried = f.model->retryDatabase();
    ASSERT_TRUE(waitFor([&] { return retried.isFinished(); }));
    ASSERT_NE(f.model->store(), nullptr);
    EXPECT_FALSE(f.model->databaseError().has_value());
    EXPECT_FALSE(f.model->databaseFull());
    const QList<ToolInvocationRecord> records = f.model->store()->invocations(std::nullopt, 5);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toolID, QStringLiteral("cleaner_trash_temp_files"));
    EXPECT_EQ(records[0].status, ToolInvocationStatus::completed);
    EXPECT_EQ(records[0].resultSummary, QStringLiteral("Moved 1 of 1 temporary/cache items to the Trash"));
    // The counter moves from 0 to 1 only now, when the waiting record reaches the database.
    EXPECT_EQ(f.model->activityVersion(), 1);
}

TEST_F(CleanerModelTest, DestructionWaitsForARemovalEndingMeanwhile)
{
    oldFile(QStringLiteral("a.tmp"));
    AppSettings settings;
    settings.authorizedDirectories = {area()};
    f.storeSettings(settings);
    f.make();
    // Each round ends a removal at the moment its model goes; the outcome is
    // handed to a model that is being destroyed, never to one that is gone.
    for (int round = 0; round < destructionRounds; ++round) {
        SCOPED_TRACE(round);
        auto gate = std::make_shared<TaskGate>();
        // Built by the test on the same app instead of taken from f.tools, so that each round can
        // destroy its own model while the app lives on.
        auto model = std::make_unique<CleanerModel>(*f.model);
        model->setTrasher(std::make_shared<GatedTrash>(gate));
        model->scan();
        finish(*model);
        // GatedTrash leaves the file in place, so every round finds the same a.tmp again.
        ASSERT_EQ(model->selected().size(), 1);
        model->removeSelected();
        // The removal must be inside trash() before the model is destroyed; otherwise the round
        // could end without the two overlapping.
        ASSERT_TRUE(waitFor([&] { return gate->entered(); }));
        EXPECT_TRUE(destroyWhileReleasing(model, *gate));
    }
}
