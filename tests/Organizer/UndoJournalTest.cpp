/*
 * Tests how the undo journal is written, extended, read back and repaired, both directly through
 * UndoJournal and through an executor that sorts files and undoes the sort. Several direct tests
 * compare the journal with freshText, which saves the same batches under a new name, so an edit in
 * place has to end in the same bytes as a whole write. The recovery tests build the disk state a
 * killed sort leaves: a torn journal, a pending log, and files moved, linked or untouched. That
 * state must be complete before the next lastBatch, newest or add call, because that call finds it
 * and settles it.
 */
#include "ExecutorFixture.h"

#include "Files/PlannedMove.h"
#include "Organizer/MoveBatch.h"
#include "Organizer/PendingBatchLog.h"
#include "Organizer/UndoJournal.h"
#include "Platform/NativeName.h"
#include "Platform/PlatformError.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FileErrorMapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Creates the parent folders first, since QFile does not, and truncates a file already there,
// which lets a test overwrite a journal with damaged bytes. A failed ASSERT leaves only this
// helper; the calling test goes on with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One batch object, valid as a journal only inside a list. It is written without spaces because
// the replacements below match its exact bytes.
const QByteArray kValidBatch = R"({"createdFolders":[],"date":"2025-03-01T09:30:00Z","entries":[{"from":"/a","to":"/b"}],"id":"0E2A1D8C-3F4B-4C5D-9E6F-7A8B9C0D1E2F"})";

} // namespace

TEST(UndoJournalTest, ADamagedJournalIsLoggedOnceAndKeptAsideUnderADatedName)
{
    struct Row {
        const char* name;
        QByteArray contents;
    };
    // After the first two rows, each row wraps the valid batch in a list and breaks one thing, so
    // the refusal can only come from that. Taking out "0E2A1D8C-", for example, leaves an id of
    // four groups where a UUID has five.
    const Row rows[] = {
        {"not JSON", "[{\"id\":"},
        {"an object, not a list", kValidBatch},
        {"a fraction of a second", "[" + QByteArray(kValidBatch).replace("09:30:00Z", "09:30:00.250Z") + "]"},
        {"a date without zone", "[" + QByteArray(kValidBatch).replace("09:30:00Z", "09:30:00") + "]"},
        {"no createdFolders", "[" + QByteArray(kValidBatch).replace("\"createdFolders\":[],", "") + "]"},
        {"an entry without to", "[" + QByteArray(kValidBatch).replace(",\"to\":\"/b\"", "") + "]"},
        {"an id that is no UUID", "[" + QByteArray(kValidBatch).replace("0E2A1D8C-", "") + "]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExecutorFixture fixture;
        writeFile(fixture.executor.journalPath(), row.contents);

        // The first call meets the damage, logs it and moves the file aside; the second finds no
        // journal, so the count below stays at one error.
        EXPECT_FALSE(fixture.executor.lastBatch());
        EXPECT_FALSE(fixture.executor.lastBatch());

        const QStringList errors = fixture.messages(LogLevel::error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Undo journal is unreadable: "))) << errors[0].toStdString();
        const QFileInfo journal(fixture.executor.journalPath());
        // The log message must name the very file that was kept, and that file must hold the
        // damaged bytes unchanged. entryList gives bare names, hence the join with the journal's
        // folder.
        const QStringList aside = journal.dir().entryList({QStringLiteral("organizer-journal.damaged-*Z.json")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(errors[0].endsWith(QStringLiteral(" (kept as %1)").arg(journal.dir().filePath(aside[0]))));
        EXPECT_EQ(contents(journal.dir().filePath(aside[0])), row.contents);
        EXPECT_FALSE(journal.exists());
    }
}

TEST(UndoJournalTest, TheNextSortReplacesADamagedJournalWithItsOwnBatch)
{
    ExecutorFixture fixture;
    writeFile(fixture.executor.journalPath(), "[{\"id\":");
    const QString file = fixture.write(QStringLiteral("a.txt"), "a");

    // No lastBatch call comes first, so the sort itself has to deal with the damaged file before
    // its own batch can be saved.
    const auto applied = fixture.executor.applyMoves({plannedMove(file, fixture.path(QStringLiteral("Sorted/a.txt")))});

    EXPECT_EQ(UndoJournal(fixture.executor.journalPath(), fixture.log).read(), QList<MoveBatch>{*applied.batch});
}

TEST(UndoJournalTest, TheFileIsAPrettyPrintedListWithSortedKeysUpperCaseIdsAndWholeSeconds)
{
    ExecutorFixture fixture;
    const QString file = fixture.write(QStringLiteral("a.txt"), "a");
    const auto applied = fixture.executor.applyMoves({plannedMove(file, fixture.path(QStringLiteral("Sorted/a.txt")))});
    const QByteArray text = contents(fixture.executor.journalPath());

    const QJsonArray list = QJsonDocument::fromJson(text).array();
    ASSERT_EQ(list.size(), 1);
    const QJsonObject batch = list[0].toObject();
    EXPECT_EQ(batch.keys(), (QStringList{QStringLiteral("createdFolders"), QStringLiteral("date"), QStringLiteral("entries"),
                                         QStringLiteral("id")}));
    // QUuid prints its letters in lower case, so the expected text has to be raised to match the
    // file.
    EXPECT_EQ(batch[QStringLiteral("id")].toString(), applied.batch->id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(batch[QStringLiteral("date")].toString())
                    .hasMatch());
    // The move needed a folder that was not there, so the batch records Sorted next to the moves.
    EXPECT_EQ(batch[QStringLiteral("createdFolders")].toArray(), QJsonArray{fixture.path(QStringLiteral("Sorted"))});
    EXPECT_EQ(batch[QStringLiteral("entries")].toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("from"), file}, {QStringLiteral("to"), fixture.path(QStringLiteral("Sorted/a.txt"))}}}));
    // QJsonObject::keys is sorted whatever the text holds, so the order on disk is checked in the
    // raw bytes.
    EXPECT_LT(text.indexOf("\"createdFolders\""), text.indexOf("\"date\""));
    EXPECT_LT(text.indexOf("\"entries\""), text.indexOf("\"id\""));
    EXPECT_TRUE(text.contains("\n    "));
}

