#include "Store/SQLiteDatabase.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

// Runs `body` and returns the DatabaseError it throws (fails the test when
// it throws none).
template <typename Body>
DatabaseError errorOf(Body&& body)
{
    try {
        body();
    } catch (const DatabaseError& error) {
        return error;
    }
    ADD_FAILURE() << "no DatabaseError thrown";
    return DatabaseError(-1, {}, {});
}

QString pragmaText(SQLiteDatabase& db, const QString& name)
{
    const auto rows = db.query(QStringLiteral("PRAGMA ") + name + u';');
    return rows.isEmpty() ? QString() : rows.first().values.value(name).textValue().value_or(QString());
}

qint64 count(SQLiteDatabase& db, const QString& table)
{
    return *db.query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table + u';').first().intValue(QStringLiteral("n"));
}

} // namespace

TEST(SQLiteDatabase, FilesUseWalAndMemoryKeepsItsJournal)
{
    TestFolder folder;
    SQLiteDatabase file(folder.file(QStringLiteral("a.sqlite")));
    EXPECT_EQ(pragmaText(file, QStringLiteral("journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(file.query(QStringLiteral("PRAGMA synchronous;")).first().intValue(QStringLiteral("synchronous")), 1);
    EXPECT_EQ(file.query(QStringLiteral("PRAGMA foreign_keys;")).first().intValue(QStringLiteral("foreign_keys")), 1);

    SQLiteDatabase memory(QStringLiteral(":memory:"));
    EXPECT_EQ(pragmaText(memory, QStringLiteral("journal_mode")), QStringLiteral("memory"));
    EXPECT_EQ(memory.query(QStringLiteral("PRAGMA synchronous;")).first().intValue(QStringLiteral("synchronous")), 2);
    EXPECT_EQ(memory.query(QStringLiteral("PRAGMA foreign_keys;")).first().intValue(QStringLiteral("foreign_keys")), 1);
}

TEST(SQLiteDatabase, OpeningInsideAMissingFolderFails)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("missing/a.sqlite"));
    const DatabaseError error = errorOf([&] { SQLiteDatabase db(path); });
    EXPECT_EQ(error.context(), QStringLiteral("open"));
    EXPECT_EQ(error.code(), 14); // SQLITE_CANTOPEN
    EXPECT_EQ(error.message(), QStringLiteral("unable to open database file"));
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("missing"))));
}

TEST(SQLiteDatabase, ParameterCountMismatchIsABindError)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.execute(QStringLiteral("CREATE TABLE t (a INTEGER);"));
    struct Case {
        const char* name;
        QString sql;
        QList<SQLValue> params;
        QString description;
    };
    const Case cases[] = {
        {"two values for one placeholder", QStringLiteral("INSERT INTO t (a) VALUES (?);"),
         {SQLValue::integer(1), SQLValue::integer(2)},
         QStringLiteral("Database error (25) during bind: expected 1 parameters, got 2")},
        {"no value for two placeholders", QStringLiteral("SELECT ? + ? AS s;"), {},
         QStringLiteral("Database error (25) during bind: expected 2 parameters, got 0")},
        {"a value for a statement without placeholders", QStringLiteral("SELECT 1;"), {SQLValue::null()},
         QStringLiteral("Database error (25) during bind: expected 0 parameters, got 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool asRun : {false, true}) {
            const DatabaseError error = errorOf([&] { asRun ? (void)db.run(c.sql, c.params) : (void)db.query(c.sql, c.params); });
            EXPECT_EQ(error.code(), 25);
            EXPECT_EQ(error.context(), QStringLiteral("bind"));
            EXPECT_EQ(error.errorDescription(), c.description);
            EXPECT_STREQ(error.what(), c.description.toUtf8().constData());
        }
    }
    EXPECT_EQ(count(db, QStringLiteral("t")), 0); // the statement never ran
}

