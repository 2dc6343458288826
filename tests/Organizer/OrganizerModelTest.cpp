/*
 * Drives the organizer model on real files: analysis, pausing, cancelling, applying moves, undoing
 * them and moving files to the Trash. The work runs on a worker, while the tests wait for the
 * model to be idle and then read its report, message or error. An action is followed by a fresh
 * analysis, so values needed afterwards are copied beforehand. To stop the worker at a known
 * stage, a test installs a pipeline hook, starts the analysis, waits until the gate is entered,
 * acts, and then releases the gate.
 */
#include "Organizer/OrganizerModel.h"

#include "Files/PauseGate.h"
#include "Files/PlannedMove.h"
#include "Organizer/JunkItem.h"
#include "Organizer/OrganizerPhase.h"
#include "Store/ByteCountFormatter.h"
#include "Store/ConversationStore.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"
#include "Store/SavingsLedger.h"
#include "Support/AppFixture.h"
#include "Support/PrivateBus.h"
#include "Support/TaskGate.h"
#include "Support/WaitFor.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <atomic>

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

using test::waitFor;
using Kind = OrganizerPhase::Kind;

// Which report of the pipeline a test holds the work at.
using StageMatch = std::function<bool(const OrganizerPhase&)>;

const StageMatch firstScanReport = [](const OrganizerPhase& p) { return p.kind() == Kind::scanning; };
const StageMatch firstDuplicateReport = [](const OrganizerPhase& p) { return p.kind() == Kind::findingDuplicates; };
const StageMatch lastDuplicateGroup = [](const OrganizerPhase& p) {
    // Without the check for a positive total, a report with 0 of 0 bytes would match too, and the
    // work would be held before any group was compared.
    return p.kind() == Kind::findingDuplicates && p.totalBytes() > 0 && p.checkedBytes() == p.totalBytes();
};
// A report with a total of 0 has no photos to compare, so it does not count as reaching this
// stage.
const StageMatch photos = [](const OrganizerPhase& p) { return p.kind() == Kind::comparingImages && p.total() > 0; };
const StageMatch planning = [](const OrganizerPhase& p) { return p.kind() == Kind::planning; };

// Releases the gate however the test leaves, so that no worker stays held.
struct ReleaseOnExit {
    // Held by reference, so the gate must outlive this guard: declare the guard after the shared
    // pointer that owns the gate, since locals are destroyed in reverse order.
    test::TaskGate& gate;
    // Tests also release the gate themselves, so on a normal exit this is a second release; it
    // matters when a failed ASSERT returns early.
    ~ReleaseOnExit() { gate.release(); }
};

class OrganizerModelTest : public ::testing::Test {
protected:
    test::AppFixture app;
    QString docs;

    void SetUp() override
    {
        // Two of the three files have the same bytes, which gives the analysis one duplicate pair
        // to find; the report is unique and so survives the cleanup of candidates.
        docs = app.folder.mkdir(QStringLiteral("home/Downloads"));
        app.folder.write(QStringLiteral("home/Downloads/report.pdf"), "a report");
        app.folder.write(QStringLiteral("home/Downloads/notes.txt"), "the same words");
        app.folder.write(QStringLiteral("home/Downloads/notes-again.txt"), "the same words");
        AppSettings settings;
        settings.authorizedDirectories = {docs};
        settings.hasCompletedOnboarding = true;
        // Stored before the model is made, so that it starts with the folder authorised and
        // onboarding complete.
        app.storeSettings(settings);
        app.make();
    }

    OrganizerModel& model() { return app.tools->organizer(); }

