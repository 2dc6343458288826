#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace velmora {

// Why a startup item could not be read or switched, with its user-facing
// text (errorDescription, through L).
class StartupError : public std::exception {
public:
    enum class Kind { commandFailed, automationDenied, notAllowed };

    // A system program failed; `text` is what it said (trimmed).
    static StartupError commandFailed(const QString& text);
    // The user has not allowed this program to control System Events.
    static StartupError automationDenied();
    // A system daemon, or a label or name outside the label rule.
    static StartupError notAllowed();

    Kind kind() const { return m_kind; }
    const QString& text() const { return m_text; }

    QString errorDescription() const;
    const char* what() const noexcept override;

    bool operator==(const StartupError& other) const { return m_kind == other.m_kind && m_text == other.m_text; }

private:
    StartupError(Kind kind, QString text);

    Kind m_kind;
    QString m_text;
    mutable QByteArray m_what; // UTF-8 of errorDescription, made on first what()
};

} // namespace velmora
