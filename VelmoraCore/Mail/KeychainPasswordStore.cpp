#include "Mail/KeychainPasswordStore.h"

#include "Files/MailAccount.h"
#include "Mail/MailError.h"
#include "Platform/PlatformError.h"
#include "Platform/SecretService.h"

namespace velmora {

namespace {

SecretService::Attributes attributesFor(const QString& service, const MailAccount& account)
{
    return {{QStringLiteral("service"), service},
            {QStringLiteral("account"), account.id.toString(QUuid::WithoutBraces).toUpper()}};
}

} // namespace

KeychainPasswordStore::KeychainPasswordStore(QString service) : m_service(std::move(service)) {}

std::optional<QString> KeychainPasswordStore::password(const MailAccount& account) const
{
    try {
        return SecretService::lookup(m_service, attributesFor(m_service, account));
    } catch (const PlatformError& error) {
        throw MailError::keychain(error.description());
    }
}

void KeychainPasswordStore::setPassword(const QString& password, const MailAccount& account) const
{
    try {
        SecretService::store(m_service, attributesFor(m_service, account),
                             QStringLiteral("Quenfold \u2013 ") + account.email, password);
    } catch (const PlatformError& error) {
        throw MailError::keychain(error.description());
    }
}

void KeychainPasswordStore::deletePassword(const MailAccount& account) const
{
    try {
        SecretService::clear(m_service, attributesFor(m_service, account));
    } catch (const PlatformError& error) {
        throw MailError::keychain(error.description());
    }
}

} // namespace velmora
