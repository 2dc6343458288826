#include "Store/DiagnosticsLog.h"
#include "Store/Migrations.h"
#include "Store/SQLiteDatabase.h"

#include "Support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::contents;
using velmora::test::TestFolder;

namespace {

QStringList columnsOf(SQLiteDatabase& db, const QString& table)
{
    QStringList names;
    for (const SQLRow& row : db.query(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid;"),
                                      {SQLValue::text(table)}))
        names.append(*row.stringValue(QStringLiteral("name")));
    return names;
}

QStringList messagesOf(const DiagnosticsLog& log)
{
    QStringList messages;
    for (const LogEntry& entry : log.entries())
        messages.append(entry.category + u'|' + QString::number(toRaw(entry.level)) + u'|' + entry.message);
    return messages;
}

} // namespace

TEST(Migrations, FreshFileGetsTheWholeSchemaOnce)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("a.sqlite"));
    DiagnosticsLog log(100, LogLevel::debug, false);
    {
        SQLiteDatabase db(path);
        EXPECT_EQ(Migrations::migrate(db, std::nullopt, &log), QList<int>({1, 2, 3}));
        EXPECT_EQ(db.userVersion(), 3);
        EXPECT_EQ(db.tableNames(), QStringList({QStringLiteral("conversations"), QStringLiteral("messages"),
                                                QStringLiteral("tool_invocations"), QStringLiteral("user_facts")}));
        EXPECT_EQ(columnsOf(db, QStringLiteral("messages")),
                  QStringList({"id", "conversation_id", "seq", "role", "content", "created_at", "model", "kind",
                               "status"}));
        EXPECT_EQ(columnsOf(db, QStringLiteral("tool_invocations")),
                  QStringList({"id", "conversation_id", "tool_id", "arguments_redacted", "access_level",
                               "requires_approval", "status", "decision", "created_at", "started_at", "completed_at",
                               "result_summary", "error"}));
    }
    EXPECT_EQ(messagesOf(log), QStringList({
                                   "database|1|Applied migration 1 (conversations_and_messages)",
                                   "database|1|Applied migration 2 (message_kind_status_and_tool_invocations)",
                                   "database|1|Applied migration 3 (user_facts)",
                               }));

    log.clear();
    SQLiteDatabase again(path);
    EXPECT_TRUE(Migrations::migrate(again, std::nullopt, &log).isEmpty());
    EXPECT_TRUE(log.entries().isEmpty());
    EXPECT_EQ(Migrations::latestVersion(), 3);
}

TEST(Migrations, TargetStopsEarlyAndALaterCallGoesOn)
{
    TestFolder folder;
    SQLiteDatabase db(folder.file(QStringLiteral("a.sqlite")));
    EXPECT_EQ(Migrations::migrate(db, 2), QList<int>({1, 2}));
    EXPECT_EQ(db.userVersion(), 2);
    EXPECT_FALSE(db.tableNames().contains(QStringLiteral("user_facts")));
    EXPECT_EQ(Migrations::migrate(db), QList<int>({3}));
    EXPECT_EQ(db.userVersion(), 3);
}

TEST(Migrations, OldMessagesBecomeCompleteTextMessages)
{
    TestFolder folder;
    SQLiteDatabase db(folder.file(QStringLiteral("a.sqlite")));
    EXPECT_EQ(Migrations::migrate(db, 1), QList<int>({1}));
    db.execute(QStringLiteral("INSERT INTO conversations VALUES ('C', 'title', 1, 1, NULL);"
                              "INSERT INTO messages VALUES ('M', 'C', 1, 'user', 'hello', 1, NULL);"));
    EXPECT_EQ(Migrations::migrate(db), QList<int>({2, 3}));
    const auto rows = db.query(QStringLiteral("SELECT kind, status FROM messages;"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().stringValue(QStringLiteral("kind")), QStringLiteral("text"));
    EXPECT_EQ(rows.first().stringValue(QStringLiteral("status")), QStringLiteral("complete"));
}

TEST(Migrations, NewerFileIsRefusedAndLeftUntouched)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("a.sqlite"));
    {
        SQLiteDatabase db(path);
        Migrations::migrate(db);
        db.setUserVersion(4);
    }
    const QByteArray before = contents(path);
    ASSERT_FALSE(before.isEmpty());

    SQLiteDatabase db(path);
    try {
        Migrations::migrate(db, 2);
        FAIL() << "migrate accepted a newer file";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error, DatabaseError(0, QStringLiteral("database schema version 4 is newer than this app supports (3)"),
                                       QStringLiteral("migrate")));
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("Database error (0) during migrate: database schema version 4 is newer than this "
                                 "app supports (3)"));
    }
    db.close();
    EXPECT_EQ(contents(path), before);
}

