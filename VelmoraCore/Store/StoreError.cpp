/*
 * Builds the conversation store's errors through named factories and words them for display. The
 * kind decides which of the id and the reason is filled and used in the text.
 */
#include "Store/StoreError.h"

#include "Store/JsonCoding.h"
#include "Store/Localization.h"

namespace velmora {

StoreError::StoreError(Kind kind, QUuid id, QString reason) : m_kind(kind), m_id(id), m_reason(std::move(reason))
{
}

// The factories leave the part their kind does not use null or empty, which keeps comparison by
// all three fields meaningful.
StoreError StoreError::conversationNotFound(const QUuid& id) { return StoreError(Kind::conversationNotFound, id, {}); }
StoreError StoreError::invalidTitle(const QString& reason) { return StoreError(Kind::invalidTitle, {}, reason); }
StoreError StoreError::invalidFact(const QString& reason) { return StoreError(Kind::invalidFact, {}, reason); }

QString StoreError::errorDescription() const
{
    switch (m_kind) {
    case Kind::conversationNotFound: return L("Conversation %@ does not exist.", {json::uuidText(m_id)});
    case Kind::invalidTitle: return L("Invalid conversation title: %@", {m_reason});
    case Kind::invalidFact: return L("Invalid fact: %@", {m_reason});
    }
    return {};
}

const char* StoreError::what() const noexcept
{
    // Cached because the returned pointer must outlive this call; it stays valid as long as the
    // error object does.
    if (m_what.isEmpty())
        m_what = errorDescription().toUtf8();
    return m_what.constData();
}

} // namespace velmora
