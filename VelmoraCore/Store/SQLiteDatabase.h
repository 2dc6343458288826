#pragma once

#include "Store/DatabaseError.h"
#include "Store/SQLRow.h"
#include "Store/SQLValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <type_traits>

struct sqlite3;

namespace velmora {

// One connection to an SQLite 3 database: plain SQL with `?` placeholders,
// values as SQLValue, rows as SQLRow, every failure a DatabaseError naming the
// failing step. Every call prepares and finalizes its own statement.
//
// Any thread may call any member: a recursive lock serialises them, and a
// transaction holds it from BEGIN to COMMIT so its body may call back into
// the same object. Not copyable; owned by whoever opened it.
class SQLiteDatabase {
public:
    static constexpr int busyTimeoutMilliseconds = 5000;
    static constexpr auto inMemoryPath = ":memory:";

    // Opens or creates the file at `path` (":memory:" for a private in-memory
    // database), turns foreign keys on and, for files, WAL journaling with
    // synchronous NORMAL. Throws DatabaseError.
    explicit SQLiteDatabase(const QString& path);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // The path it was opened with, kept after close().
    const QString& path() const { return m_path; }

    // Runs the whole text (several statements allowed) without parameters.
    void execute(const QString& sql);
    // Runs the first statement of `sql` with `params` bound in order and
    // returns every row.
    QList<SQLRow> query(const QString& sql, const QList<SQLValue>& params = {});
    // Like query but steps once and returns the connection's change count.
    qint64 run(const QString& sql, const QList<SQLValue>& params = {});

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT and returns its result.
    // When the body or the commit throws, the transaction is rolled back (an
    // error of the rollback is ignored) and that first error is rethrown.
    template <typename Body>
    std::invoke_result_t<Body&> transaction(Body&& body);

    qint64 userVersion();
    void setUserVersion(qint64 version);
    // SQLite's quick check: "ok" for a sound file, otherwise every reported
    // problem joined with "; " ("unknown" when it reported nothing).
    QString integrityCheck();
    // The database's own tables, sorted by name.
    QStringList tableNames();

    // Closes the connection for good; later statements fail with code 21
    // "database is closed". Never fails; a second call does nothing.
    void close();

private:
    struct ConnectionCloser {
        void operator()(sqlite3* connection) const;
    };

    void rollbackIgnoringErrors();
    sqlite3* requireOpen(const char* context) const;

    QString m_path;
    mutable std::recursive_mutex m_lock; // guards m_handle and every use of the connection
    std::unique_ptr<sqlite3, ConnectionCloser> m_handle;
};

template <typename Body>
std::invoke_result_t<Body&> SQLiteDatabase::transaction(Body&& body)
{
    using Result = std::invoke_result_t<Body&>;
    std::lock_guard guard(m_lock);
    execute(QStringLiteral("BEGIN IMMEDIATE;"));
    try {
        if constexpr (std::is_void_v<Result>) {
            body();
            execute(QStringLiteral("COMMIT;"));
        } else {
            Result result = body();
            execute(QStringLiteral("COMMIT;"));
            return result;
        }
    } catch (...) {
        rollbackIgnoringErrors();
        throw;
    }
}

} // namespace velmora
