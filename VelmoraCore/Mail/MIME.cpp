/*
 * Parses the pieces of a mail message: header fields, encoded words, addresses, unsubscribe links
 * and multipart bodies. The first half of what splitHeaderBody() returns has the form headers()
 * reads; headers() joins folded lines and passes each value to decodeEncodedWords(), which in turn
 * uses quotedPrintable() in header mode for Q words. The functions share no state between calls,
 * and they answer malformed input with unchanged text, an empty result or none instead of throwing
 * errors of their own.
 */
#include "Mail/MIME.h"
#include "Mail/MIMEText.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmora::MIME {

using detail::isSpaceOrTab;
using detail::trimSpacesAndTabs;

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString Address::display() const
{
    return name.isEmpty() ? email : name;
}

QString Address::withEmail() const
{
    // A name that merely repeats the address is left out, so the result is not "a@b <a@b>".
    if (name.isEmpty() || name.compare(email, Qt::CaseInsensitive) == 0)
        return email;
    return name + QStringLiteral(" <") + email + u'>';
}

QString Address::domain() const
{
    // The last non-empty piece counts, so an @ inside a quoted local part does no harm. Text
    // without any @ comes back whole, in lower case.
    const QStringList pieces = email.split(u'@', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last().toLower();
}

HeaderMap headers(const QByteArray& bytes)
{
    QString text = decodeBytes(bytes, QStringLiteral("utf-8")).value_or(QString());
    HeaderMap result;
    QString name;
    QString value;
    bool reading = false;

    // Runs when the next field begins and once after the loop, since only then is it known that no
    // folded line follows. The first field of a name wins; later ones are ignored. Decoding waits
    // for the joined value, so that encoded words folded onto separate lines are seen as
    // neighbours.
    auto store = [&] {
        if (!reading || result.contains(name))
            return;
        result.insert(name, decodeEncodedWords(trimSpacesAndTabs(value).toString()));
    };

    const QStringView all(text);
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last)
            end = all.size();
        QStringView line = all.mid(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        start = end + 1;

        // The empty line ends the header, so a body that follows it is not read as fields.
        if (line.isEmpty())
            break;
        if (isSpaceOrTab(line.front())) {
            // A folded line is joined with a single space whatever its indentation: "Hello" and
            // "\t world" become "Hello world". With no field open it is dropped.
            if (reading) {
                value += u' ';
                value += trimSpacesAndTabs(line);
            }
        } else {
            store();
            // A line without a colon closes the field before it and opens none, so folded lines
            // after it are not added to the wrong value.
            const qsizetype colon = line.indexOf(u':');
            reading = colon >= 0;
            if (reading) {
                name = line.left(colon).toString().toLower();
                value = line.mid(colon + 1).toString();
            }
        }
        if (last)
            break;
    }
    store();
    return result;
}

QString decodeEncodedWords(const QString& text)
{
    if (!text.contains(QLatin1String("=?")))
        return text;
    static const QRegularExpression word(QStringLiteral(R"(=\?([^?]+)\?([BbQq])\?([^?]*)\?=)"));

    QString result;
    result.reserve(text.size());
    qsizetype position = 0;
    bool afterWord = false;
    auto matches = word.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QStringView between = QStringView(text).mid(position, match.capturedStart() - position);
        // Blanks between two neighbouring encoded words only separate them and are dropped:
        // "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab". Any other text between words is kept with its
        // blanks.
        if (!(afterWord && trimSpacesAndTabs(between).isEmpty()))
            result += between;

        QString charset;
        // The charset may carry a language after a star: "utf-8*en" gives "utf-8".
        for (const QString& piece : match.captured(1).split(u'*')) {
            if (!piece.isEmpty()) {
                charset = piece;
                break;
            }
        }
        if (charset.isEmpty())
            charset = QStringLiteral("utf-8");

        std::optional<QByteArray> bytes;
        const QString encoded = match.captured(3);
        if (match.capturedView(2).compare(u"b", Qt::CaseInsensitive) == 0) {
            QByteArray base64 = encoded.toLatin1();
            // toLatin1() replaces characters it cannot hold, so the round trip detects them and
            // the word counts as undecodable.
            if (QString::fromLatin1(base64) == encoded) {
                // Some words come without their padding, which strict decoding would refuse: "YWI"
                // becomes "YWI=" and decodes to "ab".
                while (base64.size() % 4 != 0)
                    base64 += '=';
                auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
                if (decoded)
                    bytes = *decoded;
            }
        } else {
            // In a Q word an underscore stands for a space. The replacement comes before the hex
            // decoding, so that an underscore written as =5F survives.
            QString q = encoded;
            q.replace(u'_', u' ');
            bytes = quotedPrintable(q, true);
        }
        std::optional<QString> decoded = bytes ? decodeBytes(*bytes, charset) : std::nullopt;
        // A word with a broken encoding or a charset that cannot be decoded is put back exactly as
        // written.
        result += decoded ? *decoded : match.captured(0);
        position = match.capturedEnd();
        afterWord = true;
    }
    result += QStringView(text).mid(position);
    return result;
}

