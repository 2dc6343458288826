#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace velmora {
class PlatformError;
}

namespace velmora::SecretService {

// Attribute names and values that identify one secret.
using Attributes = QMap<QString, QString>;

// The freedesktop Secret Service (gnome-keyring, KWallet, …) through
// libsecret, for text secrets. Items are found by `schema` and `attributes`
// (the schema's name itself is not matched, so items written by other
// programs with these attributes are found too). Blocking D-Bus calls; safe
// from any thread. A locked keyring that needs a prompt fails. Every
// function throws PlatformError with the library's domain, code and message.

// The secret of the first matching item, or none when no item matches or its
// secret is not UTF-8 text.
std::optional<QString> lookup(const QString& schema, const Attributes& attributes);

// Replaces the secret of the matching item, keeping its label; without one,
// creates an item labelled `label` in the default collection.
void store(const QString& schema, const Attributes& attributes, const QString& label, const QString& secret);

// Removes every matching item; none matching is no error.
void clear(const QString& schema, const Attributes& attributes);

// What went wrong, told from an error these functions threw, for a message
// in the user's language: no keyring service could be reached (no session
// bus, no service on it), the keyring is locked, or the service refused.
enum class Problem { unreachable, locked, refused };
Problem problemOf(const PlatformError& error);

} // namespace velmora::SecretService