    // Waits for the model to be idle with `message` shown (after the follow-up analysis).
    ::testing::AssertionResult settlesWith(const std::function<bool()>& done)
    {
        // Both conditions must hold in the same poll: a message may already be set while the
        // follow-up analysis is still running. After 20 seconds the wait gives up, and the texts
        // on screen are printed to explain why.
        if (waitFor([&] { return model().isIdle() && done(); }, 20'000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "message: " << model().message().value_or(QStringLiteral("<none>")).toStdString()
               << " error: " << model().errorMessage().value_or(QStringLiteral("<none>")).toStdString();
    }

    // The ASSERT leaves only this helper, not the calling test, so a caller still runs on after a
    // failed wait. The model leaves idle within analyze() itself, so a report from an earlier run
    // cannot end the wait too soon.
    void analyzeAndWait()
    {
        model().analyze();
        ASSERT_TRUE(settlesWith([&] { return model().report().has_value(); }));
    }

    // Newest first, at most 50, which is far more than a test here writes.
    QList<ToolInvocationRecord> records() { return app.model->store()->invocations(std::nullopt, 50); }

    // Two sizes of one picture, so that photos are compared.
    void addPhotos()
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            // Red and green stay within a byte: x * 4 reaches 63 * 4 = 252 and y * 5 reaches 47 *
            // 5 = 235. The product x * y can reach 2961, so blue is wrapped by the modulo.
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
        }
        ASSERT_TRUE(picture.save(docs + QStringLiteral("/photo.png")));
        // Half of 64 by 48 keeps the proportions, so the two files differ in size but show the
        // same picture.
        ASSERT_TRUE(picture.scaled(32, 24).save(docs + QStringLiteral("/photo-small.png")));
    }

    // The next analysis stops on its worker at the first report `match`
    // accepts, until `gate` is released.
    void holdAt(const StageMatch& match, const std::shared_ptr<test::TaskGate>& gate)
    {
        // Shared, because the hook outlives this call. The flag lets one report through to the
        // gate; later matching reports, also those of a follow-up analysis, run on without
        // stopping.
        auto taken = std::make_shared<std::atomic<bool>>(false);
        model().setPipelineHook([match, gate, taken](const OrganizerPhase& phase) {
            // The order matters: the stage is tested first, so a report of another stage does not
            // use up the flag. exchange returns the old value, false just once, even if reports
            // came from several threads.
            if (match(phase) && !taken->exchange(true))
                gate->pass();
        });
    }
};

TEST_F(OrganizerModelTest, IsMadeOnceByTheApplicationModel)
{
    EXPECT_EQ(&app.tools->organizer(), &app.tools->organizer());
    EXPECT_EQ(model().phase(), OrganizerModel::Phase::idle);
    EXPECT_TRUE(model().findDuplicates());
    EXPECT_FALSE(model().lastBatch().has_value());
}

TEST_F(OrganizerModelTest, AnalysisSelectsEveryMoveAndNoCandidate)
{
    analyzeAndWait();
    const OrganizationReport& report = *model().report();
    EXPECT_EQ(report.scan.roots, QStringList{docs});
    ASSERT_FALSE(report.moves.isEmpty());
    ASSERT_FALSE(report.candidates.isEmpty());
    // A selected move is known by its source path, so the selection is compared with the set of
    // sources. Candidates start unselected: nothing goes to the Trash until it is chosen.
    QSet<QString> sources;
    for (const PlannedMove& move : report.moves)
        sources.insert(move.source);
    EXPECT_EQ(model().selectedMoves(), sources);
    EXPECT_TRUE(model().selectedCandidates().isEmpty());
    EXPECT_TRUE(model().diskTree().has_value());
    // The progress keeps its last stage after the model has gone idle.
    EXPECT_EQ(model().progress().stage, AnalysisProgress::Stage::planning);
    EXPECT_EQ(app.logged(LogLevel::info, QStringLiteral("organizer")).last(),
              QStringLiteral("Analysis: 3 files, %1 moves, %2 cleanup candidates")
                  .arg(report.moves.size())
                  .arg(report.candidates.size()));
}

// A scan too quick for a second report: its last report, held back by the
// throttle, still reaches the screen before the next stage, so every stage
// after the scan shows the files it found (never "0 files · Zero KB").
TEST_F(OrganizerModelTest, StagesAfterTheScanShowTheFilesItFound)
{
    // Connected before the analysis starts, so that the early reports are collected as well.
    QList<AnalysisProgress> seen;
    QObject::connect(&model(), &OrganizerModel::progressChanged, &model(),
                     [&] { seen.append(model().progress()); });
    analyzeAndWait();
    const OrganizationReport& report = *model().report();
    ASSERT_EQ(report.scan.files.size(), 3);
    using Stage = AnalysisProgress::Stage;
    qsizetype after = 0;
    for (const AnalysisProgress& progress : seen) {
        // These stages may come before the files are counted, so their totals are not held to the
        // final ones.
        if (progress.stage == Stage::starting || progress.stage == Stage::waitingForAccess ||
            progress.stage == Stage::scanning)
            continue;
        // Counted so that the test cannot pass with no later stage seen: the loop would then have
        // checked nothing.
        ++after;
        SCOPED_TRACE(toRaw(progress.stage).toStdString());
        EXPECT_EQ(progress.filesFound, 3);
        EXPECT_EQ(progress.bytesFound, report.scan.totalBytes());
    }
    EXPECT_GE(after, 1);
    // The scan's own last report says it is complete.
    const auto lastScan = std::find_if(seen.rbegin(), seen.rend(),
                                       [](const AnalysisProgress& p) { return p.stage == Stage::scanning; });
    ASSERT_NE(lastScan, seen.rend());
    EXPECT_EQ(lastScan->fraction, 1.0);
}

