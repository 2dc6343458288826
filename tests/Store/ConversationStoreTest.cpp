/*
 * Opens real database files through ConversationStore::open and checks what the caller gets: a
 * status, log entries, or an exception of an exact kind and text. Files are prepared in the state
 * under test (absent, newer, damaged, overwritten, in a folder that cannot be made) and then
 * opened. Where the file itself matters, a separate SQLiteDatabase connection or a plain QFile
 * changes or inspects it beside the store. The remaining tests cover use after close, two writing
 * threads and the localised StoreError texts.
 */
#include "Store/ConversationStore.h"
#include "Store/DatabaseError.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"
#include "Store/SQLiteDatabase.h"
#include "Store/StoreError.h"
#include "Store/ToolError.h"

#include "Support/TestEnv.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

// Makes a finished, approved record with a fresh id, so repeated calls with the same tool and time
// still give distinct records. The one time given serves as creation, start and completion, which
// leaves the order of records to the caller.
ToolInvocationRecord activityRecord(const QString& toolID, const QDateTime& at)
{
    return ToolInvocationRecord{
        .id = QUuid::createUuid(),
        .toolID = toolID,
        .argumentsRedacted = QStringLiteral("{}"),
        .accessLevel = toRaw(ToolAccessLevel::modifiesFiles),
        .requiresApproval = true,
        .status = ToolInvocationStatus::completed,
        .decision = ApprovalDecisionRecord::approved,
        .createdAt = at,
        .startedAt = at,
        .completedAt = at,
    };
}

// Fills a few pages of tool_invocations, then overwrites the first b-tree page
// of its newest-first index with bytes no page can start with.
void writeDamagedFile(const QString& path)
{
    // Both values are read from the finished file, since the page size and the place of the index
    // depend on how the database was built.
    qint64 pageSize = 0;
    qint64 indexRoot = 0;
    {
        auto store = ConversationStore::open(path);
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        for (int i = 0; i < 200; ++i)
            store->insertInvocation(activityRecord(QStringLiteral("tool-%1").arg(i), base.addSecs(i)));
        store->close();
        // The scope ends this connection before the raw write below, so that no open connection
        // works on the file while it is changed.
        SQLiteDatabase db(path);
        pageSize = *db.query(QStringLiteral("PRAGMA page_size;")).first().intValue(QStringLiteral("page_size"));
        indexRoot = *db.query(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?;"),
                              {SQLValue::text(QStringLiteral("idx_tool_invocations_created"))})
                         .first()
                         .intValue(QStringLiteral("rootpage"));
    }
    QFile file(path);
    // A failed ASSERT leaves only this helper, not the calling test, which would then go on with
    // an undamaged file and fail at its health check.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1, so page n starts at (n - 1) * pageSize: with 4096-byte pages,
    // root page 9 would start at byte 32768.
    ASSERT_TRUE(file.seek((indexRoot - 1) * pageSize));
    ASSERT_EQ(file.write(QByteArray(int(pageSize), '\xff')), pageSize);
}

} // namespace

TEST(ConversationStore, DefaultURLNamesTheDatabaseInTheDataFolder)
{
    TestFolder folder;
    const QString url = ConversationStore::defaultURL();
    EXPECT_EQ(url, folder.home() + QStringLiteral("/.local/share/Velmora/assistant.sqlite"));
    EXPECT_EQ(ConversationStore::defaultURL(), url);
    // Asking for the path must not create the data folder; that is left to open.
    EXPECT_FALSE(QFileInfo::exists(folder.home() + QStringLiteral("/.local/share/Velmora")));
}

