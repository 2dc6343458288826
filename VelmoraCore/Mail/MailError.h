#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace velmora {

// The one error of the mail engine: the transport, the tokenizer, the IMAP
// client, the password store and the mail cleaner throw it. Payloads are
// plain texts shown to the user (a server reply, a system message, the
// server address) and never hold a command that carried a password. Task
// cancellation is ToolError::cancelled, not a MailError.
class MailError : public std::exception {
public:
    enum class Kind {
        invalidServer,
        connectionFailed,
        authenticationFailed,
        protocolError,
        commandFailed,
        keychain,
        unsupported,
        timeout,
        noTrashFolder,
        passwordMissing,
        cancelled,
    };

    static MailError invalidServer(const QString& address);
    static MailError connectionFailed(const QString& reason);
    static MailError authenticationFailed(const QString& reply);
    static MailError protocolError(const QString& detail);
    static MailError commandFailed(const QString& command, const QString& message);
    static MailError keychain(const QString& message);
    // `sentence` is the whole user-facing text; it is not localised again.
    static MailError unsupported(const QString& sentence);
    static MailError timeout();
    static MailError noTrashFolder();
    static MailError passwordMissing();
    static MailError cancelled();

    Kind kind() const { return m_kind; }
    // The payload; for commandFailed the server's message.
    const QString& text() const { return m_text; }
    // The label of the refused command (commandFailed only).
    const QString& command() const { return m_command; }

    QString errorDescription() const;
    const char* what() const noexcept override;

    bool operator==(const MailError& other) const
    {
        return m_kind == other.m_kind && m_text == other.m_text && m_command == other.m_command;
    }

private:
    MailError(Kind kind, QString text = {}, QString command = {});

    Kind m_kind;
    QString m_text;
    QString m_command;
    mutable QByteArray m_what;
};

} // namespace velmora
