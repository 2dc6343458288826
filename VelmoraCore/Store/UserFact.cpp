/*
 * Builds a fact from a database row, filling the struct by position, so the values must follow its
 * field order; an unreadable source conversation just stays empty.
 */
#include "Store/UserFact.h"

#include "Store/RecordCoding.h"

namespace velmora {

std::optional<UserFact> UserFact::fromRow(const SQLRow& row)
{
    const auto id = RecordCoding::readID(row, QStringLiteral("id"));
    const auto content = row.stringValue(QStringLiteral("content"));
    const auto createdAt = RecordCoding::readDate(row, QStringLiteral("created_at"));
    if (!id || !content || !createdAt)
        return std::nullopt;
    return UserFact{*id, *content, *createdAt, RecordCoding::readID(row, QStringLiteral("source_conversation_id"))};
}

} // namespace velmora
