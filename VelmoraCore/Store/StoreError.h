#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <exception>

namespace velmora {

// A rule of the conversation store was broken; database failures are
// DatabaseError instead. The description passes through L.
class StoreError : public std::exception {
public:
    enum class Kind { conversationNotFound, invalidTitle, invalidFact };

    static StoreError conversationNotFound(const QUuid& id);
    static StoreError invalidTitle(const QString& reason);
    static StoreError invalidFact(const QString& reason);

    Kind kind() const { return m_kind; }
    // The missing conversation (conversationNotFound only).
    const QUuid& id() const { return m_id; }
    // Why the title or fact was refused (invalidTitle, invalidFact).
    const QString& reason() const { return m_reason; }

    QString errorDescription() const;
    const char* what() const noexcept override;

    bool operator==(const StoreError& other) const
    {
        return m_kind == other.m_kind && m_id == other.m_id && m_reason == other.m_reason;
    }

private:
    StoreError(Kind kind, QUuid id, QString reason);

    Kind m_kind;
    QUuid m_id;
    QString m_reason;
    mutable QByteArray m_what; // UTF-8 of errorDescription, made on first what()
};

} // namespace velmora