TEST(SQLiteDatabase, PrepareAndStepFailuresNameTheirStep)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.execute(QStringLiteral("CREATE TABLE parent (id TEXT PRIMARY KEY NOT NULL);"
                              "CREATE TABLE child (id TEXT PRIMARY KEY NOT NULL, "
                              "parent_id TEXT REFERENCES parent(id), note TEXT NOT NULL);"
                              "INSERT INTO parent VALUES ('p');"
                              "INSERT INTO child VALUES ('c', 'p', 'x');"));
    struct Case {
        const char* name;
        QString sql;
        QList<SQLValue> params;
        DatabaseError expected;
    };
    const auto text = [](const char* value) { return SQLValue::text(QString::fromUtf8(value)); };
    const Case cases[] = {
        {"unknown table", QStringLiteral("SELECT * FROM nowhere;"), {},
         DatabaseError(1, QStringLiteral("no such table: nowhere"), QStringLiteral("prepare"))},
        {"syntax error", QStringLiteral("SELEC 1;"), {},
         DatabaseError(1, QStringLiteral("near \"SELEC\": syntax error"), QStringLiteral("prepare"))},
        {"no statement", QStringLiteral("  -- nothing\n"), {},
         DatabaseError(0, QStringLiteral("not an error"), QStringLiteral("prepare"))},
        {"primary key", QStringLiteral("INSERT INTO child VALUES (?, 'p', 'y');"), {text("c")},
         DatabaseError(19, QStringLiteral("UNIQUE constraint failed: child.id"), QStringLiteral("step"))},
        {"not null", QStringLiteral("INSERT INTO child VALUES ('d', 'p', ?);"), {SQLValue::null()},
         DatabaseError(19, QStringLiteral("NOT NULL constraint failed: child.note"), QStringLiteral("step"))},
        {"foreign key", QStringLiteral("INSERT INTO child VALUES ('e', ?, 'z');"), {text("nobody")},
         DatabaseError(19, QStringLiteral("FOREIGN KEY constraint failed"), QStringLiteral("step"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { db.run(c.sql, c.params); }), c.expected);
    }
    // A failed statement leaves the connection usable.
    EXPECT_EQ(db.run(QStringLiteral("INSERT INTO child VALUES ('f', 'p', 'ok');")), 1);
    EXPECT_EQ(count(db, QStringLiteral("child")), 2);
}

TEST(SQLiteDatabase, QueryAndRunAcceptEitherKindOfStatement)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.execute(QStringLiteral("CREATE TABLE t (a INTEGER, b TEXT);"));
    EXPECT_TRUE(db.query(QStringLiteral("INSERT INTO t VALUES (?, ?);"), {SQLValue::integer(1), SQLValue::text("x")})
                    .isEmpty());
    EXPECT_EQ(db.run(QStringLiteral("INSERT INTO t VALUES (2, 'y'), (3, 'z');")), 2);
    // run on a SELECT steps once and gives the last change count.
    EXPECT_EQ(db.run(QStringLiteral("SELECT * FROM t;")), 2);
    EXPECT_EQ(count(db, QStringLiteral("t")), 3);
    // Only the first statement of the text is compiled.
    EXPECT_EQ(db.run(QStringLiteral("DELETE FROM t WHERE a = 1; DELETE FROM t;")), 1);
    EXPECT_EQ(count(db, QStringLiteral("t")), 2);
}

TEST(SQLiteDatabase, ValuesRoundTripByKind)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    const auto rows = db.query(
        QStringLiteral("SELECT ? AS i, ? AS r, ? AS t, ? AS n, x'00ff' AS blob, 'first' AS dup, 'second' AS dup, "
                       "? AS nul;"),
        {SQLValue::integer(std::numeric_limits<qint64>::min()), SQLValue::real(-2.75),
         SQLValue::text(QStringLiteral("Ünïcödé 🙂")), SQLValue::null(),
         SQLValue::text(QStringLiteral("before") + QChar(0) + QStringLiteral("after"))});
    ASSERT_EQ(rows.size(), 1);
    const SQLRow& row = rows.first();
    EXPECT_EQ(row.values.value(QStringLiteral("i")), SQLValue::integer(std::numeric_limits<qint64>::min()));
    EXPECT_EQ(row.values.value(QStringLiteral("r")), SQLValue::real(-2.75));
    EXPECT_EQ(row.values.value(QStringLiteral("t")), SQLValue::text(QStringLiteral("Ünïcödé 🙂")));
    EXPECT_EQ(row.values.value(QStringLiteral("n")), SQLValue::null());
    EXPECT_EQ(row.values.value(QStringLiteral("blob")), SQLValue::null());
    EXPECT_EQ(row.values.value(QStringLiteral("dup")), SQLValue::text(QStringLiteral("second")));
    EXPECT_EQ(row.values.value(QStringLiteral("nul")), SQLValue::text(QStringLiteral("before")));
    EXPECT_EQ(row.values.size(), 7);

    // Ill-formed UTF-8 comes back with replacement characters.
    const auto bad = db.query(QStringLiteral("SELECT CAST(x'41ff42' AS TEXT) AS t;"));
    EXPECT_EQ(bad.first().stringValue(QStringLiteral("t")), QStringLiteral("A\uFFFDB"));
}

