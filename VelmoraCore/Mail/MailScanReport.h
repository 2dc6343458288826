#pragma once

#include "Files/MailAccount.h"
#include "Mail/MailCategory.h"
#include "Mail/MailMessage.h"
#include "Mail/SenderGroup.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace velmora {

// The result of one mail scan: every message in the order fetched and the
// views the clean-up page shows. Immutable once made (build a new report to
// change its messages), so the views are computed once per report, on first
// use, and shared by its copies; safe to read from any thread.
class MailScanReport {
public:
    // Messages larger than this count as large on the clean-up page.
    static constexpr qint64 largeMessageBytes = 5'000'000;
    // Messages older than this many days count as old on the clean-up page.
    static constexpr int oldMessageDays = 730;
    static constexpr qint64 secondsPerDay = 86'400;

    MailScanReport();
    MailScanReport(MailAccount account, QList<QString> mailboxes, QList<MailMessage> messages, QDateTime scannedAt);

    const MailAccount& account() const { return m_account; }
    const QList<QString>& mailboxes() const { return m_mailboxes; }
    const QList<MailMessage>& messages() const { return m_messages; }
    const QDateTime& scannedAt() const { return m_scannedAt; }

    qint64 totalBytes() const;
    qsizetype unreadCount() const;
    // The messages of one category, in scan order.
    const QList<MailMessage>& messages(MailCategory category) const;
    // One group per sender address: most messages first, then by address;
    // each group's messages newest first, undated last, ties in scan order.
    const QList<SenderGroup>& senders() const;
    // Messages of at least `minBytes`, largest first, ties in scan order.
    QList<MailMessage> largeMessages(qint64 minBytes) const;
    // Dated messages more than `olderThanDays` × 86,400 s before `now`, in
    // scan order.
    QList<MailMessage> oldMessages(int olderThanDays, const QDateTime& now) const;

private:
    struct Views;
    const Views& views() const;

    MailAccount m_account;
    QList<QString> m_mailboxes;
    QList<MailMessage> m_messages;
    QDateTime m_scannedAt;
    std::shared_ptr<Views> m_views;
};

} // namespace velmora