QByteArray quotedPrintable(const QString& text, bool header)
{
    // Works on bytes because an escape stands for a byte, not a character: "=C3=A9" yields two
    // bytes that become one letter only when the caller applies the charset.
    const QByteArray bytes = text.toUtf8();
    QByteArray result;
    result.reserve(bytes.size());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '=') {
            result += c;
            continue;
        }
        if (i + 2 < size) {
            const int high = hexValue(bytes[i + 1]);
            const int low = hexValue(bytes[i + 2]);
            if (high >= 0 && low >= 0) {
                result += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        // An equals sign before a line end is a soft break, and both vanish: "foo=\r\nbar" gives
        // "foobar". A lone CR or LF counts too. Header words have no soft breaks.
        if (!header && i + 1 < size && (bytes[i + 1] == '\r' || bytes[i + 1] == '\n')) {
            if (bytes[i + 1] == '\r' && i + 2 < size && bytes[i + 2] == '\n')
                i += 2;
            else
                i += 1;
            continue;
        }
        if (!header && i + 1 == size)
            continue; // a soft break at the very end
        // An equals sign that starts no valid escape stays as text, so "a=zz" comes out unchanged.
        result += c;
    }
    return result;
}

Address address(const QString& value)
{
    const QStringView trimmed = trimSpacesAndTabs(value);
    // The last brackets are used, since the display name may contain some itself. `"Desk" <A@B>`
    // gives the name Desk and the email a@b.
    const qsizetype open = trimmed.lastIndexOf(u'<');
    const qsizetype close = trimmed.lastIndexOf(u'>');
    Address result;
    if (open >= 0 && close > open) {
        result.email = trimSpacesAndTabs(trimmed.mid(open + 1, close - open - 1)).toString().toLower();
        QString name = trimSpacesAndTabs(trimmed.left(open)).toString();
        // The length check keeps a single quote mark from being taken as both the opening and the
        // closing one.
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2);
        name.replace(QLatin1String("\\\""), QLatin1String("\""));
        result.name = name;
        return result;
    }
    // Without usable brackets the first blank-separated word containing an @ is the address, and
    // the name stays empty: "a@b (Desk)" gives a@b.
    qsizetype start = 0;
    const qsizetype size = trimmed.size();
    while (start < size) {
        while (start < size && isSpaceOrTab(trimmed[start]))
            ++start;
        qsizetype end = start;
        while (end < size && !isSpaceOrTab(trimmed[end]))
            ++end;
        const QStringView piece = trimmed.mid(start, end - start);
        if (piece.contains(u'@')) {
            result.email = piece.toString().toLower();
            return result;
        }
        start = end;
    }
    // With no @ at all the whole text becomes the email, so display() still has something to show;
    // empty input leaves both fields empty.
    result.email = trimmed.toString().toLower();
    return result;
}

std::optional<QUrl> unsubscribeURL(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    auto trimmable = [](QChar c) { return isSpaceOrTab(c) || c == u'<' || c == u'>'; };
    QList<QStringView> pieces;
    for (QStringView piece : QStringView(*value).split(u',')) {
        qsizetype begin = 0;
        qsizetype end = piece.size();
        while (begin < end && trimmable(piece[begin]))
            ++begin;
        while (end > begin && trimmable(piece[end - 1]))
            --end;
        pieces.append(piece.mid(begin, end - begin));
    }
    auto first = [&](std::initializer_list<QLatin1String> prefixes) -> std::optional<QStringView> {
        for (QStringView piece : pieces) {
            for (QLatin1String prefix : prefixes) {
                if (piece.startsWith(prefix, Qt::CaseInsensitive))
                    return piece;
            }
        }
        return std::nullopt;
    };
    std::optional<QStringView> chosen = first({QLatin1String("https://"), QLatin1String("http://")});
    if (!chosen)
        chosen = first({QLatin1String("mailto:")});
    if (!chosen)
        return std::nullopt;
    const QUrl url(chosen->toString(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https" && scheme != u"mailto")
        return std::nullopt;
    return url;
}

std::pair<QByteArray, QByteArray> splitHeaderBody(const QByteArray& entity)
{
    qsizetype at = entity.indexOf("\r\n\r\n");
    if (at >= 0)
        return {entity.left(at), entity.mid(at + 4)};
    at = entity.indexOf("\n\n");
    if (at >= 0)
        return {entity.left(at), entity.mid(at + 2)};
    // Without an empty line everything counts as header and the body is empty.
    return {entity, QByteArray()};
}

QList<QByteArray> splitMultipart(const QByteArray& body, const QString& boundary)
{
    // The closing delimiter begins with the same bytes as the others, so one search finds them
    // all. A part lies between two neighbours, which leaves out the text before the first and
    // after the last. With boundary "b", "--b\nA\n--b\nB\n--b--" has starts 0, 6 and 12 and gives
    // "A\n" and "B\n"; the line end before a delimiter stays in the part.
    const QByteArray delimiter = "--" + boundary.toUtf8();
    QList<qsizetype> starts;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = body.indexOf(delimiter, from);
        if (at < 0)
            break;
        starts.append(at);
        from = at + delimiter.size();
    }
    QList<QByteArray> parts;
    // The next line feed at or after a position, remembered so that many
    // delimiters without line feeds do not rescan the rest of the body.
    qsizetype lineFeed = -2;
    for (qsizetype i = 0; i + 1 < starts.size(); ++i) {
        const qsizetype afterDelimiter = starts[i] + delimiter.size();
        // The start value -2 means not searched yet, and -1 that no line feed remains, in which
        // case the search is not repeated.
        if (lineFeed != -1 && lineFeed < afterDelimiter)
            lineFeed = body.indexOf('\n', afterDelimiter);
        // A line feed past the next delimiter still starts the part there,
        // which then lies after its end and is left out.
        const qsizetype begin = lineFeed >= 0 ? lineFeed + 1 : afterDelimiter;
        const qsizetype end = starts[i + 1];
        if (begin < end)
            parts.append(body.mid(begin, end - begin));
    }
    return parts;
}

} // namespace velmora::MIME
