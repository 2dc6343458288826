#pragma once

#include "Store/Conversation.h"
#include "Store/DatabaseStatus.h"
#include "Store/StoredMessage.h"
#include "Store/ToolInvocationRecord.h"
#include "Store/ToolInvocationRecording.h"
#include "Store/UserFact.h"
#include "Store/UserFactStoring.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <mutex>
#include <optional>

namespace velmora {

class DiagnosticsLog;
class SQLiteDatabase;

// The application's database: conversations with their messages, user facts
// and tool invocations (the activity log) in "assistant.sqlite".
//
// Owns its one SQLiteDatabase. Every member may be called from any thread:
// one mutex makes the store the single serial owner of the connection, so
// calls run one at a time. `status()` never changes and needs no lock.
// Operations throw DatabaseError for database failures (code 21 "database is
// closed" after close()) and StoreError for broken rules.
class ConversationStore final : public ToolInvocationRecording, public UserFactStoring {
public:
    static constexpr int maxTitleLength = 200;
    static constexpr int maxFactLength = 2000;

    // The database file in the application data folder. Creates nothing.
    static QString defaultURL();

    // Creates the folder of `path` (and its parents), opens the database,
    // migrates it and checks it. Throws ToolError when the folder cannot be
    // made (alreadyExists when a file stands in its place, permissionDenied), DatabaseError when the file cannot be opened, is newer than this
    // program or fails to migrate.
    static std::unique_ptr<ConversationStore> open(const QString& path, DiagnosticsLog* log = nullptr);

    // Builds a store over an open database: migrates it, runs the quick check
    // (logging an error entry in category "database" when it finds problems)
    // and records the status. Throws DatabaseError; the database is then
    // closed with the half-built store.
    ConversationStore(std::unique_ptr<SQLiteDatabase> database, DiagnosticsLog* log = nullptr);
    ~ConversationStore() override;
    ConversationStore(const ConversationStore&) = delete;
    ConversationStore& operator=(const ConversationStore&) = delete;

    const DatabaseStatus& status() const { return m_status; }
    // Closes the database for good; never fails.
    void close();
    // Runs the quick check again now; status().integrity keeps the opening's.
    QString currentIntegrity();

    // The trimmed title; throws StoreError::invalidTitle when it is empty or
    // longer than maxTitleLength characters (grapheme clusters).
    static QString validateTitle(const QString& title);

    Conversation createConversation(const QString& title, const std::optional<QString>& model = std::nullopt,
                                    const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Most recently updated first (ties: most recently created first).
    QList<Conversation> listConversations();
    std::optional<Conversation> conversation(const QUuid& id);
    // Keeps updatedAt. Throws invalidTitle or conversationNotFound.
    void renameConversation(const QUuid& id, const QString& title);
    // Removes its messages and tool invocations; its facts lose their
    // source. Throws conversationNotFound.
    void deleteConversation(const QUuid& id);
    // Stores the message with the next seq and sets the conversation's
    // updatedAt (and model, when one is given), all or nothing. Throws
    // conversationNotFound.
    StoredMessage appendMessage(const QUuid& conversationID, MessageRole role, MessageKind kind,
                                const QString& content, const std::optional<QString>& model = std::nullopt,
                                MessageStatus status = MessageStatus::complete,
                                const QDateTime& now = QDateTime::currentDateTimeUtc());
    // In seq order; empty for a conversation that does not exist.
    QList<StoredMessage> messages(const QUuid& conversationID);
    qint64 messageCount(const QUuid& conversationID);

    // Throws DatabaseError on a duplicate id or an unknown conversation.
    void insertInvocation(const ToolInvocationRecord& record) override;
    // Rewrites status, decision, start, completion, summary and error of the
    // row with the record's id; an id that is not stored changes nothing.
    void updateInvocation(const ToolInvocationRecord& record) override;
    // The newest `limit` rows (all, or one conversation's), newest first;
    // rows that cannot be read are left out.
    QList<ToolInvocationRecord> invocations(const std::optional<QUuid>& conversationID, qint64 limit);

    // Throws StoreError::invalidFact for blank or over-long text.
    UserFact saveFact(const QString& content,
                      const std::optional<QUuid>& sourceConversationID = std::nullopt) override;
    // Oldest first.
    QList<UserFact> listFacts() override;
    // An id that is not stored is fine.
    void deleteFact(const QUuid& id) override;

private:
    std::unique_ptr<SQLiteDatabase> m_db;
    std::mutex m_mutex; // makes the store the connection's one serial user
    DatabaseStatus m_status;
};

} // namespace velmora
