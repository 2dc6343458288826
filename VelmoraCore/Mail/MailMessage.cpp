/*
 * Builds the folder-and-UID key and hashes that alone, so messages that compare equal also hash
 * alike.
 */
#include "Mail/MailMessage.h"

#include <QHashFunctions>

namespace velmora {

QString MailMessage::id() const
{
    return mailbox + u'#' + QString::number(uid);
}

size_t qHash(const MailMessage& message, size_t seed)
{
    return qHash(message.id(), seed);
}

} // namespace velmora
