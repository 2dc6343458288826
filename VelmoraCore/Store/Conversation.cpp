/*
 * Builds a conversation from a database row, all or nothing for the four required columns.
 */
#include "Store/Conversation.h"

#include "Store/RecordCoding.h"

namespace velmora {

std::optional<Conversation> Conversation::fromRow(const SQLRow& row)
{
    const auto id = RecordCoding::readID(row, QStringLiteral("id"));
    const auto title = row.stringValue(QStringLiteral("title"));
    const auto createdAt = RecordCoding::readDate(row, QStringLiteral("created_at"));
    const auto updatedAt = RecordCoding::readDate(row, QStringLiteral("updated_at"));
    if (!id || !title || !createdAt || !updatedAt)
        return std::nullopt;
    // The model is read outside the check above, so a conversation without one still loads.
    return Conversation{*id, *title, *createdAt, *updatedAt, row.stringValue(QStringLiteral("model"))};
}

} // namespace velmora
