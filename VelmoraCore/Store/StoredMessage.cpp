/*
 * Maps the role, kind and status of a message to their stored words, and rebuilds a StoredMessage
 * from a database row. Fields the message cannot do without make the whole row unreadable, while
 * kind and status fall back to defaults.
 */
#include "Store/StoredMessage.h"

#include "Store/RecordCoding.h"

namespace velmora {

// The words of the three toRaw functions are the stored form, so changing one would affect how
// existing rows are read.
QString toRaw(MessageRole role)
{
    switch (role) {
    case MessageRole::user: return QStringLiteral("user");
    case MessageRole::assistant: return QStringLiteral("assistant");
    case MessageRole::tool: return QStringLiteral("tool");
    }
    return {};
}

template <>
QList<MessageRole> allCases<MessageRole>()
{
    // This list and the two like it are kept by hand and need each new enumerator, as does the
    // matching toRaw.
    return {MessageRole::user, MessageRole::assistant, MessageRole::tool};
}

QString toRaw(MessageKind kind)
{
    switch (kind) {
    case MessageKind::text: return QStringLiteral("text");
    // The stored word has an underscore, unlike the enumerator, so one cannot be derived from the
    // other.
    case MessageKind::toolRequest: return QStringLiteral("tool_request");
    case MessageKind::toolResult: return QStringLiteral("tool_result");
    }
    return {};
}

template <>
QList<MessageKind> allCases<MessageKind>()
{
    return {MessageKind::text, MessageKind::toolRequest, MessageKind::toolResult};
}

QString toRaw(MessageStatus status)
{
    switch (status) {
    case MessageStatus::complete: return QStringLiteral("complete");
    case MessageStatus::cancelled: return QStringLiteral("cancelled");
    case MessageStatus::failed: return QStringLiteral("failed");
    }
    return {};
}

template <>
QList<MessageStatus> allCases<MessageStatus>()
{
    return {MessageStatus::complete, MessageStatus::cancelled, MessageStatus::failed};
}

std::optional<StoredMessage> StoredMessage::fromRow(const SQLRow& row)
{
    const auto id = RecordCoding::readID(row, QStringLiteral("id"));
    const auto conversationID = RecordCoding::readID(row, QStringLiteral("conversation_id"));
    const auto seq = row.intValue(QStringLiteral("seq"));
    const auto role = RecordCoding::readEnum<MessageRole>(row, QStringLiteral("role"));
    const auto content = row.stringValue(QStringLiteral("content"));
    const auto createdAt = RecordCoding::readDate(row, QStringLiteral("created_at"));
    // One unreadable field is enough to give up the row; a row without a content text, for
    // instance, yields no message.
    if (!id || !conversationID || !seq || !role || !content || !createdAt)
        return std::nullopt;
    // The values are matched to the members by position, so this order must follow the declaration
    // order in the struct. A missing model is kept as absent.
    return StoredMessage{
        *id,
        *conversationID,
        *seq,
        *role,
        RecordCoding::readEnum<MessageKind>(row, QStringLiteral("kind")).value_or(MessageKind::text),
        *content,
        *createdAt,
        row.stringValue(QStringLiteral("model")),
        RecordCoding::readEnum<MessageStatus>(row, QStringLiteral("status")).value_or(MessageStatus::complete),
    };
}

} // namespace velmora