TEST(SQLiteDatabase, ClosedDatabaseRefusesEveryStatement)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("a.sqlite"));
    SQLiteDatabase db(path);
    db.close();
    db.close();
    EXPECT_EQ(db.path(), path);
    EXPECT_EQ(errorOf([&] { db.query(QStringLiteral("SELECT 1;")); }),
              DatabaseError(21, QStringLiteral("database is closed"), QStringLiteral("query")));
    EXPECT_EQ(errorOf([&] { db.run(QStringLiteral("SELECT 1;")); }),
              DatabaseError(21, QStringLiteral("database is closed"), QStringLiteral("run")));
    EXPECT_EQ(errorOf([&] { db.execute(QStringLiteral("SELECT 1;")); }),
              DatabaseError(21, QStringLiteral("database is closed"), QStringLiteral("execute")));
}

TEST(SQLiteDatabase, TransactionCommitsOrLeavesNoTrace)
{
    TestFolder folder;
    SQLiteDatabase db(folder.file(QStringLiteral("a.sqlite")));
    db.execute(QStringLiteral("CREATE TABLE t (a INTEGER NOT NULL);"));

    const qint64 changed = db.transaction([&] { return db.run(QStringLiteral("INSERT INTO t VALUES (1), (2);")); });
    EXPECT_EQ(changed, 2);

    struct Failure : std::exception {};
    EXPECT_THROW(db.transaction([&] {
        db.run(QStringLiteral("INSERT INTO t VALUES (3);"));
        throw Failure();
    }),
                 Failure);
    // A database error of the body reaches the caller as it was.
    EXPECT_EQ(errorOf([&] {
                  db.transaction([&] {
                      db.run(QStringLiteral("INSERT INTO t VALUES (4);"));
                      db.run(QStringLiteral("INSERT INTO t VALUES (NULL);"));
                  });
              }),
              DatabaseError(19, QStringLiteral("NOT NULL constraint failed: t.a"), QStringLiteral("step")));
    EXPECT_EQ(count(db, QStringLiteral("t")), 2);

    // No transaction was left open: a new one can begin.
    db.transaction([&] { db.run(QStringLiteral("INSERT INTO t VALUES (5);")); });
    EXPECT_EQ(count(db, QStringLiteral("t")), 3);
}

TEST(SQLiteDatabase, VersionTablesAndIntegrity)
{
    TestFolder folder;
    SQLiteDatabase db(folder.file(QStringLiteral("a.sqlite")));
    EXPECT_EQ(db.userVersion(), 0);
    db.setUserVersion(7);
    EXPECT_EQ(db.userVersion(), 7);
    db.execute(QStringLiteral("CREATE TABLE zeta (a); CREATE TABLE alpha (b INTEGER PRIMARY KEY AUTOINCREMENT);"));
    // sqlite_sequence (made by AUTOINCREMENT) is SQLite's own.
    EXPECT_EQ(db.tableNames(), QStringList({QStringLiteral("alpha"), QStringLiteral("zeta")}));
    EXPECT_EQ(db.integrityCheck(), QStringLiteral("ok"));
}

TEST(SQLiteDatabase, ALinkUnderTheDatabasesNameOrACompanionsIsRefused)
{
    for (const char* linked : {"", "-wal"}) {
        SCOPED_TRACE(linked);
        velmora::test::TestFolder folder;
        const QString path = folder.file(QStringLiteral("velmora.sqlite"));
        const QString target = folder.write(QStringLiteral("elsewhere"), "theirs");
        velmora::test::makeLink(target, path + QLatin1String(linked));
        try {
            SQLiteDatabase database(path);
            ADD_FAILURE() << "opened";
        } catch (const DatabaseError&) {
        }
        EXPECT_EQ(velmora::test::contents(target), QByteArray("theirs"));
    }
}
