#pragma once

#include "Store/EnumText.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace velmora {

// The kinds of mailbox the sign-in form offers: four known services and any
// other IMAP server. A convenience of the form; not stored with the account.
enum class MailProvider { icloud, gmail, abv, outlook, other };

QString toRaw(MailProvider provider);
template <>
QList<MailProvider> allCases<MailProvider>();

namespace MailProviders {

// The display name; only `other`'s is translated.
QString name(MailProvider provider);
// The IMAP server the form fills in; empty for `other`.
QString host(MailProvider provider);
// Which passwords the service accepts, through L.
QString passwordHelp(MailProvider provider);
// A secure web link for icloud and gmail; none for the others.
std::optional<QUrl> helpURL(MailProvider provider);
// False only for outlook, which refuses password sign-in over IMAP.
bool isSupported(MailProvider provider);
// The provider of an address, by its exact domain (the text after the last
// "@", lower-cased); `other` for anything unknown.
MailProvider guess(const QString& email);

} // namespace MailProviders

} // namespace velmora
