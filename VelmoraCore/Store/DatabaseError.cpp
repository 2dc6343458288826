/*
 * Composes the error's text once, so what() only hands out stored bytes.
 */
#include "Store/DatabaseError.h"

namespace velmora {

// m_what must stay declared last, as errorDescription() reads the other members.
DatabaseError::DatabaseError(int code, QString message, QString context)
    : m_code(code), m_message(std::move(message)), m_context(std::move(context)),
      m_what(errorDescription().toUtf8())
{
}

QString DatabaseError::errorDescription() const
{
    return QStringLiteral("Database error (") + QString::number(m_code) + QStringLiteral(") during ") + m_context
        + QStringLiteral(": ") + m_message;
}

} // namespace velmora
