#include "Store/SQLiteDatabase.h"

#include "Platform/AtomicFile.h"
#include "Platform/PlatformError.h"

#include <QFile>

#include <sqlite3.h>

namespace velmora {

namespace {

// These two codes report failures found here rather than by SQLite: a closed connection, and a
// parameter list of the wrong length.
constexpr int kMisuseCode = SQLITE_MISUSE; // 21
constexpr int kRangeCode = SQLITE_RANGE;   // 25
// CREATE makes a missing file instead of failing. FULLMUTEX puts the connection in SQLite's
// serialized mode, in addition to m_lock.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;

// Owning the statement this way finalizes it on every exit, including a throw from a failed bind
// or step.
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The text belongs to the connection and later calls may overwrite it, so it is copied into a
// QString at once.
QString connectionMessage(sqlite3* connection)
{
    return QString::fromUtf8(sqlite3_errmsg(connection));
}

// Call this right after the failing step, before anything else touches the connection. In a throw
// expression the error is built before the Statement is destroyed, so finalizing cannot change the
// message.
DatabaseError failure(sqlite3* connection, int code, const char* context)
{
    return DatabaseError(code, connectionMessage(connection), QString::fromLatin1(context));
}

// Compiles the first statement of `sql` and binds `params` to its
// placeholders in order.
Statement prepare(sqlite3* connection, const QString& sql, const QList<SQLValue>& params)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    // The null last argument drops the position where compiling stopped, so SQL after the first
    // statement is neither run nor reported.
    const int prepared = sqlite3_prepare_v2(connection, text.constData(), -1, &raw, nullptr);
    Statement statement(raw);
    // Text holding only spaces or comments gives SQLITE_OK and no statement, so the pointer is
    // tested as well as the code.
    if (prepared != SQLITE_OK || !statement)
        throw failure(connection, prepared, "prepare");

    // SQLite would treat an unbound placeholder as NULL, so a short list must be caught here. For
    // "VALUES (?, ?)" with one value the message is "expected 2 parameters, got 1".
    const int expected = sqlite3_bind_parameter_count(statement.get());
    if (expected != params.size()) {
        throw DatabaseError(kRangeCode,
                            QStringLiteral("expected ") + QString::number(expected) + QStringLiteral(" parameters, got ")
                                + QString::number(params.size()),
                            QStringLiteral("bind"));
    }
    for (int index = 0; index < params.size(); ++index) {
        const SQLValue& value = params[index];
        // SQLite numbers placeholders from 1, the list from 0.
        const int position = index + 1;
        int bound = SQLITE_OK;
        switch (value.kind()) {
        case SQLValue::Kind::integer:
            bound = sqlite3_bind_int64(statement.get(), position, *value.integerValue());
            break;
        case SQLValue::Kind::real:
            bound = sqlite3_bind_double(statement.get(), position, *value.realValue());
            break;
        case SQLValue::Kind::text: {
            // NUL-terminated with length -1: a text holding a NUL is stored up
            // to it. SQLITE_TRANSIENT makes SQLite copy the bytes at once.
            const QByteArray utf8 = value.textValue()->toUtf8();
            bound = sqlite3_bind_text(statement.get(), position, utf8.constData(), -1, SQLITE_TRANSIENT);
            break;
        }
        case SQLValue::Kind::null:
            bound = sqlite3_bind_null(statement.get(), position);
            break;
        }
        if (bound != SQLITE_OK)
            throw failure(connection, bound, "bind");
    }
    return statement;
}

SQLValue columnValue(sqlite3_stmt* statement, int column)
{
    // The type is that of this one value, not the declared type of the column, so rows of one
    // column may differ. It must be read before the accessors below, which may convert the value.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return SQLValue::integer(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return SQLValue::real(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        // Fetch the text before asking for its length: the byte count then refers to this UTF-8
        // form. The pointer lasts only until the next step or finalize, so the bytes are copied
        // into a QString.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // A text SQLite could not deliver (out of memory) reads as null.
        if (!bytes)
            return SQLValue::null();
        // fromUtf8 replaces ill-formed sequences with U+FFFD.
        return SQLValue::text(QString::fromUtf8(bytes, sqlite3_column_bytes(statement, column)));
    }
    // Blobs end here together with real nulls.
    default:
        return SQLValue::null();
    }
}

} // namespace

