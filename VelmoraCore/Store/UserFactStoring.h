#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

struct UserFact;

// The slice of the store that keeps user facts. Implementations are safe to
// call from any thread; every member may throw.
class UserFactStoring {
public:
    virtual ~UserFactStoring() = default;

    virtual UserFact saveFact(const QString& content, const std::optional<QUuid>& sourceConversationID) = 0;
    virtual QList<UserFact> listFacts() = 0;
    virtual void deleteFact(const QUuid& id) = 0;
};

} // namespace velmora
