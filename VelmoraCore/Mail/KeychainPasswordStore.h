#pragma once

#include "Mail/PasswordStore.h"

namespace velmora {

// Mail passwords in the user's keyring (the freedesktop Secret Service):
// one item per account, found by the attributes "service" (`service`) and
// "account" (the account's id as upper-case UUID text), labelled
// "Quenfold – " and the e-mail address when it is created. Saving again
// replaces the secret and keeps the label. Never a file of our own. Holds
// only the service name; safe from any thread.
class KeychainPasswordStore final : public PasswordStore {
public:
    static constexpr auto mailService = "local.velmora.mail";

    explicit KeychainPasswordStore(QString service = QString::fromLatin1(mailService));

    const QString& service() const { return m_service; }

    std::optional<QString> password(const MailAccount& account) const override;
    void setPassword(const QString& password, const MailAccount& account) const override;
    void deletePassword(const MailAccount& account) const override;

private:
    QString m_service;
};

} // namespace velmora
