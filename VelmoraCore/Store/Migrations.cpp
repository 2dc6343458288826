/*
 * Brings a database's schema up to date by running numbered SQL scripts from a fixed list. Control
 * starts in migrate, which reads the version stored in the database, refuses one that is ahead of
 * the list, and then walks the list, running the steps above that version up to the target. The
 * stored version is the sole record of progress, so a run that stopped halfway resumes at the
 * first step not yet committed.
 */
#include "Store/Migrations.h"

#include "Store/DiagnosticsLog.h"
#include "Store/SQLiteDatabase.h"

namespace velmora::Migrations {

namespace {

constexpr auto kLogCategory = "database";

// New steps belong at the end with a higher number, because latestVersion trusts the last entry
// and migrate runs in list order. Editing a script that a database has already passed does not
// change that database, since steps are skipped by number alone.
QList<Migration> makeAll()
{
    // Later steps build on earlier ones: step 2 alters the messages table of step 1, and its
    // defaults give existing rows 'text' and 'complete', as SQLite needs for added NOT NULL
    // columns. Deleting a conversation takes its messages and tool invocations along, while a user
    // fact stays and loses its source. SQLite follows these rules only with foreign keys enabled
    // on the connection.
    return {
        {1, QStringLiteral("conversations_and_messages"), QStringLiteral(R"sql(
CREATE TABLE conversations (
    id TEXT PRIMARY KEY NOT NULL,
    title TEXT NOT NULL,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL,
    model TEXT
);
CREATE TABLE messages (
    id TEXT PRIMARY KEY NOT NULL,
    conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    role TEXT NOT NULL,
    content TEXT NOT NULL,
    created_at REAL NOT NULL,
    model TEXT,
    UNIQUE (conversation_id, seq)
);
CREATE INDEX idx_messages_conversation ON messages(conversation_id, seq);
CREATE INDEX idx_conversations_updated ON conversations(updated_at DESC);
)sql")},
        {2, QStringLiteral("message_kind_status_and_tool_invocations"), QStringLiteral(R"sql(
ALTER TABLE messages ADD COLUMN kind TEXT NOT NULL DEFAULT 'text';
ALTER TABLE messages ADD COLUMN status TEXT NOT NULL DEFAULT 'complete';
CREATE TABLE tool_invocations (
    id TEXT PRIMARY KEY NOT NULL,
    conversation_id TEXT REFERENCES conversations(id) ON DELETE CASCADE,
    tool_id TEXT NOT NULL,
    arguments_redacted TEXT NOT NULL,
    access_level TEXT NOT NULL,
    requires_approval INTEGER NOT NULL,
    status TEXT NOT NULL,
    decision TEXT,
    created_at REAL NOT NULL,
    started_at REAL,
    completed_at REAL,
    result_summary TEXT,
    error TEXT
);
CREATE INDEX idx_tool_invocations_conversation ON tool_invocations(conversation_id, created_at);
CREATE INDEX idx_tool_invocations_created ON tool_invocations(created_at DESC);
)sql")},
        {3, QStringLiteral("user_facts"), QStringLiteral(R"sql(
CREATE TABLE user_facts (
    id TEXT PRIMARY KEY NOT NULL,
    content TEXT NOT NULL,
    created_at REAL NOT NULL,
    source_conversation_id TEXT REFERENCES conversations(id) ON DELETE SET NULL
);
)sql")},
    };
}

} // namespace

const QList<Migration>& all()
{
    // Lives until the program ends, so references handed out stay valid.
    static const QList<Migration> migrations = makeAll();
    return migrations;
}

int latestVersion()
{
    return all().isEmpty() ? 0 : all().last().version;
}

QList<int> migrate(SQLiteDatabase& db, std::optional<int> target, DiagnosticsLog* log)
{
    const qint64 current = db.userVersion();
    // Equal versions pass and then apply nothing; version 4 against a latest of 3 throws before
    // any write.
    if (latestVersion() < current) {
        throw DatabaseError(0,
                            QStringLiteral("database schema version ") + QString::number(current)
                                + QStringLiteral(" is newer than this app supports (")
                                + QString::number(latestVersion()) + u')',
                            QStringLiteral("migrate"));
    }
    // With version 1 stored and a target of 2, only step 2 runs. A target at or below the stored
    // version runs nothing, as there is no downgrade.
    const int upTo = target.value_or(latestVersion());
    QList<int> applied;
    for (const Migration& migration : all()) {
        if (migration.version <= current || migration.version > upTo)
            continue;
        // The schema change and its version number commit together.
        db.transaction([&] {
            db.execute(migration.sql);
            db.setUserVersion(migration.version);
        });
        // Reached only after the transaction returns; an exception leaves the function, so the
        // caller then gets no list.
        applied.append(migration.version);
        if (log) {
            log->log(LogLevel::info, QString::fromLatin1(kLogCategory),
                     QStringLiteral("Applied migration ") + QString::number(migration.version) + QStringLiteral(" (")
                         + migration.name + u')');
        }
    }
    return applied;
}

} // namespace velmora::Migrations
