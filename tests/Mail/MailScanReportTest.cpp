/*
 * Checks the report built from a list of scanned messages: totals, unread count, messages per
 * category, sender groups, and the large and old lists. The tests build messages with small
 * helpers, hand them to a report with a fixed scan time, and compare the resulting uids. Comparing
 * uids checks both which messages were picked and their order, and the order differs from one list
 * to another.
 */
#include "Mail/MailScanReport.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A fixed time in UTC keeps the age limits exact to the millisecond, whatever the clock or time
// zone of the machine.
const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// The mailbox is the same for all messages made here, so two messages in one report need different
// uids to count as different. Without further arguments a message is undated, unread and 1000
// bytes long.
MailMessage message(quint32 uid, const QString& email, std::optional<QDateTime> date = std::nullopt,
                    qint64 size = 1000, const QString& name = {})
{
    MailMessage m;
    m.uid = uid;
    m.mailbox = QStringLiteral("INBOX");
    m.from = MIME::Address{name, email};
    m.subject = QStringLiteral("s%1").arg(uid);
    m.date = date;
    m.sizeBytes = size;
    return m;
}

QList<quint32> uids(const QList<MailMessage>& messages)
{
    QList<quint32> result;
    for (const MailMessage& m : messages)
        result.append(m.uid);
    return result;
}

MailScanReport report(QList<MailMessage> messages)
{
    return MailScanReport(MailAccount(), {QStringLiteral("INBOX")}, std::move(messages), kNow);
}

} // namespace

TEST(MailMessage, IdentityIsMailboxAndUid)
{
    MailMessage a = message(42, "a@x.example");
    MailMessage b = a;
    b.isRead = true;
    b.isFlagged = true;
    b.sizeBytes = 7;
    b.category = MailCategory::orders;
    EXPECT_EQ(a.id(), "INBOX#42");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Read state, star, size and category may change without making it another message; the
    // mailbox may not. Hash and equality have to agree on this, or the set below would hold
    // duplicates.
    b.mailbox = QStringLiteral("Archive");
    EXPECT_NE(a, b);
    EXPECT_EQ((QSet<MailMessage>{a, b}).size(), 2);
}

TEST(MailScanReport, EmptyReport)
{
    const MailScanReport empty = report({});
    EXPECT_EQ(empty.totalBytes(), 0);
    EXPECT_EQ(empty.unreadCount(), 0);
    EXPECT_TRUE(empty.senders().isEmpty());
    EXPECT_TRUE(empty.largeMessages(MailScanReport::largeMessageBytes).isEmpty());
    EXPECT_TRUE(empty.oldMessages(MailScanReport::oldMessageDays, kNow).isEmpty());
    for (MailCategory category : allCases<MailCategory>())
        EXPECT_TRUE(empty.messages(category).isEmpty());
}

TEST(MailScanReport, TotalsAndCategoriesInScanOrder)
{
    QList<MailMessage> messages{message(1, "a@x"), message(2, "b@x"), message(3, "c@x")};
    messages[0].category = MailCategory::orders;
    messages[2].category = MailCategory::orders;
    messages[1].isRead = true;
    const MailScanReport r = report(messages);
    EXPECT_EQ(r.totalBytes(), 3000);
    EXPECT_EQ(r.unreadCount(), 2);
    EXPECT_EQ(uids(r.messages(MailCategory::orders)), (QList<quint32>{1, 3}));
    EXPECT_EQ(uids(r.messages(MailCategory::personal)), (QList<quint32>{2}));
    // A copied report has to answer category queries by itself, with the same messages in the same
    // order.
    const MailScanReport copy = r;
    EXPECT_EQ(uids(copy.messages(MailCategory::orders)), (QList<quint32>{1, 3}));
}

