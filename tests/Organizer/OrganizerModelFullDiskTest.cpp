#include "ExecutorFixture.h"
#include "Support/AppFixture.h"
#include "Support/SmallDisk.h"
#include "Support/WaitFor.h"

#include "Files/PlannedMove.h"
#include "Organizer/OrganizerModel.h"
#include "Platform/SystemTrash.h"
#include "Store/ConversationStore.h"
#include "Store/CountedText.h"
#include "Store/DataFolder.h"
#include "Store/Localization.h"
#include "Store/ToolInvocationRecord.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

namespace {

// Room for the database and the journal until the disk is filled.
constexpr qint64 kDiskSize = 2 << 20;
constexpr int kSortFiles = 8;

// Long names: a sort of them does not fit in the journal's last page.
QList<PlannedMove> sortOf(const TestFolder& folder, const QString& root, const QString& tag)
{
    QList<PlannedMove> moves;
    for (int i = 0; i < kSortFiles; ++i) {
        const QString name = QStringLiteral("%1-%2-%3.txt").arg(tag).arg(i).arg(QString(160, u'n'));
        moves.append(plannedMove(folder.write(QStringLiteral("home/Downloads/") + name, name.toUtf8()),
                                 root + QStringLiteral("/Sorted/") + name));
    }
    return moves;
}

bool allAtSource(const QList<PlannedMove>& moves, bool atSource)
{
    for (const PlannedMove& move : moves) {
        if (exists(move.source) != atSource || exists(move.destination) == atSource)
            return false;
    }
    return true;
}

QList<ToolInvocationRecord> undoRecords(const AppModel& model)
{
    QList<ToolInvocationRecord> undos;
    for (const ToolInvocationRecord& record : model.store()->invocations(std::nullopt, 50)) {
        if (record.toolID == QStringLiteral("organizer_undo"))
            undos.append(record);
    }
    return undos;
}

} // namespace

TEST(OrganizerModelFullDisk, UndoTakesBackTheNewestSortOrFailsSayingTheDiskIsFullAndRecordsBoth)
{
    AppFixture app;
    const QString downloads = canonical(app.folder.mkdir(QStringLiteral("home/Downloads")));
    const SmallDisk disk(DataFolder::path(), kDiskSize);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system for the data folder needs root";
    app.makeOnboarded({downloads});
    ASSERT_NE(app.model->store(), nullptr);

    // An earlier sort in the journal, then one the journal cannot take: the
    // disk fills right before its last move.
    OrganizerExecutor executor(DirectoryAuthorizer({downloads}), FileScanner(app.folder.home()),
                               OrganizerExecutor::defaultJournalPath(), std::make_shared<SystemTrash>(), app.log);
    const QList<PlannedMove> earlier = sortOf(app.folder, downloads, QStringLiteral("a"));
    const std::optional<MoveBatch> first = executor.applyMoves(earlier).batch;
    ASSERT_TRUE(first);
    const QList<PlannedMove> later = sortOf(app.folder, downloads, QStringLiteral("b"));
    int seen = 0;
    executor.setBeforeChange([&](const QString&, const QString&) {
        if (++seen == kSortFiles)
            disk.fill();
    });
    const std::optional<MoveBatch> second = executor.applyMoves(later).batch;
    ASSERT_TRUE(second);
    ASSERT_TRUE(executor.journalError());

    // The screen offers the newest sort; its undo fails, said as a failure
    // with its cause, and nothing moves.
    OrganizerModel& model = app.tools->organizer();
    ASSERT_TRUE(waitFor([&] { return model.lastBatch() && model.lastBatch()->id == second->id; }));
    model.undoLastBatch();
    ASSERT_TRUE(waitFor([&] { return model.isIdle() && model.errorMessage(); }, 20'000));
    const QString failed = *model.errorMessage();
    EXPECT_TRUE(failed.startsWith(Ln("Restored %@ of %@ file(s) to their original place.", kSortFiles, {0, kSortFiles})))
        << failed.toStdString();
    EXPECT_TRUE(failed.contains(L("the disk is full"))) << failed.toStdString();
    EXPECT_FALSE(model.message());
    EXPECT_TRUE(allAtSource(later, false));
    EXPECT_TRUE(allAtSource(earlier, false));
    ASSERT_TRUE(model.lastBatch());
    EXPECT_EQ(model.lastBatch()->id, second->id);
    // The database, on the same disk, cannot take the record yet: it waits
    // in the diagnostics log.
    const QStringList errors = app.logged(LogLevel::error, QStringLiteral("organizer"));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Could not record organizer activity: ")))
        << errors.last().toStdString();
    EXPECT_TRUE(errors.last().contains(QStringLiteral("; kept to record later: organizer_undo failed {\"items\":8} at ")))
        << errors.last().toStdString();

    // With room again the failed undo reaches the activity log, and the
    // next undo takes back the newer sort, not the earlier one.
    disk.empty();
    QFuture<void> retried = app.model->retryDatabase();
    ASSERT_TRUE(waitFor([&] { return retried.isFinished(); }));
    QList<ToolInvocationRecord> undos = undoRecords(*app.model);
    ASSERT_EQ(undos.size(), 1);
    EXPECT_EQ(undos[0].status, ToolInvocationStatus::failed);
    EXPECT_EQ(undos[0].resultSummary, failed);

    model.dismissMessages();
    model.undoLastBatch();
    const QString restored = Ln("Restored %@ of %@ file(s) to their original place.", kSortFiles,
                                {kSortFiles, kSortFiles});
    ASSERT_TRUE(waitFor([&] { return model.isIdle() && model.message() == restored; }, 20'000))
        << model.errorMessage().value_or(QStringLiteral("<none>")).toStdString();
    EXPECT_FALSE(model.errorMessage());
    EXPECT_TRUE(allAtSource(later, true));
    EXPECT_TRUE(allAtSource(earlier, false));
    ASSERT_TRUE(model.lastBatch());
    EXPECT_EQ(model.lastBatch()->id, first->id);
    undos = undoRecords(*app.model);
    ASSERT_EQ(undos.size(), 2);
    EXPECT_EQ(undos[0].status, ToolInvocationStatus::completed);
    EXPECT_EQ(undos[0].resultSummary, restored);
}
