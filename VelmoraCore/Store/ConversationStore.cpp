/*
 * Keeps conversations, messages, tool invocations and facts in tables behind one connection.
 * open() prepares the folder and the constructor brings the schema up to date, so later calls can
 * rely on their tables. From then on, titles and facts are checked before the mutex is taken, the
 * SQL runs under it with values bound to placeholders, and lists of rows become values through
 * readRows(). The mutex is not recursive, so no method that locks it calls another that does; a
 * nested call would deadlock.
 */
#include "Store/ConversationStore.h"

#include "Platform/Directories.h"
#include "Platform/PlatformError.h"
#include "Store/DataFolder.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FileErrorMapper.h"
#include "Store/Localization.h"
#include "Store/Migrations.h"
#include "Store/RecordCoding.h"
#include "Store/Redactor.h"
#include "Store/SQLiteDatabase.h"
#include "Store/StoreError.h"

#include <cerrno>

namespace velmora {

namespace {

constexpr auto kLogCategory = "database";
constexpr auto kConversationColumns = "id, title, created_at, updated_at, model";
// Serves both the SELECT in messages() and the INSERT in appendMessage(). The values bound there
// follow this order, so a column added or moved here needs the same change in that list and its
// placeholders.
constexpr auto kMessageColumns = "id, conversation_id, seq, role, kind, content, created_at, model, status";

// Keeps the order of the rows, so the ORDER BY of a query carries over to the list. The list can
// be shorter than the query's result: five rows with one unreadable give four records.
template <typename Record>
QList<Record> readRows(const QList<SQLRow>& rows)
{
    QList<Record> records;
    records.reserve(rows.size());
    for (const SQLRow& row : rows) {
        // A row that cannot be read is left out silently.
        if (auto record = Record::fromRow(row))
            records.append(std::move(*record));
    }
    return records;
}

} // namespace

QString ConversationStore::defaultURL()
{
    return DataFolder::defaultDatabasePath();
}

std::unique_ptr<ConversationStore> ConversationStore::open(const QString& path, DiagnosticsLog* log)
{
    const QString folder = DataFolder::folderOf(path);
    try {
        // SQLite can create the database file but not the folders above it, so the folder must
        // exist before the path is opened.
        Directories::makePath(folder, DataFolder::folderMode);
    } catch (const PlatformError& error) {
        // A file standing where a folder of the path belongs: the folder
        // cannot be made because something else already exists there.
        throw FileErrorMapper::mapPOSIX(error.code() == ENOTDIR ? EEXIST : error.code(), folder);
    }
    return std::make_unique<ConversationStore>(std::make_unique<SQLiteDatabase>(path), log);
}

// Takes no lock, as no other thread can know the store before its constructor returns.
ConversationStore::ConversationStore(std::unique_ptr<SQLiteDatabase> database, DiagnosticsLog* log)
    : m_db(std::move(database))
{
    // Migration comes first so that the integrity check covers the migrated file and userVersion()
    // below gives the version reached, not the one found.
    const QList<int> applied = Migrations::migrate(*m_db, std::nullopt, log);
    const QString integrity = m_db->integrityCheck();
    m_status = DatabaseStatus{m_db->path(), m_db->userVersion(), integrity, applied};
    // Problems found by the check do not stop the opening: the store is still built and usable,
    // and without a log the only trace is status(). A caller that cares has to ask isHealthy().
    if (!m_status.isHealthy() && log) {
        log->log(LogLevel::error, QString::fromLatin1(kLogCategory),
                 QStringLiteral("Integrity check reported problems: ") + integrity);
    }
}

// Defined here because the header only forward-declares SQLiteDatabase, and unique_ptr needs the
// complete type to delete it.
ConversationStore::~ConversationStore() = default;

void ConversationStore::close()
{
    // Waits for a running operation, so the connection is not closed in the middle of another
    // thread's transaction.
    std::lock_guard guard(m_mutex);
    m_db->close();
}

QString ConversationStore::currentIntegrity()
{
    std::lock_guard guard(m_mutex);
    // The result is returned without being written to m_status; that field staying untouched after
    // construction is what lets status() be read without the mutex.
    return m_db->integrityCheck();
}

// ---- conversations ----------------------------------------------------------

QString ConversationStore::validateTitle(const QString& title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        throw StoreError::invalidTitle(L("title cannot be empty"));
    // Measured after trimming, so 200 characters followed by three spaces pass, while 201
    // characters without outer spaces are refused.
    if (Redactor::characterCount(trimmed) > maxTitleLength)
        throw StoreError::invalidTitle(L("title longer than %@ characters", {maxTitleLength}));
    return trimmed;
}

Conversation ConversationStore::createConversation(const QString& title, const std::optional<QString>& model,
                                                   const QDateTime& now)
{
    // A refused title throws here, before the lock and before any write. Both dates start as the
    // same `now`, so a new conversation sorts by its creation time until a message is appended.
    const Conversation conversation{QUuid::createUuid(), validateTitle(title), now, now, model};
    std::lock_guard guard(m_mutex);
    m_db->run(QStringLiteral("INSERT INTO conversations (id, title, created_at, updated_at, model) "
                             "VALUES (?, ?, ?, ?, ?);"),
              {RecordCoding::id(conversation.id), SQLValue::text(conversation.title), RecordCoding::seconds(now),
               RecordCoding::seconds(now), SQLValue::optionalText(model)});
    return conversation;
}

QList<Conversation> ConversationStore::listConversations()
{
    std::lock_guard guard(m_mutex);
    return readRows<Conversation>(m_db->query(QStringLiteral("SELECT ") + QLatin1String(kConversationColumns)
                                              + QStringLiteral(" FROM conversations "
                                                               "ORDER BY updated_at DESC, created_at DESC;")));
}

std::optional<Conversation> ConversationStore::conversation(const QUuid& id)
{
    std::lock_guard guard(m_mutex);
    const auto rows = m_db->query(QStringLiteral("SELECT ") + QLatin1String(kConversationColumns)
                                      + QStringLiteral(" FROM conversations WHERE id = ?;"),
                                  {RecordCoding::id(id)});
    // An empty result means an unknown id, but fromRow() below answers nullopt for an unreadable
    // row too; the caller cannot tell the two apart.
    if (rows.isEmpty())
        return std::nullopt;
    return Conversation::fromRow(rows.first());
}

void ConversationStore::renameConversation(const QUuid& id, const QString& title)
{
    const QString trimmed = validateTitle(title);
    std::lock_guard guard(m_mutex);
    // SQLite counts the rows an UPDATE matches, even when the value stays the same. Renaming to
    // the present title therefore gives 1, and 0 means that the id is not stored.
    const qint64 changed = m_db->run(QStringLiteral("UPDATE conversations SET title = ? WHERE id = ?;"),
                                     {SQLValue::text(trimmed), RecordCoding::id(id)});
    if (changed == 0)
        throw StoreError::conversationNotFound(id);
}

void ConversationStore::deleteConversation(const QUuid& id)
{
    std::lock_guard guard(m_mutex);
    // Names only the conversation itself; what happens to its messages, invocations and facts is
    // left to the schema. SQLite leaves rows changed by foreign key actions out of this count, so
    // 0 still means that no such conversation existed.
    const qint64 changed = m_db->run(QStringLiteral("DELETE FROM conversations WHERE id = ?;"), {RecordCoding::id(id)});
    if (changed == 0)
        throw StoreError::conversationNotFound(id);
}

StoredMessage ConversationStore::appendMessage(const QUuid& conversationID, MessageRole role, MessageKind kind,
                                               const QString& content, const std::optional<QString>& model,
                                               MessageStatus status, const QDateTime& now)
{
    // Held from the existence check to the last update. Two threads appending to one conversation
    // therefore cannot both read the same highest seq and store the same number twice.
    std::lock_guard guard(m_mutex);
    const SQLValue conversationKey = RecordCoding::id(conversationID);
    return m_db->transaction([&] {
        // Checked inside the transaction and before any write, so an unknown id is reported as
        // conversationNotFound and not as a database failure from the INSERT.
        if (m_db->query(QStringLiteral("SELECT 1 AS present FROM conversations WHERE id = ?;"), {conversationKey})
                .isEmpty())
            throw StoreError::conversationNotFound(conversationID);

        // With seq 1, 2 and 3 stored, MAX gives 3 and the new message gets 4. With no messages MAX
        // is NULL, COALESCE turns it into 0, and the first message gets 1. Numbers are counted per
        // conversation.
        const auto next = m_db->query(
            QStringLiteral("SELECT COALESCE(MAX(seq), 0) + 1 AS next FROM messages WHERE conversation_id = ?;"),
            {conversationKey});
        const qint64 seq = next.isEmpty() ? 1 : next.first().intValue(QStringLiteral("next")).value_or(1);

        // The content is stored as given: neither trimmed nor length-checked.
        const StoredMessage message{QUuid::createUuid(), conversationID, seq, role, kind, content, now, model, status};
        m_db->run(QStringLiteral("INSERT INTO messages (") + QLatin1String(kMessageColumns)
                      + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);"),
                  {RecordCoding::id(message.id), conversationKey, SQLValue::integer(seq), SQLValue::text(toRaw(role)),
                   SQLValue::text(toRaw(kind)), SQLValue::text(content), RecordCoding::seconds(now),
                   SQLValue::optionalText(model), SQLValue::text(toRaw(status))});

        // Two statements, because binding a null model in one shared UPDATE would wipe the model
        // set by an earlier message. Either way updated_at moves, which lifts the conversation in
        // listConversations().
        if (model) {
            m_db->run(QStringLiteral("UPDATE conversations SET updated_at = ?, model = ? WHERE id = ?;"),
                      {RecordCoding::seconds(now), SQLValue::text(*model), conversationKey});
        } else {
            m_db->run(QStringLiteral("UPDATE conversations SET updated_at = ? WHERE id = ?;"),
                      {RecordCoding::seconds(now), conversationKey});
        }
        // The value built above, not one read back from the table; its id and seq are those just
        // inserted.
        return message;
    });
}