TEST(MailScanReport, SendersGroupNameAndOrder)
{
    const QDateTime t = kNow.addDays(-1);
    // Groups are ordered by message count, then by address: z has 4, a and b have 2 each, c has 1.
    // The 999999 bytes of c do not move it up, and a precedes b although b was scanned first.
    QList<MailMessage> messages{
        message(1, "z@x", t.addSecs(-10), 10, ""),
        message(2, "z@x", std::nullopt, 10, "First"),
        message(3, "z@x", t, 10, "Second"),
        message(4, "b@x", t, 10),
        message(5, "a@x", t, 10),
        message(6, "a@x", t, 10),
        message(7, "c@x", t, 999999),
        message(8, "b@x", t, 10),
        message(9, "z@x", t, 10),
    };
    messages[2].unsubscribeURL = QUrl("https://new.example/u");
    messages[0].unsubscribeURL = QUrl("https://old.example/u");
    messages[2].category = MailCategory::newsletters;
    const MailScanReport r = report(messages);
    const QList<SenderGroup>& groups = r.senders();
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[0].email, "z@x");
    // The name is the first non-empty one in scan order, not that of the newest message: uid 1 has
    // none, uid 2 gives "First". A sender with no name at all gets its address, as a@x does below.
    EXPECT_EQ(groups[0].name, "First");
    // Newest first: 3 and 9 share the time t and keep their scan order, 1 is ten seconds older,
    // and the undated 2 goes last.
    EXPECT_EQ(uids(groups[0].messages), (QList<quint32>{3, 9, 1, 2}));
    EXPECT_EQ(groups[0].unsubscribeURL(), QUrl("https://new.example/u"));
    // One newsletter outweighs three personal messages here because it is the newest of the group,
    // so this is no majority vote.
    EXPECT_EQ(groups[0].category(), MailCategory::newsletters);
    EXPECT_EQ(groups[0].newest(), t);
    EXPECT_EQ(groups[0].totalBytes(), 40);
    EXPECT_EQ(groups[0].unreadCount(), 4);
    EXPECT_EQ(groups[1].email, "a@x");
    EXPECT_EQ(groups[1].name, "a@x");
    EXPECT_EQ(groups[2].email, "b@x");
    EXPECT_EQ(groups[3].email, "c@x");
    EXPECT_EQ(SenderGroup().category(), MailCategory::personal);
    EXPECT_EQ(SenderGroup().newest(), std::nullopt);
}

TEST(MailScanReport, LargeMessagesIncludeTheLimitAndKeepTiesInOrder)
{
    const qint64 limit = MailScanReport::largeMessageBytes;
    const MailScanReport r = report({message(1, "a@x", {}, limit - 1), message(2, "a@x", {}, limit),
                                     message(3, "a@x", {}, limit + 5), message(4, "a@x", {}, limit)});
    // Largest first, with the limit itself included: 3 is five bytes over, 2 and 4 tie exactly at
    // the limit, and 1 is one byte short.
    EXPECT_EQ(uids(r.largeMessages(limit)), (QList<quint32>{3, 2, 4}));
}

TEST(MailScanReport, OldMessagesStrictlyOlderThanTheLimit)
{
    // The cast makes the product 64-bit before it is used as a number of seconds.
    const qint64 limit = qint64(MailScanReport::oldMessageDays) * MailScanReport::secondsPerDay;
    const MailScanReport r = report({
        message(1, "a@x", kNow.addSecs(-limit)),
        message(2, "a@x", kNow.addSecs(-limit - 1)),
        message(3, "a@x"),
        message(4, "a@x", kNow.addSecs(10)),
        message(5, "a@x", kNow.addSecs(-limit).addMSecs(-1)),
        message(6, "a@x", kNow.addSecs(-limit * 2)),
    });
    // The result keeps scan order and is not sorted by date. Uid 1 is exactly at the limit and
    // stays out, while 5 is a single millisecond past it and counts, so ages cannot be rounded to
    // seconds. Undated and future messages are left out.
    EXPECT_EQ(uids(r.oldMessages(MailScanReport::oldMessageDays, kNow)), (QList<quint32>{2, 5, 6}));
}
