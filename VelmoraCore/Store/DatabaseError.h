#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace velmora {

// The one error of the database layer: the SQLite result code (or a fixed
// code), the message, and the step that failed ("open", "prepare", "bind",
// "step", "execute", "query", "run", "migrate"). Its description is the
// same in every language.
class DatabaseError : public std::exception {
public:
    DatabaseError(int code, QString message, QString context);

    int code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QString& context() const { return m_context; }

    // "Database error (<code>) during <context>: <message>"
    QString errorDescription() const;
    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const DatabaseError& other) const
    {
        return m_code == other.m_code && m_message == other.m_message && m_context == other.m_context;
    }

private:
    int m_code;
    QString m_message;
    QString m_context;
    QByteArray m_what;
};

} // namespace velmora
