#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// The one mail account the mail clean-up works with. It carries no
// password: the mail engine files that in the keychain under `id`, so `id`
// stays the same for as long as the account is kept. A plain value.
struct MailAccount {
    QUuid id;
    QString email;
    QString host;
    quint16 port = 0;
    QString username;

    MailAccount() = default;
    // A missing `username` becomes `email`; an empty one stays empty.
    MailAccount(QUuid id, QString email, QString host, quint16 port, std::optional<QString> username = std::nullopt);

    QJsonObject toJson() const;
    // Throws DecodingError when a member is missing, of the wrong type, or
    // the port lies outside 0 to 65,535.
    static MailAccount fromJson(const QJsonValue& value, const QString& codingPath = {});

    bool operator==(const MailAccount&) const = default;
};

size_t qHash(const MailAccount& account, size_t seed = 0);

} // namespace velmora
