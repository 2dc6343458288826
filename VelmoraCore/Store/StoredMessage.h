#pragma once

#include "Store/EnumText.h"
#include "Store/SQLRow.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

enum class MessageRole { user, assistant, tool };

QString toRaw(MessageRole role);
template <>
QList<MessageRole> allCases<MessageRole>();

enum class MessageKind { text, toolRequest, toolResult };

QString toRaw(MessageKind kind);
template <>
QList<MessageKind> allCases<MessageKind>();

enum class MessageStatus { complete, cancelled, failed };

QString toRaw(MessageStatus status);
template <>
QList<MessageStatus> allCases<MessageStatus>();

// One numbered message of a conversation. A plain value.
struct StoredMessage {
    QUuid id;
    QUuid conversationID;
    qint64 seq = 0; // 1 for the first message of its conversation
    MessageRole role = MessageRole::user;
    MessageKind kind = MessageKind::text;
    QString content;
    QDateTime createdAt;
    std::optional<QString> model;
    MessageStatus status = MessageStatus::complete;

    bool operator==(const StoredMessage&) const = default;

    // The message of a row of messages; none when id, conversation_id, seq,
    // role, content or created_at cannot be read. An unknown kind reads as
    // text and an unknown status as complete.
    static std::optional<StoredMessage> fromRow(const SQLRow& row);
};

} // namespace velmora
