#include "Organizer/OrganizerModel.h"

#include "Files/PauseGate.h"
#include "Files/PlannedMove.h"
#include "Organizer/JunkItem.h"
#include "Store/ByteCountFormatter.h"
#include "Store/ConversationStore.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"
#include "Store/SavingsLedger.h"
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

using test::waitFor;

class OrganizerModelTest : public ::testing::Test {
protected:
    test::AppFixture app;
    QString docs;

    void SetUp() override
    {
        docs = app.folder.mkdir(QStringLiteral("home/Downloads"));
        app.folder.write(QStringLiteral("home/Downloads/report.pdf"), "a report");
        app.folder.write(QStringLiteral("home/Downloads/notes.txt"), "the same words");
        app.folder.write(QStringLiteral("home/Downloads/notes-again.txt"), "the same words");
        AppSettings settings;
        settings.authorizedDirectories = {docs};
        settings.hasCompletedOnboarding = true;
        app.storeSettings(settings);
        app.make();
    }

    OrganizerModel& model() { return app.tools->organizer(); }

    // Waits for the model to be idle with `message` shown (after the follow-up analysis).
    ::testing::AssertionResult settlesWith(const std::function<bool()>& done)
    {
        if (waitFor([&] { return model().isIdle() && done(); }, 20'000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "message: " << model().message().value_or(QStringLiteral("<none>")).toStdString()
               << " error: " << model().errorMessage().value_or(QStringLiteral("<none>")).toStdString();
    }

    void analyzeAndWait()
    {
        model().analyze();
        ASSERT_TRUE(settlesWith([&] { return model().report().has_value(); }));
    }

    QList<ToolInvocationRecord> records() { return app.model->store()->invocations(std::nullopt, 50); }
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
    QSet<QString> sources;
    for (const PlannedMove& move : report.moves)
        sources.insert(move.source);
    EXPECT_EQ(model().selectedMoves(), sources);
    EXPECT_TRUE(model().selectedCandidates().isEmpty());
    EXPECT_TRUE(model().diskTree().has_value());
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
    QList<AnalysisProgress> seen;
    QObject::connect(&model(), &OrganizerModel::progressChanged, &model(),
                     [&] { seen.append(model().progress()); });
    analyzeAndWait();
    const OrganizationReport& report = *model().report();
    ASSERT_EQ(report.scan.files.size(), 3);
    using Stage = AnalysisProgress::Stage;
    qsizetype after = 0;
    for (const AnalysisProgress& progress : seen) {
        if (progress.stage == Stage::starting || progress.stage == Stage::waitingForAccess ||
            progress.stage == Stage::scanning)
            continue;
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
    const Case cases[] = {
        {"nothing authorised", {}, {}},
        {"chosen root no longer authorised", {QStringLiteral("/elsewhere")}, {QStringLiteral("~/Docs")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.model->updateSettings([&](AppSettings& settings) { settings.authorizedDirectories = c.authorized; });
        model().setSelectedRoots(c.selectedRoots);
        model().analyze();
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
    const QDateTime previous = model().report()->createdAt;
    model().setAccessWaitMs(10);

    // Paused before the worker starts, so it waits at its first checkpoint.
    QObject::connect(&model(), &OrganizerModel::phaseChanged, &model(), [this] {
        if (model().phase() == OrganizerModel::Phase::analyzing)
            model().pause();
    });
    model().analyze();
    EXPECT_EQ(model().phase(), OrganizerModel::Phase::analyzing);
    EXPECT_FALSE(model().message().has_value());
    ASSERT_NE(model().pauseGate(), nullptr);
    EXPECT_TRUE(model().pauseGate()->isPaused());
    EXPECT_TRUE(model().progress().isPaused);
    // No scan report comes while paused: the card says that access may be asked for.
    ASSERT_TRUE(waitFor([&] { return model().progress().stage == AnalysisProgress::Stage::waitingForAccess; }));

    model().cancel();
    ASSERT_TRUE(settlesWith([&] { return model().message().has_value(); }));
    EXPECT_EQ(model().message(), L("Analysis cancelled."));
    EXPECT_FALSE(model().errorMessage().has_value());
    ASSERT_TRUE(model().report().has_value());
    EXPECT_EQ(model().report()->createdAt, previous);
    EXPECT_EQ(model().pauseGate(), nullptr);
}

TEST_F(OrganizerModelTest, RunsEndToEndOnARealTree)
{
    analyzeAndWait();
    const QList<PlannedMove> moves = model().movesToApply();
    const qsizetype moveCount = moves.size();

    // Apply: the files move, the undo batch appears, the message survives the new analysis.
    model().applySelectedMoves();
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
    ASSERT_TRUE(report.has_value());
    model().trashFile(*report);
    ASSERT_TRUE(settlesWith([&] {
        return model().message() ==
               L("Moved “%@” to the Trash. You can restore it from the Trash until you empty it.", {report->name()});
    }));
    model().trashFile(*report);
    ASSERT_TRUE(settlesWith([&] { return model().errorMessage().has_value(); }));
    EXPECT_EQ(*model().errorMessage(), L("“%@” was not moved to the Trash.", {report->name()}) +
                                           L(" %@ not processed (e.g. %@: %@).",
                                             {1, report->name(), L(SkipReason::noLongerExists)}));

    // Junk outside the known junk locations is refused.
    JunkItem junk;
    junk.path = app.folder.write(QStringLiteral("home/Downloads/cache.bin"), "junk");
    junk.sizeBytes = 4;
    model().trashJunk({junk});
    ASSERT_TRUE(settlesWith([&] { return model().message().has_value(); }));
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
        EXPECT_EQ(written[i].argumentsRedacted, QStringLiteral("{\"items\":%1}").arg(expected[i].items));
        EXPECT_EQ(written[i].status, expected[i].status);
    }
    EXPECT_EQ(written[1].resultSummary, L("Trash failed"));
    EXPECT_EQ(written[0].error, Ln("%@ item(s) not processed", 1, {1}));
    EXPECT_EQ(app.model->activityVersion(), qint64(std::size(expected)));

    // Savings: the candidates and the single file as duplicates; nothing for the refused junk.
    const QList<SavingsEntry> savings = app.model->savings().load();
    ASSERT_EQ(savings.size(), 2);
    EXPECT_EQ(savings[0].bytes, bytes);
    EXPECT_EQ(savings[0].items, count);
    EXPECT_EQ(savings[0].source, SavingsSource::duplicates);
    EXPECT_EQ(savings[1].bytes, report->sizeBytes);
    EXPECT_EQ(savings[1].items, 1);
}

TEST_F(OrganizerModelTest, ApplyingWithNothingSelectedDoesNothing)
{
    analyzeAndWait();
    model().setSelectedMoves({});
    model().applySelectedMoves();
    model().trashSelected();
    model().trashJunk({});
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