TEST_F(OrganizerModelTest, MissingFoldersAreAnError)
{
    struct Case {
        const char* name;
        QSet<QString> selectedRoots;
        QStringList authorized;
    };
    // The second row has an authorised folder, but the chosen root is not among the authorised
    // ones, so nothing is left to analyse and the error is the same as with no folder.
    const Case cases[] = {
        {"nothing authorised", {}, {}},
        {"chosen root no longer authorised", {QStringLiteral("/elsewhere")}, {QStringLiteral("~/Docs")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.model->updateSettings([&](AppSettings& settings) { settings.authorizedDirectories = c.authorized; });
        model().setSelectedRoots(c.selectedRoots);
        model().analyze();
        // Read without waiting: the folders are checked inside analyze(), before any work starts,
        // so the model is idle when the call returns.
        EXPECT_EQ(model().phase(), OrganizerModel::Phase::idle);
        EXPECT_EQ(model().errorMessage(), L("Allow at least one folder in Settings › Folders first."));
    }
    // A folder outside the authorised ones is ignored without a word.
    model().dismissMessages();
    model().analyzeOnly(app.folder.home());
    EXPECT_EQ(model().phase(), OrganizerModel::Phase::idle);
    EXPECT_FALSE(model().errorMessage().has_value());
}

TEST_F(OrganizerModelTest, CancelWhilePausedKeepsThePreviousReport)
{
    analyzeAndWait();
    // The creation time serves as the identity of a report: finding the same value later shows
    // that the old report was kept and not replaced by a new one.
    const QDateTime previous = model().report()->createdAt;
    // Shortened so that the waiting stage appears after 10 ms without a scan report.
    model().setAccessWaitMs(10);

    // Paused before the worker starts, so it waits at its first checkpoint.
    QObject::connect(&model(), &OrganizerModel::phaseChanged, &model(), [this] {
        // The phase changes again when the analysis ends, and a pause is wanted only at its start.
        if (model().phase() == OrganizerModel::Phase::analyzing)
            model().pause();
    });
    model().analyze();
    EXPECT_EQ(model().phase(), OrganizerModel::Phase::analyzing);
    EXPECT_FALSE(model().message().has_value());
    ASSERT_NE(model().pauseGate(), nullptr);
    // Read straight after analyze(): the handler has run inside that call, so the gate and the
    // progress both already say paused.
    EXPECT_TRUE(model().pauseGate()->isPaused());
    EXPECT_TRUE(model().progress().isPaused);
    // No scan report comes while paused: the card says that access may be asked for.
    ASSERT_TRUE(waitFor([&] { return model().progress().stage == AnalysisProgress::Stage::waitingForAccess; }));

    // There is no resume() before this, so the cancel itself has to get the paused worker out of
    // its wait.
    model().cancel();
    ASSERT_TRUE(settlesWith([&] { return model().message().has_value(); }));
    EXPECT_EQ(model().message(), L("Analysis cancelled."));
    EXPECT_FALSE(model().errorMessage().has_value());
    ASSERT_TRUE(model().report().has_value());
    EXPECT_EQ(model().report()->createdAt, previous);
    // The pause gate belongs to a running analysis and is gone once the model is idle.
    EXPECT_EQ(model().pauseGate(), nullptr);
}

// Held by a gate at each stage, up to the last duplicate group and
// planning, a Cancel always ends as cancelled: the earlier report stays.
TEST_F(OrganizerModelTest, CancelAtEveryStageKeepsTheEarlierReport)
{
    // Without photos no report would match the photo stage, and that row would wait in vain for
    // the gate to be entered.
    addPhotos();
    analyzeAndWait();
    const QDateTime previous = model().report()->createdAt;
    struct Case {
        const char* name;
        StageMatch stage;
        bool pausedFirst;
    };
    const Case cases[] = {
        {"scan", firstScanReport, false},
        {"duplicates", firstDuplicateReport, false},
        {"last duplicate group", lastDuplicateGroup, false},
        // Paused near the end with the estimate shown, then cancelled.
        {"last duplicate group, paused", lastDuplicateGroup, true},
        {"photos", photos, false},
        {"planning", planning, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new gate for each row, because the one before has been released and would no longer
        // hold the worker.
        auto gate = std::make_shared<test::TaskGate>();
        ReleaseOnExit release{*gate};
        holdAt(c.stage, gate);
        model().analyze();
        // From here the worker stands inside the hook, so what follows happens at exactly the
        // stage of the row.
        ASSERT_TRUE(waitFor([&] { return gate->entered(); }));
        if (c.pausedFirst) {
            model().pause();
            EXPECT_TRUE(model().progress().isPaused);
        }
        // Cancel comes before the release, so the worker finds it on leaving the hook. In the
        // other order a quick analysis, above all one held at planning, could finish first and
        // replace the report.
        model().cancel();
        gate->release();
        ASSERT_TRUE(settlesWith([&] { return model().message().has_value(); }));
        EXPECT_EQ(model().message(), L("Analysis cancelled."));
        EXPECT_FALSE(model().errorMessage().has_value());
        ASSERT_TRUE(model().report().has_value());
        EXPECT_EQ(model().report()->createdAt, previous);
    }
    // A cancellation is an ordinary end and leaves no error in the log.
    EXPECT_TRUE(app.logged(LogLevel::error, QStringLiteral("organizer")).isEmpty());
}

// "Paused" is shown only while the work can still wait at the gate: from
// planning on it never does, so a pause there is refused.
TEST_F(OrganizerModelTest, PauseIsShownOnlyWhileTheWorkCanWait)
{
    struct Case {
        const char* name;
        StageMatch stage;
        bool canWait;
    };
    const Case cases[] = {
        {"scan", firstScanReport, true},
        {"last duplicate group", lastDuplicateGroup, true},
        {"planning", planning, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto gate = std::make_shared<test::TaskGate>();
        ReleaseOnExit release{*gate};
        holdAt(c.stage, gate);
        model().analyze();
        ASSERT_TRUE(waitFor([&] { return gate->entered(); }));
        model().pause();
        // The screen and the gate have to agree: with a refused pause neither says paused, and no
        // resume() is needed for the work to end.
        EXPECT_EQ(model().progress().isPaused, c.canWait);
        ASSERT_NE(model().pauseGate(), nullptr);
        EXPECT_EQ(model().pauseGate()->isPaused(), c.canWait);
        // Two gates are in play: this lets the worker out of the test's hook, and an accepted
        // pause then stops it at the model's own pause gate.
        gate->release();
        if (c.canWait) {
            // Held at the gate until resumed.
            EXPECT_FALSE(waitFor([&] { return model().isIdle(); }, 300));
            model().resume();
            EXPECT_FALSE(model().progress().isPaused);
        }
        // An accepted pause and a refused one both end in a normal report, with no message and no
        // trace of the pause.
        ASSERT_TRUE(settlesWith([&] { return model().report().has_value(); }));
        EXPECT_FALSE(model().message().has_value());
        EXPECT_FALSE(model().progress().isPaused);
    }
}

// Every task holds the machine awake while it works and lets go however it
// ends: success, failure or cancellation.
TEST_F(OrganizerModelTest, EveryTaskKeepsTheMachineAwakeUntilItEnds)
{
    // D-Bus clients find the system bus through this variable, so the inhibitor calls reach the
    // fake login manager below and not the one of the machine.
    test::PrivateBus bus(app.folder.path(), "DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_FALSE(bus.address().isEmpty());
    test::FakeLoginManager logind(bus.address());
    qsizetype seen = 0;
    // The reasons of the inhibitors taken since the last look; all let go.
    auto taken = [&] {
        const QStringList calls = logind.calls();
        QStringList reasons;
        // Only the calls after the last look are read: once one call has been seen, the next look
        // starts at index 1. The reason is the third field of a call, split at the bars.
        for (const QString& call : calls.mid(seen))
            reasons.append(call.section(u'|', 2, 2));
        seen = calls.size();
        // Waited for, since an inhibitor may be let go slightly after the model turns idle.
        EXPECT_TRUE(waitFor([&] { return logind.heldLocks() == 0; })) << "an inhibitor is still held";
        return reasons;
    };
    const QString analyzing = QStringLiteral("Analyzing files");

    analyzeAndWait();
    EXPECT_EQ(taken(), QStringList{analyzing});

    // Held while the work runs, let go when it is cancelled.
    {
        auto gate = std::make_shared<test::TaskGate>();
        ReleaseOnExit release{*gate};
        holdAt(firstScanReport, gate);
        model().analyze();
        ASSERT_TRUE(waitFor([&] { return gate->entered(); }));
        // Checked while the worker is held in the hook, the one moment at which the lock is
        // certain to be in use.
        EXPECT_EQ(logind.heldLocks(), 1);
        model().cancel();
        gate->release();
        ASSERT_TRUE(settlesWith([&] { return model().message() == L("Analysis cancelled."); }));
        // A hook stays installed until it is replaced, so it is removed before the actions below
        // start analyses of their own.
        model().setPipelineHook({});
        EXPECT_EQ(taken(), QStringList{analyzing});
    }

    model().applySelectedMoves();
    ASSERT_TRUE(settlesWith([&] { return model().message().has_value() && model().lastBatch().has_value(); }));
    // Two reasons in this order: the action takes its own inhibitor, and the follow-up analysis
    // takes another. The same pair is expected after each action below.
    EXPECT_EQ(taken(), (QStringList{QStringLiteral("Moving files"), analyzing}));

    model().undoLastBatch();
    // The batch has to be gone as well, which tells the end of the undo from the state the move
    // left behind.
    ASSERT_TRUE(settlesWith([&] { return model().message().has_value() && !model().lastBatch().has_value(); }));
    EXPECT_EQ(taken(), (QStringList{QStringLiteral("Undoing file moves"), analyzing}));

    model().selectCandidates(model().report()->candidates, true);
    model().trashSelected();
    ASSERT_TRUE(settlesWith([&] { return model().message().has_value(); }));
    EXPECT_EQ(taken(), (QStringList{QStringLiteral("Moving files to the Trash"), analyzing}));

    // A failing one: the file is gone.
    const std::optional<ScannedFile> report = model().scannedFile(docs + QStringLiteral("/report.pdf"));
    // The scanned file is fetched while it still exists; removing it afterwards leaves the model
    // with a record whose path leads nowhere, so the action fails.
    ASSERT_TRUE(report.has_value());
    ASSERT_TRUE(QFile::remove(report->path()));
    model().trashFile(*report);
    ASSERT_TRUE(settlesWith([&] { return model().errorMessage().has_value(); }));
    EXPECT_EQ(taken(), (QStringList{QStringLiteral("Moving a file to the Trash"), analyzing}));

    JunkItem junk;
    junk.path = app.folder.write(QStringLiteral("home/Downloads/cache.bin"), "junk");
    junk.sizeBytes = 4;
    // This path is no known junk location, so the item is refused; the inhibitor is taken all the
    // same and the result comes as a message, not an error.
    model().trashJunk({junk});
    ASSERT_TRUE(settlesWith([&] { return model().message().has_value(); }));
    EXPECT_EQ(taken(), (QStringList{QStringLiteral("Moving caches to the Trash"), analyzing}));
}

TEST_F(OrganizerModelTest, AFailedActivityRecordIsLoggedAndTheActionGoesOn)
{
    analyzeAndWait();
    ASSERT_NE(app.model->store(), nullptr);
    // With the store closed the activity record cannot be written, while the files can still be
    // handled.
    app.model->store()->close();
    JunkItem junk;
    junk.path = app.folder.write(QStringLiteral("home/Downloads/cache.bin"), "junk");
    junk.sizeBytes = 4;
    model().trashJunk({junk});
    ASSERT_TRUE(settlesWith([&] { return model().message().has_value(); }));
    const QStringList errors = app.logged(LogLevel::error, QStringLiteral("organizer"));
    // One failed record gives one line, under the organizer category alone, and the activity
    // version stays at 0 because nothing was added.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Could not record organizer activity: ")))
        << errors.first().toStdString();
    EXPECT_TRUE(app.logged(LogLevel::error, QStringLiteral("activity")).isEmpty());
    EXPECT_EQ(app.model->activityVersion(), 0);
}

TEST_F(OrganizerModelTest, RunsEndToEndOnARealTree)
{
    analyzeAndWait();
    // Copied before applying, because the follow-up analysis replaces the report and its moves;
    // the paths are needed again to check the undo.
    const QList<PlannedMove> moves = model().movesToApply();
    const qsizetype moveCount = moves.size();

    // Apply: the files move, the undo batch appears, the message survives the new analysis.
    model().applySelectedMoves();
    // The phase changes inside the call, so it can be read at once, before the worker has
    // finished.
    EXPECT_EQ(model().phase(), OrganizerModel::Phase::applying);
    EXPECT_EQ(model().phaseText(), Ln("Moving %@ files…", moveCount, {moveCount}));
    const QString applied = Ln("Moved %@ of %@ file(s).", moveCount, {moveCount, moveCount}) + L(" You can undo this.");
    ASSERT_TRUE(settlesWith([&] { return model().message() == applied; }));
    for (const PlannedMove& move : moves) {
        EXPECT_FALSE(QFile::exists(move.source)) << move.source.toStdString();
        EXPECT_TRUE(QFile::exists(move.destination)) << move.destination.toStdString();
    }
    ASSERT_TRUE(model().lastBatch().has_value());
    EXPECT_EQ(model().lastBatch()->entries.size(), moveCount);

    // Undo: everything back, no batch left.
    model().undoLastBatch();
    const QString restored
        = Ln("Restored %@ of %@ file(s) to their original place.", moveCount, {moveCount, moveCount});
    ASSERT_TRUE(settlesWith([&] { return model().message() == restored; }));
    for (const PlannedMove& move : moves)
        EXPECT_TRUE(QFile::exists(move.source)) << move.source.toStdString();
    EXPECT_FALSE(model().lastBatch().has_value());

    // The chosen candidates to the Trash, with their bytes in the ledger.
    const QList<CleanupCandidate> candidates = model().report()->candidates;
    ASSERT_FALSE(candidates.isEmpty());
    model().selectCandidates(candidates, true);
    // Read before the files go, since the selection does not outlast them; the ledger entry at the
    // end must hold this same sum.
    const qint64 bytes = model().selectedTrashBytes();
    EXPECT_GT(bytes, 0);
    model().trashSelected();
    const qsizetype count = candidates.size();
    const QString trashed = Ln("Moved %@ of %@ file(s) to the Trash.", count, {count, count})
        + L(" They can be restored from the Trash until you empty it.");
    ASSERT_TRUE(settlesWith([&] { return model().message() == trashed; }));
    for (const CleanupCandidate& candidate : candidates)
        EXPECT_FALSE(QFile::exists(candidate.file.path()));

    // One file to the Trash, then one that is gone.
    const std::optional<ScannedFile> report = model().scannedFile(docs + QStringLiteral("/report.pdf"));
    // This copy is used for both calls: the first moves the file away, and the second then meets a
    // path that no longer exists.
    ASSERT_TRUE(report.has_value());
    model().trashFile(*report);
    ASSERT_TRUE(settlesWith([&] {
        return model().message() ==
               L("Moved “%@” to the Trash. You can restore it from the Trash until you empty it.", {report->name()});
    }));
    model().trashFile(*report);
    ASSERT_TRUE(settlesWith([&] { return model().errorMessage().has_value(); }));
    // For a single file a failure is an error with the reason added; for several items, as with
    // the junk below, it is a message with counts.
    EXPECT_EQ(*model().errorMessage(), L("“%@” was not moved to the Trash.", {report->name()}) +
                                           L(" %@ not processed (e.g. %@: %@).",
                                             {1, report->name(), L(SkipReason::noLongerExists)}));

    // Junk outside the known junk locations is refused.
    JunkItem junk;
    junk.path = app.folder.write(QStringLiteral("home/Downloads/cache.bin"), "junk");
    junk.sizeBytes = 4;
    model().trashJunk({junk});
    ASSERT_TRUE(settlesWith([&] { return model().message().has_value(); }));
    // The one item was refused, so the text says 0 of 1 with zero bytes, and the note names the
    // file and the reason.
    EXPECT_EQ(
        *model().message(),
        Ln("Moved %@ of %@ item(s) to the Trash (%@). Empty the Trash in Finder to free the space.", 1,
           {0, 1, formatFileBytes(0)})
            + L(" %@ not processed (e.g. %@: %@).", {1, QStringLiteral("cache.bin"), L(SkipReason::notJunkLocation)}));
    EXPECT_TRUE(QFile::exists(junk.path));

    // One record per action, newest first, each with its item count.
    struct Expected {
        const char* toolID;
        qsizetype items;
        ToolInvocationStatus status;
    };
    // Six actions give six records. The analyses between them write none, and refused or failed
    // actions are recorded too.
    const Expected expected[] = {
        {"organizer_trash_junk", 1, ToolInvocationStatus::failed},
        {"organizer_trash", 1, ToolInvocationStatus::failed},
        {"organizer_trash", 1, ToolInvocationStatus::completed},
        {"organizer_trash", count, ToolInvocationStatus::completed},
        {"organizer_undo", moveCount, ToolInvocationStatus::completed},
        {"organizer_apply_moves", moveCount, ToolInvocationStatus::completed},
    };
    const QList<ToolInvocationRecord> written = records();
    ASSERT_EQ(written.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].toolID);
        EXPECT_EQ(written[i].toolID, QString::fromLatin1(expected[i].toolID));
        // Only the number of items is stored, such as {"items":1} for the single file, so no path
        // reaches the record.
        EXPECT_EQ(written[i].argumentsRedacted, QStringLiteral("{\"items\":%1}").arg(expected[i].items));
        EXPECT_EQ(written[i].status, expected[i].status);
    }
    EXPECT_EQ(written[1].resultSummary, L("Trash failed"));
    EXPECT_EQ(written[0].error, Ln("%@ item(s) not processed", 1, {1}));
    // The version rises by one for each record written, so it ends at 6.
    EXPECT_EQ(app.model->activityVersion(), qint64(std::size(expected)));

    // Savings: the candidates and the single file as duplicates; nothing for the refused junk.
    const QList<SavingsEntry> savings = app.model->savings().load();
    // The ledger runs oldest first, unlike the records. Only the two Trash actions that succeeded
    // are in it: moves, undo and failures free nothing.
    ASSERT_EQ(savings.size(), 2);
    EXPECT_EQ(savings[0].bytes, bytes);
    EXPECT_EQ(savings[0].items, count);
    EXPECT_EQ(savings[0].source, SavingsSource::duplicates);
    // The single file adds its own size, here 8 bytes for the text "a report".
    EXPECT_EQ(savings[1].bytes, report->sizeBytes);
    EXPECT_EQ(savings[1].items, 1);
}

TEST_F(OrganizerModelTest, ApplyingWithNothingSelectedDoesNothing)
{
    analyzeAndWait();
    // Moves are selected after an analysis and have to be cleared; candidates are not, so
    // trashSelected() has nothing to do either.
    model().setSelectedMoves({});
    model().applySelectedMoves();
    model().trashSelected();
    model().trashJunk({});
    // Checked without waiting: an empty action returns before it changes the phase, so there is no
    // work, no follow-up analysis and no record.
    EXPECT_EQ(model().phase(), OrganizerModel::Phase::idle);
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(OrganizerModelTest, FailureNote)
{
    struct Case {
        const char* name;
        QList<OrganizerItemOutcome> outcomes;
        QString note;
    };
    // In the last row one skip and one failure make 2, and the finished file is not counted. The
    // example is the first unfinished outcome in list order, shown by file name only: y.txt with
    // "gone", not z.txt. The note begins with a space because it is added to the end of a message,
    // and it is empty when nothing was left undone.
    const Case cases[] = {
        {"all done", {{QStringLiteral("/a/x.txt"), OrganizerItemStatus::done()}}, QString()},
        {"empty", {}, QString()},
        {"skip then failure",
         {{QStringLiteral("/a/x.txt"), OrganizerItemStatus::done()},
          {QStringLiteral("/a/y.txt"), OrganizerItemStatus::skipped(QStringLiteral("gone"))},
          {QStringLiteral("/a/z.txt"), OrganizerItemStatus::failed(QStringLiteral("denied"))}},
         QStringLiteral(" 2 not processed (e.g. y.txt: gone).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrganizerModel::failureNote(c.outcomes), c.note);
    }
}

} // namespace
} // namespace velmora::app
