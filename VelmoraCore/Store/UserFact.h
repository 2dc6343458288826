#pragma once

#include "Store/SQLRow.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// A short text about the user, optionally remembered from a conversation.
// A plain value.
struct UserFact {
    QUuid id;
    QString content; // trimmed, 1 to 2000 characters
    QDateTime createdAt;
    std::optional<QUuid> sourceConversationID;

    bool operator==(const UserFact&) const = default;

    // The fact of a row of user_facts; none when id, content or created_at
    // cannot be read.
    static std::optional<UserFact> fromRow(const SQLRow& row);
};

} // namespace velmora
