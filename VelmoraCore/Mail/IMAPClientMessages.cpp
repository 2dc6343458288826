#include "Mail/IMAPClient.h"

#include "Mail/IMAPTokenizer.h"
#include "Mail/MIME.h"
#include "Mail/MailCategorizer.h"
#include "Mail/MailError.h"

namespace velmora {

namespace {

const QString kSummaryItems = QStringLiteral(
    " (UID FLAGS RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE LIST-UNSUBSCRIBE LIST-ID "
    "PRECEDENCE AUTO-SUBMITTED)])");

QByteArray bytesOf(const IMAPValue& value)
{
    if (value.kind == IMAPValue::Kind::atom)
        return value.atom.toUtf8();
    if (value.kind == IMAPValue::Kind::string)
        return value.string;
    return {};
}

} // namespace

QList<MailMessage> IMAPClient::fetchSummaries(const QList<quint32>& uids)
{
    if (!m_selected)
        throw MailError::protocolError(QStringLiteral("no mailbox selected"));
    if (uids.isEmpty())
        return {};
    const Tagged reply = command(QStringLiteral("UID FETCH ") + IMAPParser::sequenceSet(uids) + kSummaryItems);
    QList<MailMessage> messages;
    QSet<quint32> seen;
    for (const IMAPLine& line : reply.untagged) {
        const auto attributes = IMAPParser::fetchAttributes(line);
        if (!attributes)
            continue;
        const auto uidText = attributes->value(QStringLiteral("UID")).text();
        const auto uid = uidText ? IMAPParser::parseUID(*uidText) : std::nullopt;
        const auto header = IMAPParser::bodyItem(*attributes);
        // An unsolicited FETCH (flags only) or a second answer for one UID
        // is no message of its own.
        if (!uid || !header || seen.contains(*uid))
            continue;
        seen.insert(*uid);

        QStringList flags;
        const auto flagValue = attributes->find(QStringLiteral("FLAGS"));
        if (flagValue != attributes->end() && flagValue->kind == IMAPValue::Kind::list) {
            for (const IMAPValue& flag : flagValue->list) {
                if (const auto text = flag.text())
                    flags.append(text->toLower());
            }
        }
        const MIME::HeaderMap headers = MIME::headers(bytesOf(*header));
        MailMessage message;
        message.uid = *uid;
        message.mailbox = *m_selected;
        message.uidValidity = m_uidValidity;
        message.from = MIME::address(headers.value(QStringLiteral("from")));
        message.subject = headers.value(QStringLiteral("subject"));
        if (headers.contains(QStringLiteral("date")))
            message.date = MIME::date(headers.value(QStringLiteral("date")));
        if (!message.date) {
            if (const auto arrival = attributes->value(QStringLiteral("INTERNALDATE")).text())
                message.date = MIME::date(*arrival);
        }
        bool sizeOk = false;
        const qint64 size = attributes->value(QStringLiteral("RFC822.SIZE")).text().value_or(QString()).toLongLong(&sizeOk);
        message.sizeBytes = sizeOk ? size : 0;
        message.isRead = flags.contains(QStringLiteral("\\seen"));
        message.isFlagged = flags.contains(QStringLiteral("\\flagged"));
        if (headers.contains(QStringLiteral("list-unsubscribe")))
            message.unsubscribeURL = MIME::unsubscribeURL(headers.value(QStringLiteral("list-unsubscribe")));
        message.category = MailCategorizer::categorize(message.from, message.subject, headers);
        messages.append(std::move(message));
    }
    return messages;
}

QString IMAPClient::previewText(quint32 uid, int maxBytes)
{
    const Tagged reply = command(QStringLiteral("UID FETCH ") + QString::number(uid) + QStringLiteral(" (BODY.PEEK[]<0.")
                                 + QString::number(maxBytes) + QStringLiteral(">)"));
    for (const IMAPLine& line : reply.untagged) {
        const auto attributes = IMAPParser::fetchAttributes(line);
        if (!attributes)
            continue;
        const auto body = IMAPParser::bodyItem(*attributes);
        if (!body || (body->kind != IMAPValue::Kind::atom && body->kind != IMAPValue::Kind::string))
            continue;
        // A server that sends more than asked gets cut to what was asked.
        return MIME::previewText(bytesOf(*body).left(maxBytes), maxPreviewCharacters);
    }
    return {};
}

} // namespace velmora