QList<StoredMessage> ConversationStore::messages(const QUuid& conversationID)
{
    std::lock_guard guard(m_mutex);
    // Sorted by seq and not by created_at, so messages with equal times, or times that run
    // backwards after a clock change, keep the order in which they were appended.
    return readRows<StoredMessage>(m_db->query(QStringLiteral("SELECT ") + QLatin1String(kMessageColumns)
                                                   + QStringLiteral(" FROM messages WHERE conversation_id = ? "
                                                                    "ORDER BY seq ASC;"),
                                               {RecordCoding::id(conversationID)}));
}

qint64 ConversationStore::messageCount(const QUuid& conversationID)
{
    std::lock_guard guard(m_mutex);
    // Counts stored rows without decoding them, so the number can be higher than the size of
    // messages() when that leaves out an unreadable row.
    const auto rows = m_db->query(QStringLiteral("SELECT COUNT(*) AS n FROM messages WHERE conversation_id = ?;"),
                                  {RecordCoding::id(conversationID)});
    return rows.isEmpty() ? 0 : rows.first().intValue(QStringLiteral("n")).value_or(0);
}

// ---- tool invocations -------------------------------------------------------

void ConversationStore::insertInvocation(const ToolInvocationRecord& record)
{
    std::lock_guard guard(m_mutex);
    // The 13 placeholders must match columnList() and columnValues() in number and order; a new
    // column needs a change in all three.
    m_db->run(QStringLiteral("INSERT INTO tool_invocations (") + ToolInvocationRecord::columnList()
                  + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"),
              record.columnValues());
}

