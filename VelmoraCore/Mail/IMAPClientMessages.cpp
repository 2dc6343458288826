/*
 * Builds the UID FETCH commands for message summaries and a text preview, and turns the answers
 * into MailMessage values or plain text. The command text, its response limit and the reading of
 * its reply are kept as separate steps, so that the sliced fetch can send one slice's command
 * before it reads through the previous reply. Replies are walked by forEachAnswer(), which passes
 * on only answers for the UIDs asked for. Summaries need a folder selected beforehand, since its
 * name and UIDVALIDITY are copied from the client's state into each message.
 */
#include "Mail/IMAPClient.h"

#include "Mail/IMAPTokenizer.h"
#include "Mail/MIME.h"
#include "Mail/MailCategorizer.h"
#include "Mail/MailError.h"

#include <algorithm>

namespace velmora {

namespace {

// The leading space matters: summaryCommand() appends this directly to the UID set. PEEK keeps the
// fetch from setting \Seen, so scanning a folder leaves its messages unread.
const QString kSummaryItems = QStringLiteral(
    " (UID FLAGS RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE LIST-UNSUBSCRIBE LIST-ID "
    "PRECEDENCE AUTO-SUBMITTED)])");

// A value that is neither atom nor string gives empty bytes, so a malformed body reads as no
// headers instead of failing.
QByteArray bytesOf(const IMAPValue& value)
{
    if (value.kind == IMAPValue::Kind::atom)
        return value.atom.toUtf8();
    if (value.kind == IMAPValue::Kind::string)
        return value.string;
    return {};
}

// The summary of one FETCH answer for message `uid` of `mailbox`.
MailMessage summaryOf(quint32 uid, const QHash<QString, IMAPValue>& attributes, const IMAPValue& header,
                      const QString& mailbox, const std::optional<quint32>& uidValidity)
{
    // IMAP flags are case-insensitive, so they are lowered here to match the lower-case names
    // tested below.
    QStringList flags;
    const auto flagValue = attributes.find(QStringLiteral("FLAGS"));
    if (flagValue != attributes.end() && flagValue->kind == IMAPValue::Kind::list) {
        for (const IMAPValue& flag : flagValue->list) {
            if (const auto text = flag.text())
                flags.append(text->toLower());
        }
    }
    const MIME::HeaderMap headers = MIME::headers(bytesOf(header));
    MailMessage message;
    message.uid = uid;
    message.mailbox = mailbox;
    message.uidValidity = uidValidity;
    message.from = MIME::address(headers.value(QStringLiteral("from")));
    message.subject = headers.value(QStringLiteral("subject"));
    if (headers.contains(QStringLiteral("date")))
        message.date = MIME::date(headers.value(QStringLiteral("date")));
    // The server's arrival time stands in when the Date header is missing or cannot be parsed; if
    // that fails too, the date stays unset.
    if (!message.date) {
        if (const auto arrival = attributes.value(QStringLiteral("INTERNALDATE")).text())
            message.date = MIME::date(*arrival);
    }
    bool sizeOk = false;
    const qint64 size = attributes.value(QStringLiteral("RFC822.SIZE")).text().value_or(QString()).toLongLong(&sizeOk);
    message.sizeBytes = sizeOk ? size : 0;
    message.isRead = flags.contains(QStringLiteral("\\seen"));
    message.isFlagged = flags.contains(QStringLiteral("\\flagged"));
    if (headers.contains(QStringLiteral("list-unsubscribe")))
        message.unsubscribeURL = MIME::unsubscribeURL(headers.value(QStringLiteral("list-unsubscribe")));
    // Must come after the sender and subject are filled in, because the category is worked out
    // from them.
    message.category = MailCategorizer::categorize(message.from, message.subject, headers);
    return message;
}

} // namespace

QString IMAPClient::summaryCommand(const QList<quint32>& uids)
{
    return QStringLiteral("UID FETCH ") + IMAPParser::sequenceSet(uids) + kSummaryItems;
}

qint64 IMAPClient::summaryResponseLimit(qsizetype uidCount)
{
    // Grows with the number of UIDs: 200 of them allow 200 * 65536 + 1048576 = 14155776 bytes.
    return maxSummaryBytes * uidCount + responseAllowanceBytes;
}

QList<MailMessage> IMAPClient::summariesOf(const Tagged& reply, const QList<quint32>& uids)
{
    // Callers must have checked m_selected, which is dereferenced below. The sets belong to one
    // reply, so a UID repeated in two slices gives a message in each.
    const QSet<quint32> asked(uids.cbegin(), uids.cend());
    QList<MailMessage> messages;
    messages.reserve(uids.size());
    QSet<quint32> seen;
    seen.reserve(uids.size());
    forEachAnswer(reply, asked, [&](quint32 uid, const QHash<QString, IMAPValue>& attributes, const auto& header) {
        // An unsolicited FETCH (flags only) or a second answer for one UID
        // is no message of its own.
        if (!header || seen.contains(uid))
            return true;
        // Marked only once a header block has arrived, so a flags-only answer that comes first
        // does not suppress the real one.
        seen.insert(uid);
        messages.append(summaryOf(uid, attributes, *header, *m_selected, m_uidValidity));
        return true;
    });
    return messages;
}

QList<MailMessage> IMAPClient::fetchSummaries(const QList<quint32>& uids)
{
    if (!m_selected)
        throw MailError::protocolError(QStringLiteral("no mailbox selected"));
    if (uids.isEmpty())
        return {};
    const Tagged reply = command(summaryCommand(uids), std::nullopt, summaryResponseLimit(uids.size()));
    return summariesOf(reply, uids);
}

void IMAPClient::fetchSummaries(const QList<quint32>& uids, qsizetype sliceSize, const SummarySlice& sliceDone)
{
    // Tested before the folder, unlike in the overload above: an empty list returns quietly here
    // even when nothing is selected.
    if (uids.isEmpty())
        return;
    if (!m_selected)
        throw MailError::protocolError(QStringLiteral("no mailbox selected"));
    // A step of 0 would keep the loop below at the same start forever.
    sliceSize = std::max<qsizetype>(1, sliceSize);
    // A command that is out but not yet answered. The text is kept beside the tag because
    // receiveResponse() takes both, and the UIDs because they set the limit and filter the
    // answers.
    struct Sent {
        QList<quint32> uids;
        QString text;
        QString tag;
    };
    const auto send = [&](qsizetype start) {
        checkStop();
        Sent sent{uids.mid(start, sliceSize), QString(), QString()};
        sent.text = summaryCommand(sent.uids);
        sent.tag = sendCommand(sent.text);
        return sent;
    };
    // With 5 UIDs in slices of 2, this sends the first two; the passes at start 0 and 2 send the
    // slices at 2 and 4, and the pass at 4 sends nothing more.
    Sent next = send(0);
    for (qsizetype start = 0; start < uids.size(); start += sliceSize) {
        const Sent current = std::move(next);
        const Tagged reply =
            receiveResponse(current.tag, current.text, std::nullopt, summaryResponseLimit(current.uids.size()));
        // The next slice goes out before this one is read through, so the
        // server prepares it meanwhile. Only one command is ever in flight:
        // this one's answer has come in whole.
        if (start + sliceSize < uids.size())
            next = send(start + sliceSize);
        // The callback gets the number of UIDs asked for, which can exceed the number of messages
        // when the server leaves some out.
        QList<MailMessage> messages = summariesOf(reply, current.uids);
        if (sliceDone)
            sliceDone(std::move(messages), current.uids.size());
        // A stop requested meanwhile does not wait for the slice already
        // asked for.
        if (start + sliceSize < uids.size())
            checkStop();
    }
}

QString IMAPClient::previewText(quint32 uid, int maxBytes)
{
    // "<0.N>" asks for N bytes from offset 0. A negative maxBytes counts as 0 in the response
    // limit, so it cannot eat into the allowance.
    const Tagged reply = command(QStringLiteral("UID FETCH ") + QString::number(uid) + QStringLiteral(" (BODY.PEEK[]<0.")
                                     + QString::number(maxBytes) + QStringLiteral(">)"),
                                 std::nullopt, qint64(std::max(maxBytes, 0)) + responseAllowanceBytes);
    QString text;
    forEachAnswer(reply, {uid}, [&](quint32, const QHash<QString, IMAPValue>&, const auto& body) {
        if (!body || (body->kind != IMAPValue::Kind::atom && body->kind != IMAPValue::Kind::string))
            return true;
        // A server that sends more than asked gets cut to what was asked.
        text = MIME::previewText(bytesOf(*body).left(maxBytes), maxPreviewCharacters);
        // Stops at the first usable body, so a later answer for the same UID cannot replace the
        // text.
        return false;
    });
    return text;
}

} // namespace velmora