TEST(ConversationStore, OpensCreatesMigratesAndReopensUnchanged)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("deep/data/assistant.sqlite"));
    DiagnosticsLog log(100, LogLevel::debug, false);
    {
        auto store = ConversationStore::open(path, &log);
        // A new file runs through migrations 1, 2 and 3 in order and ends at schema version 3.
        EXPECT_EQ(store->status(), (DatabaseStatus{path, 3, QStringLiteral("ok"), {1, 2, 3}}));
        EXPECT_TRUE(store->status().isHealthy());
        EXPECT_EQ(store->currentIntegrity(), QStringLiteral("ok"));
    }
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("deep/data"))).isDir());
    EXPECT_EQ(log.entries().size(), 3);

    // The second open finds version 3 already there, so it applies no migration, and the log stays
    // at the three entries of the first open.
    auto again = ConversationStore::open(path, &log);
    EXPECT_EQ(again->status(), (DatabaseStatus{path, 3, QStringLiteral("ok"), {}}));
    EXPECT_EQ(log.entries().size(), 3);
}

TEST(ConversationStore, NewerFileIsRefused)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("assistant.sqlite"));
    {
        SQLiteDatabase db(path);
        // One above the highest version this code supports, 3, so the smallest step that must be
        // refused.
        db.setUserVersion(4);
    }
    try {
        ConversationStore::open(path);
        FAIL() << "a store was made";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("Database error (0) during migrate: database schema version 4 is newer than this "
                                 "app supports (3)"));
    }
    // The refusal must leave the file as it was: still version 4, with no tables added.
    SQLiteDatabase db(path);
    EXPECT_EQ(db.userVersion(), 4);
    EXPECT_TRUE(db.tableNames().isEmpty());
}

TEST(ConversationStore, DamagedPagesOpenUnhealthyAndAreLogged)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("assistant.sqlite"));
    writeDamagedFile(path);

    DiagnosticsLog log(100, LogLevel::debug, false);
    auto store = ConversationStore::open(path, &log);
    EXPECT_FALSE(store->status().isHealthy());
    // The damage hits only an index page, so the schema version stays readable and no migration
    // runs again.
    EXPECT_EQ(store->status().schemaVersion, 3);
    EXPECT_TRUE(store->status().appliedMigrations.isEmpty());
    EXPECT_NE(store->status().integrity, QStringLiteral("ok"));
    EXPECT_EQ(store->currentIntegrity(), store->status().integrity);

    // With no migrations to apply, the integrity report is the only entry.
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().level, LogLevel::error);
    EXPECT_EQ(entries.first().category, QStringLiteral("database"));
    EXPECT_EQ(entries.first().message,
              QStringLiteral("Integrity check reported problems: ") + store->status().integrity);
    // The store serves requests; those that need the damaged page fail.
    EXPECT_EQ(store->listFacts().size(), 0);
    // Opening succeeded, so the damage surfaces as SQLite result 11 (corrupt) only when a query
    // steps into the broken page.
    try {
        store->invocations(std::nullopt, 500);
        FAIL() << "the damaged index was read";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error, DatabaseError(11, QStringLiteral("database disk image is malformed"), QStringLiteral("step")));
    }
}

TEST(ConversationStore, OverwrittenHeaderIsNotADatabase)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("assistant.sqlite"));
    // Creates a valid file, then destroys the store at once so that nothing holds the database
    // open during the overwrite.
    ConversationStore::open(path).reset();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A SQLite file begins with a 100-byte header that identifies it; without it SQLite answers 26
    // (not a database).
    ASSERT_EQ(file.write(QByteArray(100, 'x')), 100);
    file.close();

    try {
        ConversationStore::open(path);
        FAIL() << "a store was made";
    } catch (const DatabaseError& error) {
        // The step is "prepare" because SQLite puts off reading the file until the first statement
        // needs it.
        EXPECT_EQ(error, DatabaseError(26, QStringLiteral("file is not a database"), QStringLiteral("prepare")));
    }
}