void ConversationStore::updateInvocation(const ToolInvocationRecord& record)
{
    std::lock_guard guard(m_mutex);
    // Writes all six columns whatever has changed, so the caller must pass the complete record: a
    // field left unset there replaces the stored value. The id is bound last because its
    // placeholder stands in the WHERE clause.
    m_db->run(QStringLiteral("UPDATE tool_invocations SET status = ?, decision = ?, started_at = ?, "
                             "completed_at = ?, result_summary = ?, error = ? WHERE id = ?;"),
              {SQLValue::text(toRaw(record.status)),
               RecordCoding::optionalRaw(record.decision),
               RecordCoding::optionalSeconds(record.startedAt), RecordCoding::optionalSeconds(record.completedAt),
               SQLValue::optionalText(record.resultSummary), SQLValue::optionalText(record.error),
               RecordCoding::id(record.id)});
}

QList<ToolInvocationRecord> ConversationStore::invocations(const std::optional<QUuid>& conversationID, qint64 limit)
{
    const QString select = QStringLiteral("SELECT ") + ToolInvocationRecord::columnList()
        + QStringLiteral(" FROM tool_invocations ");
    std::lock_guard guard(m_mutex);
    // LIMIT is applied by SQLite before readRows() drops anything: a limit of 50 with two
    // unreadable rows among them gives 48 records, not 50. Zero gives none, and SQLite takes a
    // negative limit as no limit.
    if (!conversationID) {
        return readRows<ToolInvocationRecord>(
            m_db->query(select + QStringLiteral("ORDER BY created_at DESC LIMIT ?;"), {SQLValue::integer(limit)}));
    }
    return readRows<ToolInvocationRecord>(
        m_db->query(select + QStringLiteral("WHERE conversation_id = ? ORDER BY created_at DESC LIMIT ?;"),
                    {RecordCoding::id(*conversationID), SQLValue::integer(limit)}));
}

