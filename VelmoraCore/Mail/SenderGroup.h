#pragma once

#include "Mail/MailCategory.h"
#include "Mail/MailMessage.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The messages of one sender address, newest first. A plain value; `id()`
// is the address.
struct SenderGroup {
    QString email;
    QString name;
    QList<MailMessage> messages;

    const QString& id() const { return email; }

    // The category of the newest message; personal for an empty group.
    MailCategory category() const;
    qint64 totalBytes() const;
    qsizetype unreadCount() const;
    // The link of the newest message that carries one.
    std::optional<QUrl> unsubscribeURL() const;
    // The latest date among the dated messages.
    std::optional<QDateTime> newest() const;

    bool operator==(const SenderGroup&) const = default;
};

} // namespace velmora