TEST(ConversationStore, FolderThatCannotBeMadeIsAFileSystemError)
{
    TestFolder folder;
    // A regular file sits where the parent folder should be, and the error must name that file,
    // not the database path below it.
    const QString blocker = folder.write(QStringLiteral("blocker"), "not a folder");
    try {
        ConversationStore::open(blocker + QStringLiteral("/assistant.sqlite"));
        FAIL() << "a store was made";
    } catch (const ToolError& error) {
        EXPECT_EQ(error, ToolError::alreadyExists(blocker));
    }

    const QString closed = folder.mkdir(QStringLiteral("closed"));
    velmora::test::openForOthers(closed); // others may enter it but not write in it
    const QString inside = closed + QStringLiteral("/data");
    // Root is not bound by permission bits, so the attempt needs lesser rights. The outcome comes
    // back as a number: 0 for the expected error, 1 for no exception, 2 for another ToolError, 3
    // for anything else.
    const int status = velmora::test::runAsUnprivileged([&] {
        try {
            ConversationStore::open(inside + QStringLiteral("/assistant.sqlite"));
        } catch (const ToolError& error) {
            return error == ToolError::permissionDenied(inside) ? 0 : 2;
        } catch (...) {
            return 3;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(QFileInfo::exists(inside));
}

TEST(ConversationStore, ClosedStoreFailsButKeepsItsStatus)
{
    TestFolder folder;
    auto store = ConversationStore::open(folder.file(QStringLiteral("assistant.sqlite")));
    store->close();
    // Closing twice must do no harm, and the status must stay readable afterwards.
    store->close();
    EXPECT_EQ(store->status().schemaVersion, 3);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    try {
        store->insertInvocation(activityRecord(QStringLiteral("t"), now));
        FAIL() << "insert succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error, DatabaseError(21, QStringLiteral("database is closed"), QStringLiteral("run")));
    }
    EXPECT_THROW(store->appendMessage(QUuid::createUuid(), MessageRole::user, MessageKind::text, QStringLiteral("x")),
                 DatabaseError);
}

TEST(ConversationStore, TwoThreadsWritingAtOnceLoseNothing)
{
    TestFolder folder;
    auto store = ConversationStore::open(folder.file(QStringLiteral("assistant.sqlite")));
    const Conversation conversation = store->createConversation(QStringLiteral("shared"));
    constexpr int perThread = 100;
    // One kind of write goes through the recording interface and the other through the store
    // itself, so both routes compete for the same database.
    ToolInvocationRecording& recorder = *store;
    const auto writer = [&](const QString& name) {
        const QDateTime base = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < perThread; ++i) {
            recorder.insertInvocation(activityRecord(name, base.addMSecs(i)));
            store->appendMessage(conversation.id, MessageRole::user, MessageKind::text, name);
        }
    };
    std::thread first(writer, QStringLiteral("first"));
    std::thread second(writer, QStringLiteral("second"));
    // Both writers must be done before the totals are read.
    first.join();
    second.join();

    const auto records = store->invocations(std::nullopt, 1000);
    EXPECT_EQ(records.size(), 2 * perThread);
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const ToolInvocationRecord& r) { return r.toolID == QLatin1String("first"); }),
              perThread);
    const auto messages = store->messages(conversation.id);
    // Two appends that took the same next number would leave a duplicate or a gap; 200 messages
    // must carry exactly 1 to 200.
    ASSERT_EQ(messages.size(), 2 * perThread);
    for (int i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i].seq, i + 1);
}

TEST(StoreError, DescriptionsAreLocalised)
{
    // The id is parsed from lower case but must appear in upper case in the text.
    const QUuid id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(StoreError::conversationNotFound(id).errorDescription(),
              QStringLiteral("Conversation 0F8FAD5B-D9CB-469F-A165-70867728950E does not exist."));
    EXPECT_EQ(StoreError::invalidTitle(QStringLiteral("why")).errorDescription(),
              QStringLiteral("Invalid conversation title: why"));
    EXPECT_STREQ(StoreError::invalidFact(QStringLiteral("empty")).what(), "Invalid fact: empty");

    Localization::loadLanguage(QStringLiteral("bg"));
    // The text is fetched while Bulgarian is loaded and checked after English is back, since the
    // language is shared state and other tests compare English texts. The reason itself is
    // inserted untranslated.
    const QString bulgarian = StoreError::invalidFact(QStringLiteral("empty")).errorDescription();
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(bulgarian, QStringLiteral("Невалиден факт: empty"));
}
