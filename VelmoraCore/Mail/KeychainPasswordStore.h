#pragma once

#include "Mail/PasswordStore.h"

namespace velmora {

class DiagnosticsLog;
class PlatformError;

// Mail passwords in the user's keyring (the freedesktop Secret Service):
// one item per account, found by the attributes "service" (`service`) and
// "account" (the account's id as upper-case UUID text), labelled
// "Quenfold – " and the e-mail address when it is created. Saving again
// replaces the secret and keeps the label. Never a file of our own. A
// failure becomes MailError::keychain with a reason in the user's language;
// the system's own message goes only to `log` (when given, not owned, must
// outlive the store). Holds only the service name and the log; safe from
// any thread.
class KeychainPasswordStore final : public PasswordStore {
public:
    static constexpr auto mailService = "local.velmora.mail";

    explicit KeychainPasswordStore(QString service = QString::fromLatin1(mailService), DiagnosticsLog* log = nullptr);

    const QString& service() const { return m_service; }

    std::optional<QString> password(const MailAccount& account) const override;
    void setPassword(const QString& password, const MailAccount& account) const override;
    void deletePassword(const MailAccount& account) const override;

private:
    [[noreturn]] void fail(const PlatformError& error) const;

    QString m_service;
    DiagnosticsLog* m_log;
};

} // namespace velmora
