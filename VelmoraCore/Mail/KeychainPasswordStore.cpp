/*
 * Keeps mail passwords in the system keyring through SecretService. Each operation builds the same
 * lookup attributes from the service name and the account id, makes one keyring call and hands a
 * PlatformError to fail(), which logs the technical details and throws the MailError meant for the
 * user. Exceptions of other types pass through unchanged.
 */
#include "Mail/KeychainPasswordStore.h"

#include "Files/MailAccount.h"
#include "Mail/MailError.h"
#include "Platform/PlatformError.h"
#include "Platform/SecretService.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"

namespace velmora {

namespace {

// Saving, finding and deleting all depend on identical attributes. QUuid writes lower-case text,
// hence toUpper(); a change of key names, braces or letter case would leave passwords already
// saved unfindable.
SecretService::Attributes attributesFor(const QString& service, const MailAccount& account)
{
    return {{QStringLiteral("service"), service},
            {QStringLiteral("account"), account.id.toString(QUuid::WithoutBraces).toUpper()}};
}

} // namespace

KeychainPasswordStore::KeychainPasswordStore(QString service, DiagnosticsLog* log)
    : m_service(std::move(service)), m_log(log)
{
}

void KeychainPasswordStore::fail(const PlatformError& error) const
{
    if (m_log)
        m_log->warning(QStringLiteral("mail"), QStringLiteral("Keyring: %1 %2: %3")
                                                   .arg(error.domain())
                                                   .arg(error.code())
                                                   .arg(error.description()));
    switch (SecretService::problemOf(error)) {
    case SecretService::Problem::unreachable: throw MailError::keychain(L("no keyring service could be reached"));
    case SecretService::Problem::locked: throw MailError::keychain(L("the keyring is locked; unlock it and try again"));
    // Leaves the switch for the general message below, which also catches a value outside the
    // three cases: a [[noreturn]] function must not run off its end.
    case SecretService::Problem::refused: break;
    }
    throw MailError::keychain(L("the keyring refused the request"));
}

std::optional<QString> KeychainPasswordStore::password(const MailAccount& account) const
{
    try {
        return SecretService::lookup(m_service, attributesFor(m_service, account));
    } catch (const PlatformError& error) {
        // Never returns, so no value is needed after the catch.
        fail(error);
    }
}

void KeychainPasswordStore::setPassword(const QString& password, const MailAccount& account) const
{
    try {
        SecretService::store(m_service, attributesFor(m_service, account),
                             QStringLiteral("Quenfold \u2013 ") + account.email, password);
    } catch (const PlatformError& error) {
        fail(error);
    }
}

void KeychainPasswordStore::deletePassword(const MailAccount& account) const
{
    try {
        SecretService::clear(m_service, attributesFor(m_service, account));
    } catch (const PlatformError& error) {
        fail(error);
    }
}

} // namespace velmora
