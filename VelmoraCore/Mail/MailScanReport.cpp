/*
 * Derives the figures and groupings of a finished mail scan from its message list. The totals, the
 * split by category and the sender groups are computed together in one pass through views(), on
 * the first call that needs any of them, and kept in a Views object that copies of the report
 * share. The size and age filters take a parameter, so they walk the messages afresh on each call
 * and return new lists.
 */
#include "Mail/MailScanReport.h"

#include "Store/EnumText.h"

#include <QHash>

#include <algorithm>
#include <mutex>

namespace velmora {

// The cached results together with the flag that guards them. The other fields may be read only
// after call_once on this flag has returned.
struct MailScanReport::Views {
    std::once_flag once;
    qint64 totalBytes = 0;
    qsizetype unreadCount = 0;
    QList<QList<MailMessage>> byCategory; // indexed by the category's value
    QList<SenderGroup> senders;
};

namespace {

QList<SenderGroup> groupBySender(const QList<MailMessage>& messages)
{
    // Maps an address to a position in groups, not to a pointer, because append() may move the
    // elements.
    QHash<QString, qsizetype> index;
    QList<SenderGroup> groups;
    for (const MailMessage& message : messages) {
        auto found = index.constFind(message.from.email);
        if (found == index.constEnd()) {
            found = index.insert(message.from.email, groups.size());
            groups.append(SenderGroup{message.from.email, QString(), {}});
        }
        SenderGroup& group = groups[*found];
        // The first non-empty name in scan order wins; the address stands in later if no message
        // has one.
        if (group.name.isEmpty())
            group.name = message.from.name;
        group.messages.append(message);
    }
    for (SenderGroup& group : groups) {
        if (group.name.isEmpty())
            group.name = group.email;
        std::stable_sort(group.messages.begin(), group.messages.end(), [](const MailMessage& a, const MailMessage& b) {
            // Undated messages never come before anything, so they sink to the end. Two undated or
            // equally dated ones compare as equal, and the stable sort keeps them in scan order.
            if (!b.date)
                return bool(a.date);
            return a.date && *a.date > *b.date;
        });
    }
    std::sort(groups.begin(), groups.end(), [](const SenderGroup& a, const SenderGroup& b) {
        if (a.messages.size() != b.messages.size())
            return a.messages.size() > b.messages.size();
        // Addresses are unique among the groups, so this settles every tie and an unstable sort is
        // enough.
        return a.email < b.email;
    });
    return groups;
}

} // namespace

// Even an empty report gets a Views object, since views() dereferences the pointer without a
// check.
MailScanReport::MailScanReport() : m_views(std::make_shared<Views>()) {}

MailScanReport::MailScanReport(MailAccount account, QList<QString> mailboxes, QList<MailMessage> messages,
                               QDateTime scannedAt)
    : m_account(std::move(account)),
      m_mailboxes(std::move(mailboxes)),
      m_messages(std::move(messages)),
      m_scannedAt(std::move(scannedAt)),
      m_views(std::make_shared<Views>())
{
}

const MailScanReport::Views& MailScanReport::views() const
{
    // Concurrent first callers wait here until one has filled the cache. Copies hold the same
    // messages, so it does not matter which copy does the work.
    std::call_once(m_views->once, [this] {
        Views& views = *m_views;
        views.byCategory.resize(allCases<MailCategory>().size());
        for (const MailMessage& message : m_messages) {
            views.totalBytes += message.sizeBytes;
            if (!message.isRead)
                ++views.unreadCount;
            // The category's value is used as an index, so the values must run from 0 to one less
            // than the number of cases.
            views.byCategory[qsizetype(message.category)].append(message);
        }
        views.senders = groupBySender(m_messages);
    });
    return *m_views;
}

qint64 MailScanReport::totalBytes() const
{
    return views().totalBytes;
}

qsizetype MailScanReport::unreadCount() const
{
    return views().unreadCount;
}

const QList<MailMessage>& MailScanReport::messages(MailCategory category) const
{
    return views().byCategory.at(qsizetype(category));
}

const QList<SenderGroup>& MailScanReport::senders() const
{
    return views().senders;
}

QList<MailMessage> MailScanReport::largeMessages(qint64 minBytes) const
{
    QList<MailMessage> result;
    for (const MailMessage& message : m_messages) {
        if (message.sizeBytes >= minBytes)
            result.append(message);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const MailMessage& a, const MailMessage& b) { return a.sizeBytes > b.sizeBytes; });
    return result;
}

QList<MailMessage> MailScanReport::oldMessages(int olderThanDays, const QDateTime& now) const
{
    const qint64 limit = qint64(olderThanDays) * secondsPerDay;
    QList<MailMessage> result;
    for (const MailMessage& message : m_messages) {
        // The comparison is in milliseconds and strict: with 730 days the limit is 63,072,000 s,
        // and a message exactly that old is not included.
        if (message.date && message.date->msecsTo(now) > limit * 1000)
            result.append(message);
    }
    return result;
}

} // namespace velmora
