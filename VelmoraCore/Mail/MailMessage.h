#pragma once

#include "Mail/MIME.h"
#include "Mail/MailCategory.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmora {

// One scanned message as its headers describe it. A plain value; equality
// and hashing use `id()` alone, so flags, sizes and categories never make two
// summaries of one message differ.
struct MailMessage {
    quint32 uid = 0;
    QString mailbox;
    MIME::Address from;
    QString subject;
    std::optional<QDateTime> date;
    qint64 sizeBytes = 0;
    bool isRead = false;
    bool isFlagged = false;
    std::optional<QUrl> unsubscribeURL;
    MailCategory category = MailCategory::personal;
    // The folder's UIDVALIDITY when the message was scanned; another one
    // now means the folder was re-created and `uid` may name other mail.
    std::optional<quint32> uidValidity;

    // `mailbox` + "#" + `uid` in decimal ("INBOX#42").
    QString id() const;

    bool operator==(const MailMessage& other) const { return id() == other.id(); }
};

size_t qHash(const MailMessage& message, size_t seed = 0);

} // namespace velmora