// ---- user facts -------------------------------------------------------------

UserFact ConversationStore::saveFact(const QString& content, const std::optional<QUuid>& sourceConversationID)
{
    const QString trimmed = content.trimmed();
    if (trimmed.isEmpty())
        throw StoreError::invalidFact(QStringLiteral("empty"));
    // Like a title, a fact is measured and stored in its trimmed form, so outer blanks neither
    // count nor survive.
    if (Redactor::characterCount(trimmed) > maxFactLength)
        throw StoreError::invalidFact(L("longer than 2000 characters"));

    // The creation time is taken here and not from the caller; listFacts() sorts by it.
    const UserFact fact{QUuid::createUuid(), trimmed, QDateTime::currentDateTimeUtc(), sourceConversationID};
    std::lock_guard guard(m_mutex);
    m_db->run(QStringLiteral("INSERT INTO user_facts (id, content, created_at, source_conversation_id) "
                             "VALUES (?, ?, ?, ?);"),
              {RecordCoding::id(fact.id), SQLValue::text(fact.content), RecordCoding::seconds(fact.createdAt),
               RecordCoding::optionalID(sourceConversationID)});
    return fact;
}

QList<UserFact> ConversationStore::listFacts()
{
    std::lock_guard guard(m_mutex);
    return readRows<UserFact>(m_db->query(
        QStringLiteral("SELECT id, content, created_at, source_conversation_id FROM user_facts "
                       "ORDER BY created_at ASC;")));
}

void ConversationStore::deleteFact(const QUuid& id)
{
    std::lock_guard guard(m_mutex);
    // The count of removed rows is ignored, so deleting the same fact twice passes silently,
    // unlike deleteConversation().
    m_db->run(QStringLiteral("DELETE FROM user_facts WHERE id = ?;"), {RecordCoding::id(id)});
}

} // namespace velmora