void SQLiteDatabase::ConnectionCloser::operator()(sqlite3* connection) const
{
    // With close_v2 a connection that still has open statements is released when the last of them
    // is finalized, instead of the close being refused.
    sqlite3_close_v2(connection);
}

SQLiteDatabase::SQLiteDatabase(const QString& path) : m_path(path)
{
    // An in-memory database has no files, so the path checks, SQLITE_OPEN_NOFOLLOW and the WAL
    // settings apply only on disk.
    const bool onDisk = path != QLatin1String(inMemoryPath);
    if (onDisk) {
        // The database and its companions are written where they stand: a
        // link planted under one of their names would have the program
        // write into its target.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            try {
                AtomicFile::checkStoredTarget(path + QLatin1String(suffix));
            } catch (const PlatformError& error) {
                // Converted so that callers meet a refused path as a DatabaseError of the "open"
                // step, like other opening failures.
                throw DatabaseError(SQLITE_CANTOPEN, error.description(), QStringLiteral("open"));
            }
        }
    }
    sqlite3* connection = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &connection,
                                       onDisk ? kOpenFlags | SQLITE_OPEN_NOFOLLOW : kOpenFlags, nullptr);
    // SQLite usually returns a handle even when opening fails. Its message has to be read before
    // it is closed; the fixed text serves when there is no handle at all.
    if (opened != SQLITE_OK || !connection) {
        QString message = QStringLiteral("unable to open");
        if (connection) {
            message = connectionMessage(connection);
            sqlite3_close(connection);
        }
        throw DatabaseError(opened, message, QStringLiteral("open"));
    }
    m_handle.reset(connection);
    sqlite3_busy_timeout(connection, busyTimeoutMilliseconds);

    std::lock_guard guard(m_lock);
    // The schema's cascades and SET NULL rules depend on this.
    execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    if (onDisk) {
        query(QStringLiteral("PRAGMA journal_mode = WAL;"));
        // In WAL mode NORMAL syncs at checkpoints rather than at each commit: a power cut may lose
        // the latest commits but does not corrupt the database.
        execute(QStringLiteral("PRAGMA synchronous = NORMAL;"));
    }
}

SQLiteDatabase::~SQLiteDatabase() = default;

// The caller must hold m_lock and keep it while using the pointer, since close() may release the
// connection as soon as the lock is free.
sqlite3* SQLiteDatabase::requireOpen(const char* context) const
{
    if (!m_handle)
        throw DatabaseError(kMisuseCode, QStringLiteral("database is closed"), QString::fromLatin1(context));
    return m_handle.get();
}

void SQLiteDatabase::execute(const QString& sql)
{
    std::lock_guard guard(m_lock);
    sqlite3* connection = requireOpen("execute");
    char* errorText = nullptr;
    // Statements run in order up to the first error. Those already finished keep their effect
    // unless a surrounding transaction is rolled back. Result rows are discarded.
    const int result = sqlite3_exec(connection, sql.toUtf8().constData(), nullptr, nullptr, &errorText);
    if (result != SQLITE_OK) {
        // SQLite allocated this text, so it is copied first and then released with sqlite3_free,
        // which accepts null.
        const QString message = errorText ? QString::fromUtf8(errorText) : QStringLiteral("unknown error");
        sqlite3_free(errorText);
        throw DatabaseError(result, message, QStringLiteral("execute"));
    }
    sqlite3_free(errorText);
}