// The journal writes a batch's text itself; it must be exactly what
// QJsonDocument writes, whatever the names hold.
TEST(UndoJournalTest, ABatchsTextIsWhatQJsonDocumentWritesForIt)
{
    // Each name tries one part of the escaping: quote and backslash, control characters with and
    // without a short form such as \t, text outside ASCII, surrogates without their partner, bytes
    // that are not UTF-8, and a null string. The last batch below picks names by index, so keep
    // the order.
    const QString odd[] = {
        QStringLiteral("/home/u/plain.txt"),
        QStringLiteral("/home/u/quote\" back\\slash"),
        QString::fromUtf8("/home/u/ctl\x01\x1f\x7f\ttab\nline\rret\bbs\fff"),
        QString::fromUtf8("/home/u/\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x84.pdf"),
        QStringLiteral("/home/u/lone") + QChar(0xD83D) + QStringLiteral("high") + QChar(0xDC00) + QStringLiteral("low"),
        NativeName::decode(QByteArray("/home/u/latin1-\xe9\xff\x80.txt")),
        QString(),
    };
    // Covers the writing of two empty lists, and a date at second 0, which must not pass for a
    // missing one.
    const MoveBatch empty{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(0, Qt::UTC), {}, {}};
    MoveBatch full{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC), {}, {}};
    // Pairs each name with each name, itself included: 7 names give 49 entries and 7 created
    // folders, so every name is written as from, as to and as a folder.
    for (const QString& from : odd) {
        for (const QString& to : odd)
            full.entries.append({from, to});
        full.createdFolders.append(from);
    }
    MoveBatch one{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(86'400, Qt::UTC), {{odd[0], odd[5]}}, {odd[3]}};
    for (const MoveBatch& batch : {empty, full, one}) {
        // Two separate demands: the same bytes as QJsonDocument, and a parse that gives back an
        // equal batch. The null name can come back as an empty string, since QString compares the
        // two as equal.
        const QByteArray expected = QJsonDocument(batch.toJson()).toJson(QJsonDocument::Indented);
        EXPECT_EQ(batch.toJsonText(), expected);
        EXPECT_EQ(MoveBatch::fromJson(QJsonDocument::fromJson(batch.toJsonText()).object(), QString()), batch);
    }
}

TEST(UndoJournalTest, AJournalThatCannotBeWrittenLeavesTheMovesAndHandsBackTheBatch)
{
    ExecutorFixture fixture;
    QDir().mkpath(fixture.executor.journalPath()); // a folder where the file should go
    const QString file = fixture.write(QStringLiteral("a.txt"), "a");

    const auto applied = fixture.executor.applyMoves({plannedMove(file, fixture.path(QStringLiteral("Sorted/a.txt")))});

    // The move has already been made when the save fails, so the caller must still get the batch:
    // it is what an undo needs.
    ASSERT_TRUE(applied.batch);
    EXPECT_EQ(contents(fixture.path(QStringLiteral("Sorted/a.txt"))), QByteArray("a"));
    const QStringList errors = fixture.messages(LogLevel::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Could not save the undo journal: "))) << errors[0].toStdString();
    // The folder in the way is left alone, neither replaced nor removed.
    EXPECT_TRUE(QFileInfo(fixture.executor.journalPath()).isDir());
}

TEST(UndoJournalTest, ExecutorsOverOneFileShareOneLock)
{
    test::TestFolder folder;
    const QString path = folder.file(QStringLiteral("data/organizer-journal.json"));
    // Both spellings name one file once data/.. is resolved. A lock chosen by the raw string would
    // differ between them, and two executors could then write the same journal at the same time.
    EXPECT_EQ(UndoJournal::lockFor(path), UndoJournal::lockFor(folder.file(QStringLiteral("data/../data/organizer-journal.json"))));
    EXPECT_NE(UndoJournal::lockFor(path), UndoJournal::lockFor(folder.file(QStringLiteral("other/organizer-journal.json"))));
}

namespace {

// Small batches with entries enough that each text spans many lines.
QList<MoveBatch> someBatches(int count)
{
    // Ids are random, so two calls never give equal batches and a test must keep the list it
    // compares with. Dates are fixed: batch n lies at 1'700'000'000 + 60 * n seconds, so a date
    // occurs once in a list and can be used to find its batch in the text.
    QList<MoveBatch> batches;
    for (int number = 0; number < count; ++number) {
        MoveBatch batch{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1'700'000'000 + number * 60LL, Qt::UTC), {}, {}};
        for (int entry = 0; entry < 3; ++entry) {
            const QString name = QStringLiteral("file-%1-%2.txt").arg(number).arg(entry);
            batch.entries.append({QStringLiteral("/home/u/Downloads/") + name, QStringLiteral("/home/u/Downloads/Text/") + name});
        }
        batch.createdFolders = {QStringLiteral("/home/u/Downloads/Text")};
        batches.append(batch);
    }
    return batches;
}

// The bytes a journal that never held anything else has for `batches`.
QByteArray freshText(const test::TestFolder& folder, DiagnosticsLog& log, const QList<MoveBatch>& batches)
{
    // The random name gives a path no journal has used, so nothing remembered about an earlier
    // file can shape the text.
    const QString path = folder.file(QStringLiteral("fresh/%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    UndoJournal(path, log).save(batches);
    return contents(path);
}

// Tells an edit in place, which keeps the inode, from a new file renamed over the old one, which
// brings another. Returns 0 when stat fails; stat follows links, so a link reports its target.
ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(UndoJournalTest, KeptBatchesAreNeitherEncodedNorMovedAndAnAddedOneGoesAfterThem)
{
    test::TestFolder folder;
    DiagnosticsLog log{DiagnosticsLog::sharedCapacity, LogLevel::debug, false};
    const QString path = folder.file(QStringLiteral("data/organizer-journal.json"));
    const UndoJournal journal(path, log);
    // Two more than fit, so that the window of kept batches can slide twice: 0 to capacity - 1,
    // then 1 to capacity, then 2 to capacity + 1.
    const QList<MoveBatch> all = someBatches(UndoJournal::capacity + 2);
    journal.save(all.mid(0, 2));
    const QByteArray two = contents(path);
    const ino_t inode = inodeOf(path);

    // A sort added: the same file, its first bytes untouched, the same text as if written whole.
    QList<MoveBatch> batches = journal.read();
    batches.append(all[2]);
    journal.save(batches);
    EXPECT_EQ(inodeOf(path), inode);
    // The file ends in "\n]\n", three bytes that the addition overwrites with a separator, the new
    // batch and a new ending. Everything before them has to stay as it was.
    EXPECT_TRUE(contents(path).startsWith(two.left(two.size() - 3)));
    EXPECT_EQ(contents(path), freshText(folder, log, all.mid(0, 3)));

    // What else a journal goes through, each compared with the same batches written whole.
    const struct {
        const char* name;
        // What is saved at this step. The rows run in order over one file, so each starts from the
        // state the one before left, and reordering them changes what is tested. In the partly
        // undone row the whole batches stop before all[capacity], so all[20] is the next one when
        // capacity is 20.
        QList<MoveBatch> batches;
    } rows[] = {
        {"up to capacity", all.mid(0, UndoJournal::capacity)},
        {"the oldest dropped", all.mid(1, UndoJournal::capacity)},
        {"one more, the oldest dropped", all.mid(2, UndoJournal::capacity)},
        {"the newest undone", all.mid(2, UndoJournal::capacity - 1)},
        {"the newest partly undone", all.mid(2, UndoJournal::capacity - 2) + QList<MoveBatch>{MoveBatch{all[20].id, all[20].date, {all[20].entries[1]}, {}}}},
        {"one left", all.mid(5, 1)},
        {"none left", {}},
        {"one after none", all.mid(7, 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        journal.save(row.batches);
        // Bytes left over from a longer earlier state would show here, as when the list shrinks to
        // one batch or to none.
        EXPECT_EQ(contents(path), freshText(folder, log, row.batches));
        // Read again as a process that has not seen the file would.
        QFile(path).setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
        EXPECT_EQ(journal.read(), row.batches);
    }
}

// A cut addition is told from other damage by the pending log its sort left behind: with it the
// journal falls back to the batches before, without it the whole file counts as damaged. In both
// cases the torn bytes are kept aside.
TEST(UndoJournalTest, AnAdditionACrashCutShortIsTakenBackAndItsSortJournaledAgain)
{
    test::TestFolder folder;
    DiagnosticsLog log{DiagnosticsLog::sharedCapacity, LogLevel::debug, false};
    const QList<MoveBatch> batches = someBatches(3);
    const QByteArray two = freshText(folder, log, batches.mid(0, 2));
    const QByteArray three = freshText(folder, log, batches);
    // The addition starts where the closing "\n]\n" of the two was.
    const qsizetype at = two.size() - 3;
    // The texts of two and three batches agree up to at, so this is the length of the addition
    // with its new ending.
    const qsizetype added = three.size() - at;
    const struct {
        const char* name;
        // How many bytes of the addition reached the disk. added - 3 leaves out the final "\n]\n":
        // the batch is complete there, but the list is not closed.
        qsizetype cut;
        bool pendingLog;
    } rows[] = {
        {"one byte written", 1, true},
        {"half the batch written", added / 2, true},
        {"all but the closing bracket", added - 3, true},
        {"no pending log: damaged, kept aside", added / 2, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Gives each row a folder of its own, which the count of damaged files below needs. Rows
        // two and four have the same cut and differ only in the last bit, set by pendingLog.
        const QString path = folder.file(QStringLiteral("%1/organizer-journal.json").arg(row.cut * 2 + row.pendingLog));
        // An overwrite in place leaves the old bytes it has not reached. With a cut of 1 the comma
        // replaces the first newline and the old "]\n" still follows, giving ",]\n"; from 3 bytes
        // on nothing of the old ending is left.
        QByteArray torn = two.left(at) + three.mid(at, row.cut);
        if (row.cut < 3)
            torn += two.mid(at + row.cut);
        writeFile(path, torn);
        // The object is gone at the end of its statement while the log file has to stay, like that
        // of a killed process. No moves are recorded in it, so the reads below end at batches[1].
        if (row.pendingLog)
            PendingBatchLog(PendingBatchLog::pathFor(path), batches[2].id, batches[2].date);

        // What undo asks for first: the newest batch.
        const std::optional<MoveBatch> newest = UndoJournal(path, log).newest();

        const QStringList aside = QFileInfo(path).dir().entryList({QStringLiteral("organizer-journal.damaged-*Z.json")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(contents(QFileInfo(path).dir().filePath(aside[0])), torn);
        const QList<MoveBatch> read = UndoJournal(path, log).read();
        // With the log, the file goes back to exactly the two earlier batches. Without it, even
        // those two are only in the copy kept aside, and the journal is gone.
        if (row.pendingLog) {
            EXPECT_EQ(newest, batches[1]);
            EXPECT_EQ(read, batches.mid(0, 2));
            EXPECT_EQ(contents(path), two);
        } else {
            EXPECT_FALSE(newest);
            EXPECT_TRUE(read.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(path));
        }

        // The same torn file met first by the next sort's addition.
        const QString added = folder.file(QStringLiteral("%1/added/organizer-journal.json").arg(row.cut * 2 + row.pendingLog));
        // A second path is needed because the newest call above has already settled the first one.
        // From here on, added is this path and hides the byte count declared before the loop.
        writeFile(added, torn);
        if (row.pendingLog)
            PendingBatchLog(PendingBatchLog::pathFor(added), batches[2].id, batches[2].date);
        // After a repair the new batch follows the two old ones, giving the text of all three;
        // after the file was set aside, it stands alone in a new journal.
        UndoJournal(added, log).add(batches[2]);
        EXPECT_EQ(QFileInfo(added).dir().entryList({QStringLiteral("organizer-journal.damaged-*Z.json")}).size(), 1);
        EXPECT_EQ(contents(added), row.pendingLog ? three : freshText(folder, log, batches.mid(2, 1)));
    }
}

TEST(UndoJournalTest, TheNewestBatchIsReadFromTheEndOfTheFileAlone)
{
    test::TestFolder folder;
    DiagnosticsLog log{DiagnosticsLog::sharedCapacity, LogLevel::debug, false};
    const QList<MoveBatch> small = someBatches(3);
    // A newest batch longer than the blocks the file is read in from its end;
    // the lengths around it put the separator before it across a block's edge.
    const qsizetype block = qsizetype(1) << 20;
    auto large = [&](qsizetype length) {
        // Only the first from grows, and x takes one byte with no escape, so each extra character
        // makes the text one byte longer. The block arithmetic below rests on that.
        MoveBatch batch = small[2];
        batch.entries.first().from = QStringLiteral("/home/u/") + QString(length, u'x');
        return batch;
    };
    // The file's bytes after the separator: "{", the batch's text, "\n]\n".
    const qsizetype after = freshText(folder, log, {large(block)}).size() - 2;
    struct Row {
        QString name;
        QList<MoveBatch> batches;
    };
    QList<Row> rows = {
        {QStringLiteral("one batch"), small.mid(0, 1)},
        {QStringLiteral("three batches"), small},
        {QStringLiteral("a newest batch of two blocks"), small.mid(0, 2) + QList<MoveBatch>{large(2 * block)}},
    };
    // after - block is the fixed part of the text, so the bytes behind the separator come to block
    // - 6 + shift. That is 4 short of a block at shift 2, exactly one block at 6 and 2 over at 8,
    // which walks the edge across the separator byte by byte.
    for (qsizetype shift = 2; shift <= 8; ++shift) {
        // From wholly inside the last block, across its edge, to wholly before it.
        rows.append({QStringLiteral("separator across the block edge, %1").arg(shift),
                     small.mid(0, 2) + QList<MoveBatch>{large(block - (after - block) - 6 + shift)}});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const QString path = folder.file(QStringLiteral("journals/%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        writeFile(path, freshText(folder, log, row.batches));
        EXPECT_EQ(UndoJournal(path, log).newest(), row.batches.last());
        // The address gives the index, which works because row is a reference into rows; a copy
        // would lie elsewhere.
        if (&row - rows.data() < 2) { // the small ones: the whole read agrees
            EXPECT_EQ(UndoJournal(path, log).read(), row.batches);
        }
    }

    // An empty list and a missing file both mean that there is no batch. Neither counts as damage,
    // so the error log must still be empty at the end.
    const QString empty = folder.file(QStringLiteral("journals/empty.json"));
    writeFile(empty, "[\n]\n");
    EXPECT_FALSE(UndoJournal(empty, log).newest());
    EXPECT_FALSE(UndoJournal(folder.file(QStringLiteral("journals/missing.json")), log).newest());
    EXPECT_TRUE(log.entries(LogLevel::error).isEmpty());
}

TEST(UndoJournalTest, AddingAndTakingOutTheNewestWithoutReadingTheJournalWriteWhatASaveWould)
{
    test::TestFolder folder;
    DiagnosticsLog log{DiagnosticsLog::sharedCapacity, LogLevel::debug, false};
    const QList<MoveBatch> all = someBatches(UndoJournal::capacity + 1);
    // What a partial undo leaves: the id and date stay, so it still stands for the same batch,
    // with one entry and no created folders.
    const MoveBatch rest{all[2].id, all[2].date, {all[2].entries[1]}, {}};
    const struct {
        const char* name;
        QList<MoveBatch> before;
        // The lambdas hold all and rest by reference, so both have to outlive the table.
        std::function<void(const UndoJournal&)> change;
        QList<MoveBatch> after;
        // Whether the file keeps its inode. Expected only for an addition to a journal that holds
        // batches and has room; dropping, shortening or removing a batch, and adding the first one
        // to an empty list, bring a new file.
        bool inPlace;
    } rows[] = {
        {"a sort added to a journal with room", all.mid(0, 3), [&](const UndoJournal& j) { j.add(all[3]); }, all.mid(0, 4), true},
        {"a sort added to an empty journal", {}, [&](const UndoJournal& j) { j.add(all[0]); }, all.mid(0, 1), false},
        {"a sort added to a full journal", all.mid(0, UndoJournal::capacity),
         [&](const UndoJournal& j) { j.add(all[UndoJournal::capacity]); }, all.mid(1, UndoJournal::capacity), false},
        {"the newest undone", all.mid(0, 3), [&](const UndoJournal& j) { j.takeOut(all[2].id, std::nullopt); }, all.mid(0, 2), false},
        {"the newest partly undone", all.mid(0, 3), [&](const UndoJournal& j) { j.takeOut(all[2].id, rest); },
         all.mid(0, 2) + QList<MoveBatch>{rest}, false},
        {"the only batch undone", all.mid(2, 1), [&](const UndoJournal& j) { j.takeOut(all[2].id, std::nullopt); }, {}, false},
        {"the only batch partly undone", all.mid(2, 1), [&](const UndoJournal& j) { j.takeOut(all[2].id, rest); }, {rest}, false},
        {"an older batch undone", all.mid(0, 3), [&](const UndoJournal& j) { j.takeOut(all[1].id, std::nullopt); },
         QList<MoveBatch>{all[0], all[2]}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Written by "another process": nothing of it is known to this one.
        const QString path = folder.file(QStringLiteral("journals/%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        writeFile(path, freshText(folder, log, row.before));
        const ino_t inode = inodeOf(path);
        const UndoJournal journal(path, log);

        row.change(journal);

        EXPECT_EQ(contents(path), freshText(folder, log, row.after));
        EXPECT_EQ(inodeOf(path) == inode, row.inPlace);
        EXPECT_EQ(journal.read(), row.after);
    }
    EXPECT_TRUE(log.entries(LogLevel::error).isEmpty());
}

TEST(UndoJournalTest, AnInterruptedAdditionIsJournaledByTheNextSort)
{
    // Through the executor: the torn file from a killed sort, its pending log left.
    ExecutorFixture fixture;
    const QString first = fixture.write(QStringLiteral("a.txt"), "a");
    const auto applied = fixture.executor.applyMoves({plannedMove(first, fixture.path(QStringLiteral("Sorted/a.txt")))});
    ASSERT_TRUE(applied.batch);
    const QString second = fixture.write(QStringLiteral("b.txt"), "b");
    const QString moved = fixture.path(QStringLiteral("Sorted/b.txt"));
    const MoveBatch cut{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), {{second, moved}}, {}};
    {
        // The log is written before the file is renamed, since a sort records a move before making
        // it. The block ends the object's life but leaves its file on disk, at the path derived
        // from the journal's.
        PendingBatchLog pending(PendingBatchLog::pathFor(fixture.executor.journalPath()), cut.id, cut.date);
        pending.recordMoves({{second, moved}});
    }
    // Works only because the first sort has already made the Sorted folder; QFile::rename creates
    // none.
    ASSERT_TRUE(QFile::rename(second, moved));
    QByteArray text = contents(fixture.executor.journalPath());
    // Drops the closing "\n]\n", so that the cut addition follows the last whole batch directly.
    text.chop(3);
    writeFile(fixture.executor.journalPath(), text + ",\n{\n    \"createdFolders\": [");

    // One call does the whole recovery: the torn tail is taken off, the batch is rebuilt from the
    // pending log, and the log is removed. The earlier batch has to survive this as the first in
    // the journal.
    const std::optional<MoveBatch> newest = fixture.executor.lastBatch();

    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->id, cut.id);
    EXPECT_EQ(newest->entries, cut.entries);
    EXPECT_EQ(UndoJournal(fixture.executor.journalPath(), fixture.log).read().first(), *applied.batch);
    EXPECT_FALSE(QFileInfo::exists(PendingBatchLog::pathFor(fixture.executor.journalPath())));
}

TEST(UndoJournalTest, AnInterruptedSortJournalsOnlyTheMovesItMade)
{
    // A killed sort's log: every move of a group is written before the first
    // of them is made, and a refused move stays in the log.
    ExecutorFixture fixture;
    const QString made = fixture.write(QStringLiteral("made.txt"), "m");
    const QString madeTo = fixture.path(QStringLiteral("Sorted/made.txt"));
    const QString refused = fixture.write(QStringLiteral("refused.txt"), "same");
    const QString taken = fixture.write(QStringLiteral("Sorted/refused.txt"), "same"); // another file, equal contents
    const QString own = fixture.write(QStringLiteral("own.txt"), "o");
    const QString linked = fixture.write(QStringLiteral("linked.txt"), "l");
    const QString linkedTo = fixture.path(QStringLiteral("Sorted/linked.txt"));
    // Four states of a logged move: made by rename, refused because another file has the target
    // name, from and to being the same path, and cut off with both names on one file. Only the
    // first and the last may be journaled.
    const QList<MoveBatch::Entry> logged{{made, madeTo}, {refused, taken}, {own, own}, {linked, linkedTo}};
    const MoveBatch cut{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), logged, {}};
    // No sort has run in this fixture, so the folder that the log goes into has to be made by
    // hand.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fixture.executor.journalPath()).path()));
    {
        PendingBatchLog pending(PendingBatchLog::pathFor(fixture.executor.journalPath()), cut.id, cut.date);
        pending.recordMoves(logged);
    }
    ASSERT_TRUE(QFile::rename(made, madeTo));
    // Cut between the link and the unlink of a move made that way.
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(linkedTo).constData()), 0);

    const std::optional<MoveBatch> newest = fixture.executor.lastBatch();

    ASSERT_TRUE(newest);
    // Equal contents must not pass for a made move: undoing refused.txt would carry off a file
    // that was there before. The linked pair does count, and recovery finishes it by removing the
    // old name.
    EXPECT_EQ(newest->entries, (QList<MoveBatch::Entry>{{made, madeTo}, {linked, linkedTo}}));
    EXPECT_FALSE(QFileInfo::exists(linked));
    EXPECT_EQ(contents(linkedTo), QByteArray("l"));
    EXPECT_EQ(contents(refused), QByteArray("same"));
    EXPECT_EQ(contents(taken), QByteArray("same"));
    EXPECT_EQ(contents(own), QByteArray("o"));
}

TEST(UndoJournalTest, OneBadBatchAmongGoodOnesCostsNoBatchAndTheNextSortStaysUndoable)
{
    struct Row {
        const char* name;
        qsizetype damaged; // the batch whose date loses its zone
    };
    const Row rows[] = {{"the oldest batch", 0}, {"the newest batch", UndoJournal::capacity - 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExecutorFixture fixture;
        const QString journalPath = fixture.executor.journalPath();
        // One below capacity, so the new sort fills the journal without pushing out the oldest
        // batch. Otherwise a batch could be missing by design, and the check at the end would
        // prove nothing.
        const QList<MoveBatch> earlier = someBatches(UndoJournal::capacity - 1);
        UndoJournal(journalPath, fixture.log).save(earlier);
        const QByteArray date = earlier[row.damaged].date.toString(Qt::ISODate).toLatin1();
        QByteArray text = contents(journalPath);
        // The damage must hit one batch only; the quotes in the match and dates a minute apart see
        // to that. For batch 0, "2023-11-14T22:13:20Z" then loses its Z and is a date without
        // zone.
        ASSERT_EQ(text.count('"' + date + '"'), 1);
        writeFile(journalPath, text.replace('"' + date + '"', '"' + date.chopped(1) + '"'));

        // A sort in a process that has not read the journal yet, then its undo.
        const QString file = fixture.write(QStringLiteral("a.txt"), "a");
        const auto applied = fixture.executor.applyMoves({plannedMove(file, fixture.path(QStringLiteral("Sorted/a.txt")))});
        ASSERT_TRUE(applied.batch);
        EXPECT_EQ(fixture.executor.lastBatch(), applied.batch);
        EXPECT_EQ(fixture.executor.undo(*applied.batch), QList<OrganizerItemOutcome>{done(file)});
        EXPECT_EQ(contents(file), QByteArray("a"));

        // Every earlier batch is still in the journal or in the copy kept aside.
        const QFileInfo journal(journalPath);
        // Joins the journal, which may be gone by now, with each copy kept aside. Ids are looked
        // for as the file writes them, upper case without braces, so a batch counts as kept even
        // inside a damaged text.
        QByteArray kept = journal.exists() ? contents(journalPath) : QByteArray();
        for (const QString& aside : journal.dir().entryList({QStringLiteral("organizer-journal.damaged-*Z.json")}))
            kept += contents(journal.dir().filePath(aside));
        for (const MoveBatch& batch : earlier)
            EXPECT_TRUE(kept.contains(batch.id.toString(QUuid::WithoutBraces).toUpper().toLatin1())) << batch.date.toString().toStdString();
        EXPECT_LE(fixture.messages(LogLevel::error).size(), 1);
    }
}

TEST(UndoJournalTest, AJournalReplacedByALinkIsNeverWrittenThrough)
{
    ExecutorFixture fixture;
    const QString first = fixture.write(QStringLiteral("a.txt"), "a");
    ASSERT_TRUE(fixture.executor.applyMoves({plannedMove(first, fixture.path(QStringLiteral("Sorted/a.txt")))}).batch);
    // The link leads to a file that looks like the journal itself.
    const QString journal = fixture.executor.journalPath();
    const QString target = fixture.folder.file(QStringLiteral("elsewhere.json"));
    // A copy of a real journal is valid content, so only the link itself can be the reason not to
    // write there.
    ASSERT_TRUE(QFile::copy(journal, target));
    const QByteArray before = contents(target);
    ASSERT_TRUE(QFile::remove(journal));
    makeLink(target, journal);

    const QString second = fixture.write(QStringLiteral("b.txt"), "b");
    const auto applied = fixture.executor.applyMoves({plannedMove(second, fixture.path(QStringLiteral("Sorted/b.txt")))});
    ASSERT_TRUE(applied.batch);
    EXPECT_EQ(contents(fixture.path(QStringLiteral("Sorted/b.txt"))), QByteArray("b"));
    // The sort is carried out, yet neither end of the link changes: the journal is not written
    // through it and does not replace it either.
    EXPECT_EQ(contents(target), before);
    EXPECT_TRUE(QFileInfo(journal).isSymLink());
    const QStringList errors = fixture.messages(LogLevel::error);
    // Only the last message is checked, so errors logged before the failed save do not disturb the
    // test.
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Could not save the undo journal: "))) << errors.last().toStdString();
}

TEST(UndoJournalTest, ASortWhoseLogCouldNotBeJournaledIsNotStartedOverAndStaysUndoable)
{
    ExecutorFixture fixture;
    const QString journal = fixture.executor.journalPath();
    QDir().mkpath(journal); // a folder where the file should go
    const QString first = fixture.write(QStringLiteral("a.txt"), "a");
    // The move is made but its batch cannot be journaled, so the pending log stays as the only
    // record on disk.
    const auto applied = fixture.executor.applyMoves({plannedMove(first, fixture.path(QStringLiteral("Sorted/a.txt")))});
    ASSERT_TRUE(applied.batch);

    // While the journal still cannot be written, the next sort does not
    // start over the log that alone knows how to undo the first one.
    const QString second = fixture.write(QStringLiteral("b.txt"), "b");
    const auto refused = fixture.executor.applyMoves({plannedMove(second, fixture.path(QStringLiteral("Sorted/b.txt")))});
    // The refusal names the journal's own error, not a generic one.
    const QString expected = FileErrorMapper::mapPOSIX(EISDIR, journal).errorDescription();
    // Refused before anything is moved: the outcome carries the error, there is no batch, and
    // b.txt is still in place.
    EXPECT_EQ(refused.outcomes, QList<OrganizerItemOutcome>({{second, OrganizerItemStatus::failed(expected)}}));
    EXPECT_EQ(fixture.executor.journalError(), std::optional<QString>(expected));
    EXPECT_FALSE(refused.batch);
    EXPECT_EQ(contents(second), QByteArray("b"));

    // Once it can be written, the first sort is journaled and undone.
    ASSERT_TRUE(QDir(journal).removeRecursively());
    // With the folder gone, this call can bring the pending batch into the journal, and the undo
    // then works as after an ordinary sort.
    EXPECT_EQ(fixture.executor.lastBatch(), applied.batch);
    EXPECT_EQ(fixture.executor.undo(*applied.batch), QList<OrganizerItemOutcome>{done(first)});
}
