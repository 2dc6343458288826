/*
 * Converts a mail account to and from a JSON object with the same five keys on both sides, so what
 * toJson writes fromJson can read back, and hashes accounts by value.
 */
#include "Files/MailAccount.h"

#include "Store/JsonCoding.h"

#include <QHashFunctions>

#include <limits>

namespace velmora {

// The fallback reads the member `email`, not `email_`, which has been moved from by then; this
// relies on `email` being declared before `username`.
MailAccount::MailAccount(QUuid id_, QString email_, QString host_, quint16 port_, std::optional<QString> username_)
    : id(id_), email(std::move(email_)), host(std::move(host_)), port(port_), username(username_.value_or(email))
{
}

QJsonObject MailAccount::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), json::uuidText(id)},
        {QStringLiteral("email"), email},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), int(port)},
        {QStringLiteral("username"), username},
    };
}

MailAccount MailAccount::fromJson(const QJsonValue& value, const QString& codingPath)
{
    const QJsonObject object = json::toObject(value, codingPath);
    const auto readPort = [](const QJsonValue& v, const QString& path) {
        const qint64 number = json::toInt64(v, path);
        // Checked while still 64 bits wide, because the cast below would wrap: 65536 would become
        // port 0.
        if (number < 0 || number > std::numeric_limits<quint16>::max()) {
            throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                                QStringLiteral("Parsed JSON number <%1> does not fit in UInt16.").arg(number));
        }
        return quint16(number);
    };
    MailAccount account;
    account.id = json::read(object, QStringLiteral("id"), codingPath, json::toUuid);
    account.email = json::read(object, QStringLiteral("email"), codingPath, json::toString);
    account.host = json::read(object, QStringLiteral("host"), codingPath, json::toString);
    account.port = json::read(object, QStringLiteral("port"), codingPath, readPort);
    // Unlike the constructor, decoding does not fall back to `email` when this key is absent.
    account.username = json::read(object, QStringLiteral("username"), codingPath, json::toString);
    return account;
}

size_t qHash(const MailAccount& account, size_t seed)
{
    // Hashes the same five fields that operator== compares, so equal accounts hash alike under one
    // seed.
    return qHashMulti(seed, account.id, account.email, account.host, account.port, account.username);
}

} // namespace velmora