QList<SQLRow> SQLiteDatabase::query(const QString& sql, const QList<SQLValue>& params)
{
    std::lock_guard guard(m_lock);
    sqlite3* connection = requireOpen("query");
    // Declared after the guard, so it is finalized while the lock is still held.
    const Statement statement = prepare(connection, sql, params);
    QList<SQLRow> rows;
    for (;;) {
        const int stepped = sqlite3_step(statement.get());
        if (stepped == SQLITE_DONE)
            return rows;
        // An error part-way through discards the rows gathered so far; callers get the full result
        // or an exception.
        if (stepped != SQLITE_ROW)
            throw failure(connection, stepped, "step");
        SQLRow row;
        const int columns = sqlite3_column_count(statement.get());
        for (int column = 0; column < columns; ++column) {
            // insert() replaces: of two columns with one name the later wins.
            row.values.insert(QString::fromUtf8(sqlite3_column_name(statement.get(), column)),
                              columnValue(statement.get(), column));
        }
        rows.append(std::move(row));
    }
}

qint64 SQLiteDatabase::run(const QString& sql, const QList<SQLValue>& params)
{
    std::lock_guard guard(m_lock);
    sqlite3* connection = requireOpen("run");
    const Statement statement = prepare(connection, sql, params);
    const int stepped = sqlite3_step(statement.get());
    // A row is a success too, as with INSERT ... RETURNING, but its values are not read.
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
        throw failure(connection, stepped, "step");
    // Counts the rows of the latest INSERT, UPDATE or DELETE, without those changed by cascades.
    // Other statements leave the number alone: a CREATE TABLE after a 3-row DELETE still returns
    // 3.
    return sqlite3_changes64(connection);
}

// transaction() calls this while handling an exception and then rethrows it, so a DatabaseError
// must not escape. ROLLBACK can fail when SQLite has already ended the transaction itself, for
// example on a full disk.
void SQLiteDatabase::rollbackIgnoringErrors()
{
    try {
        execute(QStringLiteral("ROLLBACK;"));
    } catch (const DatabaseError&) {
        // The caller sees the error that started the rollback, not this one.
    }
}

// A new database reports 0, the same value as the fallbacks here.
qint64 SQLiteDatabase::userVersion()
{
    std::lock_guard guard(m_lock);
    const QList<SQLRow> rows = query(QStringLiteral("PRAGMA user_version;"));
    if (rows.isEmpty())
        return 0;
    return rows.first().intValue(QStringLiteral("user_version")).value_or(0);
}

void SQLiteDatabase::setUserVersion(qint64 version)
{
    // PRAGMA takes no parameters; the number is ours, never outside text.
    execute(QStringLiteral("PRAGMA user_version = ") + QString::number(version) + u';');
}

// quick_check gives one row per problem or a single "ok", so joining the rows needs no special
// case for a sound file. Unlike integrity_check it does not compare index contents with their
// tables.
QString SQLiteDatabase::integrityCheck()
{
    std::lock_guard guard(m_lock);
    QStringList problems;
    for (const SQLRow& row : query(QStringLiteral("PRAGMA quick_check;"))) {
        if (const auto text = row.stringValue(QStringLiteral("quick_check")))
            problems.append(*text);
    }
    return problems.isEmpty() ? QStringLiteral("unknown") : problems.join(QStringLiteral("; "));
}

QStringList SQLiteDatabase::tableNames()
{
    std::lock_guard guard(m_lock);
    QStringList names;
    // The name filter keeps out SQLite's internal tables, such as sqlite_sequence.
    const auto rows = query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name;"));
    for (const SQLRow& row : rows) {
        if (const auto name = row.stringValue(QStringLiteral("name")))
            names.append(*name);
    }
    return names;
}

void SQLiteDatabase::close()
{
    // Waits for a call or transaction running on another thread to finish before releasing the
    // connection.
    std::lock_guard guard(m_lock);
    m_handle.reset();
}

} // namespace velmora
