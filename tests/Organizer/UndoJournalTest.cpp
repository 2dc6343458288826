#include "ExecutorFixture.h"

#include "Files/PlannedMove.h"
#include "Organizer/UndoJournal.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QByteArray kValidBatch = R"({"createdFolders":[],"date":"2025-03-01T09:30:00Z","entries":[{"from":"/a","to":"/b"}],"id":"0E2A1D8C-3F4B-4C5D-9E6F-7A8B9C0D1E2F"})";

} // namespace

TEST(UndoJournalTest, ADamagedJournalIsLoggedOnceAndKeptAsideUnderADatedName)
{
    struct Row {
        const char* name;
        QByteArray contents;
    };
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

        EXPECT_FALSE(fixture.executor.lastBatch());
        EXPECT_FALSE(fixture.executor.lastBatch());

        const QStringList errors = fixture.messages(LogLevel::error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Undo journal is unreadable: "))) << errors[0].toStdString();
        const QFileInfo journal(fixture.executor.journalPath());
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
    EXPECT_EQ(batch[QStringLiteral("id")].toString(), applied.batch->id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(batch[QStringLiteral("date")].toString())
                    .hasMatch());
    EXPECT_EQ(batch[QStringLiteral("createdFolders")].toArray(), QJsonArray{fixture.path(QStringLiteral("Sorted"))});
    EXPECT_EQ(batch[QStringLiteral("entries")].toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("from"), file}, {QStringLiteral("to"), fixture.path(QStringLiteral("Sorted/a.txt"))}}}));
    EXPECT_LT(text.indexOf("\"createdFolders\""), text.indexOf("\"date\""));
    EXPECT_LT(text.indexOf("\"entries\""), text.indexOf("\"id\""));
    EXPECT_TRUE(text.contains("\n    "));
}

TEST(UndoJournalTest, AJournalThatCannotBeWrittenLeavesTheMovesAndHandsBackTheBatch)
{
    ExecutorFixture fixture;
    QDir().mkpath(fixture.executor.journalPath()); // a folder where the file should go
    const QString file = fixture.write(QStringLiteral("a.txt"), "a");

    const auto applied = fixture.executor.applyMoves({plannedMove(file, fixture.path(QStringLiteral("Sorted/a.txt")))});

    ASSERT_TRUE(applied.batch);
    EXPECT_EQ(contents(fixture.path(QStringLiteral("Sorted/a.txt"))), QByteArray("a"));
    const QStringList errors = fixture.messages(LogLevel::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Could not save the undo journal: "))) << errors[0].toStdString();
    EXPECT_TRUE(QFileInfo(fixture.executor.journalPath()).isDir());
}

TEST(UndoJournalTest, ExecutorsOverOneFileShareOneLock)
{
    test::TestFolder folder;
    const QString path = folder.file(QStringLiteral("data/organizer-journal.json"));
    EXPECT_EQ(UndoJournal::lockFor(path), UndoJournal::lockFor(folder.file(QStringLiteral("data/../data/organizer-journal.json"))));
    EXPECT_NE(UndoJournal::lockFor(path), UndoJournal::lockFor(folder.file(QStringLiteral("other/organizer-journal.json"))));
}
