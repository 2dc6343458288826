/*
 * Answers questions about one sender's messages by walking the group's list on each call, with
 * nothing cached.
 */
#include "Mail/SenderGroup.h"

namespace velmora {

MailCategory SenderGroup::category() const
{
    return messages.isEmpty() ? MailCategory::personal : messages.first().category;
}

qint64 SenderGroup::totalBytes() const
{
    qint64 total = 0;
    for (const MailMessage& message : messages)
        total += message.sizeBytes;
    return total;
}

qsizetype SenderGroup::unreadCount() const
{
    return std::count_if(messages.begin(), messages.end(), [](const MailMessage& m) { return !m.isRead; });
}

std::optional<QUrl> SenderGroup::unsubscribeURL() const
{
    // The first link found belongs to the newest message only because the list is kept newest
    // first.
    for (const MailMessage& message : messages) {
        if (message.unsubscribeURL)
            return message.unsubscribeURL;
    }
    return std::nullopt;
}

std::optional<QDateTime> SenderGroup::newest() const
{
    std::optional<QDateTime> latest;
    // Compares every dated message, so unlike category() this does not depend on the list's order.
    for (const MailMessage& message : messages) {
        if (message.date && (!latest || *message.date > *latest))
            latest = message.date;
    }
    return latest;
}

} // namespace velmora
