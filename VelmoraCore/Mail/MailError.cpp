/*
 * Builds the mail errors and turns them into text for the user. Each factory stores a kind and,
 * where it has one, a payload; the sentence is not made until errorDescription() is called. what()
 * gives the same sentence as UTF-8 and keeps it in the object.
 */
#include "Mail/MailError.h"

#include "Store/Localization.h"

namespace velmora {

MailError::MailError(Kind kind, QString text, QString command)
    : m_kind(kind), m_text(std::move(text)), m_command(std::move(command))
{
}

MailError MailError::invalidServer(const QString& address) { return MailError(Kind::invalidServer, address); }
MailError MailError::connectionFailed(const QString& reason) { return MailError(Kind::connectionFailed, reason); }
MailError MailError::authenticationFailed(const QString& reply) { return MailError(Kind::authenticationFailed, reply); }
MailError MailError::protocolError(const QString& detail) { return MailError(Kind::protocolError, detail); }
MailError MailError::commandFailed(const QString& command, const QString& message)
{
    // The arguments change places: the constructor takes the server's message as the text and the
    // command last.
    return MailError(Kind::commandFailed, message, command);
}
MailError MailError::keychain(const QString& message) { return MailError(Kind::keychain, message); }
MailError MailError::unsupported(const QString& sentence) { return MailError(Kind::unsupported, sentence); }
MailError MailError::timeout() { return MailError(Kind::timeout); }
MailError MailError::noTrashFolder() { return MailError(Kind::noTrashFolder); }
MailError MailError::passwordMissing() { return MailError(Kind::passwordMissing); }
MailError MailError::cancelled() { return MailError(Kind::cancelled); }

QString MailError::errorDescription() const
{
    switch (m_kind) {
    case Kind::invalidServer: return L("Invalid mail server: %@", {m_text});
    case Kind::connectionFailed: return L("Could not connect to the mail server: %@", {m_text});
    case Kind::authenticationFailed: return L("Sign-in failed: %@", {m_text});
    case Kind::protocolError: return L("Unexpected answer from the mail server: %@", {m_text});
    // The command fills the first placeholder and the server's message the second.
    case Kind::commandFailed: return L("The mail server refused %@: %@", {m_command, m_text});
    case Kind::keychain: return L("Keychain error: %@", {m_text});
    // Returned as it is because callers pass a finished sentence, such as those MailCleaner has
    // already put through L.
    case Kind::unsupported: return m_text;
    case Kind::timeout: return L("The mail server did not respond in time.");
    case Kind::noTrashFolder: return L("No Trash folder was found in this mailbox, so nothing was deleted.");
    case Kind::passwordMissing: return L("The password for this account is missing. Sign in again.");
    case Kind::cancelled: return L("Cancelled.");
    }
    return {};
}

// The bytes are stored in m_what because the returned pointer must outlive this call; a pointer
// into a local QByteArray would dangle. Later calls reuse the text made by the first.
const char* MailError::what() const noexcept
{
    if (m_what.isEmpty())
        m_what = errorDescription().toUtf8();
    return m_what.constData();
}

} // namespace velmora