TEST(Migrations, AFailingMigrationLeavesNoneOfItsStatements)
{
    TestFolder folder;
    SQLiteDatabase db(folder.file(QStringLiteral("a.sqlite")));
    Migrations::migrate(db, 1);
    // Migration 2 first alters messages, then fails creating a table that is
    // already there.
    db.execute(QStringLiteral("CREATE TABLE tool_invocations (x);"));
    try {
        Migrations::migrate(db);
        FAIL() << "migration 2 succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error, DatabaseError(1, QStringLiteral("table tool_invocations already exists"),
                                       QStringLiteral("execute")));
    }
    EXPECT_EQ(db.userVersion(), 1);
    EXPECT_EQ(columnsOf(db, QStringLiteral("messages")),
              QStringList({"id", "conversation_id", "seq", "role", "content", "created_at", "model"}));
    EXPECT_FALSE(db.tableNames().contains(QStringLiteral("user_facts")));
}

TEST(Migrations, DeletingAConversationCascadesAndClearsFactSources)
{
    TestFolder folder;
    SQLiteDatabase db(folder.file(QStringLiteral("a.sqlite")));
    Migrations::migrate(db);
    db.execute(QStringLiteral(
        "INSERT INTO conversations VALUES ('A', 'a', 1, 1, NULL), ('B', 'b', 1, 1, NULL);"
        "INSERT INTO messages (id, conversation_id, seq, role, content, created_at) VALUES "
        "  ('m1', 'A', 1, 'user', 'x', 1), ('m2', 'B', 1, 'user', 'y', 1);"
        "INSERT INTO tool_invocations (id, conversation_id, tool_id, arguments_redacted, access_level, "
        "  requires_approval, status, created_at) VALUES "
        "  ('t1', 'A', 'tool', '', 'read_only', 0, 'completed', 1),"
        "  ('t2', NULL, 'tool', '', 'read_only', 0, 'completed', 1);"
        "INSERT INTO user_facts VALUES ('f1', 'fact', 1, 'A'), ('f2', 'other', 1, 'B');"));
    EXPECT_EQ(db.run(QStringLiteral("DELETE FROM conversations WHERE id = ?;"), {SQLValue::text("A")}), 1);

    const auto ids = [&](const QString& sql) {
        QStringList result;
        for (const SQLRow& row : db.query(sql))
            result.append(row.stringValue(QStringLiteral("id")).value_or(QStringLiteral("-")) + u'='
                          + row.stringValue(QStringLiteral("ref")).value_or(QStringLiteral("NULL")));
        return result;
    };
    EXPECT_EQ(ids(QStringLiteral("SELECT id, conversation_id AS ref FROM messages ORDER BY id;")),
              QStringList({"m2=B"}));
    EXPECT_EQ(ids(QStringLiteral("SELECT id, conversation_id AS ref FROM tool_invocations ORDER BY id;")),
              QStringList({"t2=NULL"}));
    EXPECT_EQ(ids(QStringLiteral("SELECT id, source_conversation_id AS ref FROM user_facts ORDER BY id;")),
              QStringList({"f1=NULL", "f2=B"}));
}
