#pragma once

#include <QString>

#include <optional>

namespace velmora {

struct MailAccount;

// Where the password of a mail account is kept. Implementations are safe to
// call from any thread. Every operation throws MailError::keychain.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;

    // The stored password, or none when none is stored.
    virtual std::optional<QString> password(const MailAccount& account) const = 0;
    virtual void setPassword(const QString& password, const MailAccount& account) const = 0;
    // Removing a password that is not stored succeeds.
    virtual void deletePassword(const MailAccount& account) const = 0;
};

} // namespace velmora
