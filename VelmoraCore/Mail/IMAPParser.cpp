/*
 * Translates between IMAP wire syntax and the client's values, without keeping any state between
 * calls. Response lines go through IMAPTokenizer and are then checked by position; a line of
 * another shape gives nullopt, so callers can pass over unrelated untagged lines. A FETCH line
 * becomes a map with normalised keys, from which the body and UID are then picked. In the other
 * direction, strings are quoted and UID lists compacted for use in commands.
 */
#include "Mail/IMAPParser.h"

#include "Mail/IMAPTokenizer.h"
#include "Mail/MailError.h"

#include <QStringDecoder>

#include <algorithm>

namespace velmora::IMAPParser {

bool Mailbox::has(const QString& attribute) const
{
    return attributes.contains(attribute, Qt::CaseInsensitive);
}

bool Mailbox::isSelectable() const
{
    return !has(QStringLiteral("\\Noselect")) && !has(QStringLiteral("\\NonExistent"));
}

QString quoted(const QString& text)
{
    // A quoted string cannot carry these characters, and a line break would end the command early,
    // so they are refused instead of escaped.
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            throw MailError::protocolError(QStringLiteral("line break or NUL in a command argument"));
    }
    QString escaped = text;
    // Backslashes go first; otherwise those added in front of quotes would be doubled in turn.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

std::optional<Mailbox> listEntry(const IMAPLine& line)
{
    IMAPTokenizer tokenizer(line);
    const QList<IMAPValue> values = tokenizer.values();
    // The expected shape is * LIST (attributes) delimiter name, as in * LIST (\HasNoChildren) "/"
    // "INBOX". The delimiter at index 3 is not looked at.
    if (values.size() < 5)
        return std::nullopt;
    if (values[0].kind != IMAPValue::Kind::atom || values[0].atom != QLatin1String("*"))
        return std::nullopt;
    const auto keyword = values[1].text();
    if (!keyword || keyword->toUpper() != QLatin1String("LIST"))
        return std::nullopt;
    if (values[2].kind != IMAPValue::Kind::list)
        return std::nullopt;
    const auto name = values[4].text();
    if (!name)
        return std::nullopt;
    Mailbox mailbox;
    for (const IMAPValue& attribute : values[2].list) {
        if (const auto text = attribute.text())
            mailbox.attributes.append(*text);
    }
    // The raw name is what commands such as select() take; the decoded one is for showing.
    mailbox.rawName = *name;
    mailbox.name = decodeModifiedUTF7(mailbox.rawName);
    return mailbox;
}

namespace {

// Decodes what stands between "&" and "-": base64 of UTF-16BE with "," in place of "/". "AOk" is
// padded to "AOk=", gives the bytes 00 E9 and so "é". Anything malformed gives nullopt, and the
// caller then keeps the original text.
std::optional<QString> decodeShift(QStringView content)
{
    QByteArray base64;
    base64.reserve(content.size() + 3);
    for (const QChar c : content) {
        const char16_t u = c.unicode();
        const bool alphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+';
        if (u == ',')
            base64.append('/');
        else if (alphabet)
            base64.append(char(u));
        else
            return std::nullopt;
    }
    // Modified UTF-7 leaves out the padding that the strict decoder below is given.
    while (base64.size() % 4 != 0)
        base64.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() % 2 != 0)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(decoded.decoded);
    if (decoder.hasError())
        return std::nullopt;
    // The decoder accepts lone surrogates; they are not text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return std::nullopt;
            ++i;
        } else if (c.isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace

// Never fails, so that a folder with a badly encoded name can still be listed. "Entw&APw-rfe"
// becomes "Entwürfe" and "&-" becomes "&".
QString decodeModifiedUTF7(const QString& text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'&') {
            result.append(c);
            ++i;
            continue;
        }
        const qsizetype dash = text.indexOf(u'-', i + 1);
        // A shift that is never closed is copied as it stands, together with the rest of the name.
        if (dash < 0) {
            result.append(QStringView(text).mid(i));
            break;
        }
        if (dash == i + 1) {
            result.append(u'&');
        } else if (const auto decoded = decodeShift(QStringView(text).mid(i + 1, dash - i - 1))) {
            result.append(*decoded);
        } else {
            // The length takes in both the "&" and the closing "-", so an undecodable shift stays
            // unchanged.
            result.append(QStringView(text).mid(i, dash - i + 1));
        }
        i = dash + 1;
    }
    return result;
}

} // namespace velmora::IMAPParser

namespace velmora::IMAPParser {

// For * 12 FETCH (UID 7 FLAGS (\Seen)) the map holds UID and FLAGS. The sequence number 12 is not
// returned; messages are identified by UID alone.
std::optional<QHash<QString, IMAPValue>> fetchAttributes(const IMAPLine& line)
{
    IMAPTokenizer tokenizer(line);
    const QList<IMAPValue> values = tokenizer.values();
    if (values.size() < 4)
        return std::nullopt;
    if (values[0].kind != IMAPValue::Kind::atom || values[0].atom != QLatin1String("*"))
        return std::nullopt;
    const auto keyword = values[2].text();
    if (!keyword || keyword->toUpper() != QLatin1String("FETCH") || values[3].kind != IMAPValue::Kind::list)
        return std::nullopt;
    QHash<QString, IMAPValue> attributes;
    const QList<IMAPValue>& items = values[3].list;
    // Items are taken as name and value pairs. A last name without a value is dropped, and a name
    // that is not text is skipped along with its value.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const auto keyText = items[i].text();
        if (!keyText)
            continue;
        QString key = keyText->toUpper();
        // Keeps the first non-empty piece between closing brackets, so "BODY[TEXT]<0>" becomes
        // "BODY[TEXT]" and "BODY[]<0>" becomes "BODY[<0>]". Whatever the section, the key still
        // starts with "BODY[", which bodyItem() relies on.
        if (key.startsWith(QLatin1String("BODY["))) {
            QString section;
            for (const QString& field : key.mid(5).split(u']')) {
                if (!field.isEmpty()) {
                    section = field;
                    break;
                }
            }
            key = QStringLiteral("BODY[") + section + u']';
        }
        attributes.insert(key, items[i + 1]);
    }
    return attributes;
}

std::optional<IMAPValue> bodyItem(const QHash<QString, IMAPValue>& attributes)
{
    // QHash has no fixed order, so the result is predictable only with a single body item, which
    // is what the summary and preview commands ask for.
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("BODY[")))
            return it.value();
    }
    return std::nullopt;
}

std::optional<quint32> answerUID(const QHash<QString, IMAPValue>& attributes)
{
    const auto text = attributes.value(QStringLiteral("UID")).text();
    return text ? parseUID(*text) : std::nullopt;
}

// Sorts, drops duplicates and joins consecutive runs to keep commands short: 7, 3, 4, 5, 4 gives
// "3:5,7". An empty list gives an empty string, which is no valid set.
QString sequenceSet(const QList<quint32>& uids)
{
    QList<quint32> sorted = uids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QString result;
    qsizetype i = 0;
    while (i < sorted.size()) {
        qsizetype j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        if (!result.isEmpty())
            result += u',';
        result += QString::number(sorted[i]);
        if (j > i)
            result += u':' + QString::number(sorted[j]);
        i = j + 1;
    }
    return result;
}

std::optional<quint32> parseUID(QStringView text)
{
    // Ten digits are enough for the largest UID, 4294967295, and always fit the 64-bit conversion
    // below, so 4294967296 is caught by the range check instead of wrapping.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    // Admits plain digits only, which rules out signs and spaces that a number conversion might
    // accept.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value == 0 || value > 0xFFFFFFFFull)
        return std::nullopt;
    return quint32(value);
}

} // namespace velmora::IMAPParser
