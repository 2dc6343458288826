/*
 * Finds the most readable text in a raw mail message and shortens it to a preview. `previewText`
 * splits the message and passes it to `bestText`, which calls itself for the parts of a multipart,
 * and for a text entity undoes the transfer encoding, then the character set, then any HTML.
 * `stripHTML` is a chain of passes whose order matters: hidden elements, line ends, other tags,
 * character references, spaces, line trimming. The passes return new or shared strings and leave
 * their input alone; the only lasting state is the constant patterns and name table.
 */
#include "Mail/MIME.h"
#include "Mail/MIMEText.h"
#include "Store/Redactor.h"

#include <QRegularExpression>

#include <array>

namespace velmora::MIME {

namespace {

// The value of a `name=value` parameter of a content type: its first
// occurrence, any letter case, quoted or up to the first ";" or white space.
std::optional<QString> parameter(const QString& contentType, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch match = pattern.match(contentType);
    if (!match.hasMatch())
        return std::nullopt;
    // Group 1 is the quoted form and starts at -1 when that branch took no part. Testing the
    // position rather than the text keeps `name=""` apart from an unquoted value.
    return match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(2);
}

// Compiled on the first call and reused afterwards. The quoted branch comes first, so in
// `boundary="a b;c"` the space and semicolon belong to the value.
const QRegularExpression& boundaryPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"re((?i)boundary\s*=\s*(?:"([^"]*)"|([^;\s]+)))re"));
    return pattern;
}

const QRegularExpression& charsetPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"re((?i)charset\s*=\s*(?:"([^"]*)"|([^;\s]+)))re"));
    return pattern;
}

// Strict base64 after dropping everything outside its alphabet: the length a
// multiple of four, padding only at the end.
std::optional<QByteArray> decodeBase64Body(const QByteArray& body)
{
    // Line breaks inside the body are dropped here, so the length test below counts base64
    // characters alone: "SGVs", a line break and "bG8=" make 8 characters and decode to "Hello".
    const QString text = QString::fromUtf8(body);
    QByteArray alphabet;
    alphabet.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+'
            || u == u'/' || u == u'=')
            alphabet += char(u);
    }
    if (alphabet.size() % 4 != 0)
        return std::nullopt;
    // The first "=" may stand only in the last two places, and if it is the last but one, another
    // must follow. "QQ==" passes; "Q=Q=" fails the first test and "QQ=A" the second.
    const qsizetype firstPad = alphabet.indexOf('=');
    if (firstPad >= 0 && firstPad < alphabet.size() - 2)
        return std::nullopt;
    if (firstPad >= 0 && firstPad == alphabet.size() - 2 && alphabet.back() != '=')
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(alphabet, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// Gives the lower-cased type without its parameters: "Text/HTML; charset=x" becomes "text/html".
// Empty pieces are skipped, and a missing or blank field counts as plain text.
QString mediaType(const HeaderMap& headers)
{
    const QString contentType = headers.value(QStringLiteral("content-type"), QStringLiteral("text/plain"));
    for (QStringView piece : QStringView(contentType).split(u';')) {
        const QStringView trimmed = detail::trimSpacesAndTabs(piece);
        if (!trimmed.isEmpty())
            return trimmed.toString().toLower();
    }
    return QStringLiteral("text/plain");
}

// Whether `word` (lower-case ASCII) stands at `at`, ASCII letters in either
// case. Tag names are ASCII, and a full Unicode fold per character would
// dominate the scan of a large body.
bool startsWithAsciiCaseless(QStringView text, qsizetype at, QLatin1String word)
{
    if (at < 0 || text.size() - at < word.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = text[at + i].unicode();
        // Only the text is folded, so `word` must already be lower-case or it cannot match.
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != word[i].unicode())
            return false;
    }
    return true;
}

// Remembers the next occurrence of a fixed text at or after a position. Since
// positions only grow, each search reuses the last answer while it still lies
// ahead, which keeps a scan over many unclosed tags linear.
class NextOccurrence {
public:
    NextOccurrence(QStringView text, QString needle) : m_text(text), m_needle(std::move(needle)) {}

    qsizetype from(qsizetype position)
    {
        // A failed search covers everything from `m_searchedFrom` to the end, so any later
        // position has the same answer without another scan.
        if (m_found == -1 && m_searchedFrom <= position)
            return -1;
        // Callers must not go backwards: after finding 50 from position 40, a call with 10 would
        // return 50 even if an occurrence lay at 20.
        if (m_found < position) {
            m_found = m_text.indexOf(m_needle, position, Qt::CaseInsensitive);
            m_searchedFrom = position;
        }
        return m_found;
    }

private:
    QStringView m_text;
    QString m_needle;
    // -2 means not searched yet, -1 means searched without success; both lie below any valid
    // position, so the first call does search.
    qsizetype m_found = -2;
    qsizetype m_searchedFrom = 0;
};

// Script, style and head elements with their content become one space; the
// closing tag must name the same element.
QString dropHiddenElements(const QString& html)
{
    static const std::array<QLatin1String, 3> names{QLatin1String("script"), QLatin1String("style"),
                                                    QLatin1String("head")};
    const QStringView text(html);
    NextOccurrence closeTag(text, QStringLiteral(">"));
    std::array<NextOccurrence, 3> closing{NextOccurrence(text, QStringLiteral("</script>")),
                                          NextOccurrence(text, QStringLiteral("</style>")),
                                          NextOccurrence(text, QStringLiteral("</head>"))};
    QString result;
    result.reserve(html.size());
    qsizetype copied = 0;
    qsizetype at = text.indexOf(u'<');
    while (at >= 0) {
        qsizetype next = at + 1;
        for (size_t i = 0; i < names.size(); ++i) {
            if (!startsWithAsciiCaseless(text, at + 1, names[i]))
                continue;
            // The search for ">" starts behind the name and so steps over attributes. Without a
            // ">" or a closing tag the element is left in place, and the later passes treat it
            // like other markup.
            const qsizetype tagEnd = closeTag.from(at + 1 + names[i].size());
            if (tagEnd < 0)
                break;
            const qsizetype close = closing[i].from(tagEnd + 1);
            if (close < 0)
                break;
            result += text.mid(copied, at - copied);
            result += u' ';
            // The 3 stands for "</" and ">": "</script>" is 6 + 3 = 9 characters. Scanning resumes
            // behind it, so a "<" inside a script is never taken for a tag.
            copied = close + names[i].size() + 3;
            next = copied;
            break;
        }
        at = text.indexOf(u'<', next);
    }
    if (copied == 0)
        return html; // nothing replaced: share the input instead of copying it
    result += text.mid(copied);
    return result;
}

// The length of a line-ending tag at `at` ("<br>", "<br/>", "</p>", "</div>",
// "</tr>", "</hN>", "</li>", any letter case), or 0.
qsizetype lineEndTag(QStringView text, qsizetype at)
{
    if (startsWithAsciiCaseless(text, at, QLatin1String("<br"))) {
        qsizetype i = at + 3;
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i < text.size() && text[i] == u'/')
            ++i;
        // For "<br />" the scan passes the space and the slash and finds ">" at offset 5, so the
        // length is 6. A "<br" with attributes gives 0 and later becomes a space.
        return i < text.size() && text[i] == u'>' ? i + 1 - at : 0;
    }
    if (!startsWithAsciiCaseless(text, at, QLatin1String("</")))
        return 0;
    for (QLatin1String name : {QLatin1String("p>"), QLatin1String("div>"), QLatin1String("tr>"), QLatin1String("li>")}) {
        if (startsWithAsciiCaseless(text, at + 2, name))
            return 2 + name.size();
    }
    // "</h2>" is five characters, so the last one is at `at + 4`; the size test comes before
    // either index is read.
    if (startsWithAsciiCaseless(text, at + 2, QLatin1String("h")) && at + 4 < text.size()
        && text[at + 3].isDigit() && text[at + 4] == u'>')
        return 5;
    return 0;
}

// Must run before `spacesForTags`, which would turn these tags into spaces and join the lines.
QString lineEndsForBlocks(const QString& html)
{
    const QStringView text(html);
    QString result;
    result.reserve(html.size());
    qsizetype copied = 0;
    qsizetype at = text.indexOf(u'<');
    while (at >= 0) {
        const qsizetype length = lineEndTag(text, at);
        if (length > 0) {
            result += text.mid(copied, at - copied);
            result += u'\n';
            copied = at + length;
        }
        at = text.indexOf(u'<', length > 0 ? copied : at + 1);
    }
    if (copied == 0)
        return html; // nothing replaced: share the input instead of copying it
    result += text.mid(copied);
    return result;
}

// Every remaining "<…>" (at least one character inside) becomes one space.
QString spacesForTags(const QString& html)
{
    const QStringView text(html);
    QString result;
    result.reserve(html.size());
    qsizetype copied = 0;
    qsizetype at = text.indexOf(u'<');
    while (at >= 0) {
        const qsizetype close = text.indexOf(u'>', at + 1);
        if (close < 0)
            break; // no tag can close any more
        // "<>" has nothing inside and stays as text; the search goes on behind its "<".
        if (close == at + 1) {
            at = text.indexOf(u'<', at + 1);
            continue;
        }
        result += text.mid(copied, at - copied);
        result += u' ';
        copied = close + 1;
        at = text.indexOf(u'<', copied);
    }
    if (copied == 0)
        return html; // nothing replaced: share the input instead of copying it
    result += text.mid(copied);
    return result;
}

// Runs of two or more spaces or tabs become one space. Untouched stretches
// are appended whole: a character-by-character copy dominates large bodies.
QString collapseSpaceRuns(const QString& text)
{
    // `copied` marks the end of the input already handled. A single space or tab is not a run and
    // stays as it is, so a lone tab is not turned into a space.
    const QStringView view(text);
    QString result;
    qsizetype copied = 0;
    qsizetype i = 0;
    const qsizetype size = view.size();
    while (i < size) {
        const QChar c = view[i];
        if (c != u' ' && c != u'\t') {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && (view[end] == u' ' || view[end] == u'\t'))
            ++end;
        if (end - i >= 2) {
            // The first replacement leaves at least a space in `result`, so memory is reserved
            // once, and text without runs needs no buffer.
            if (result.isEmpty())
                result.reserve(size);
            result += view.mid(copied, i - copied);
            result += u' ';
            copied = end;
        }
        i = end;
    }
    if (copied == 0)
        return text;
    result += view.mid(copied);
    return result;
}

// Keeps the number of lines, empty ones included; only the blanks at the ends of each line go.
QString trimLines(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool first = true;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (!first)
            result += u'\n';
        first = false;
        result += detail::trimSpacesAndTabs(line);
    }
    return result;
}

// Runs of three or more line feeds become two.
QString collapseBlankLines(const QString& text)
{
    const QStringView view(text);
    QString result;
    qsizetype copied = 0;
    qsizetype i = 0;
    const qsizetype size = view.size();
    while (i < size) {
        if (view[i] != u'\n') {
            ++i;
            continue;
        }
        // Only directly adjacent line feeds form a run; a space or carriage return between them
        // ends it. Five in a row become two, which leaves one blank line.
        qsizetype end = i + 1;
        while (end < size && view[end] == u'\n')
            ++end;
        if (end - i >= 3) {
            if (result.isEmpty())
                result.reserve(size);
            result += view.mid(copied, i - copied);
            result += QLatin1String("\n\n");
            copied = end;
        }
        i = end;
    }
    if (copied == 0)
        return text;
    result += view.mid(copied);
    return result;
}

} // namespace

QString stripHTML(const QString& html)
{
    // Tags go before references are decoded, so "&lt;b&gt;" ends up as the visible text "<b>"
    // instead of being removed as a tag.
    QString text = spacesForTags(lineEndsForBlocks(dropHiddenElements(html)));
    if (text.contains(u'&')) {
        // Becomes an ordinary space before the runs are collapsed, so it merges with its
        // neighbours.
        text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
        text.replace(QLatin1String("&lt;"), QLatin1String("<"));
        text.replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&quot;"), QLatin1String("\""));
        text.replace(QLatin1String("&#39;"), QLatin1String("'"));
        text.replace(QLatin1String("&apos;"), QLatin1String("'"));
        // Last, so that an escaped ampersand never forms another reference.
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    }
    return trimLines(collapseSpaceRuns(text));
}

std::optional<QString> bestText(const HeaderMap& headers, const QByteArray& body, int depth)
{
    // `previewText` starts at 0 and each nested part adds 1, so depth 5 is still read and depth 6
    // yields nothing. This also bounds the recursion.
    if (depth > maxNestingDepth)
        return std::nullopt;
    // Kept in its original letter case because a boundary is case-sensitive; comparisons of the
    // type use the lower-cased `media`.
    const QString contentType = headers.value(QStringLiteral("content-type"), QStringLiteral("text/plain"));
    const QString media = mediaType(headers);

    if (media.startsWith(QLatin1String("multipart/"))) {
        if (const auto boundary = parameter(contentType, boundaryPattern())) {
            const QList<QByteArray> parts = splitMultipart(body, *boundary);
            if (parts.isEmpty())
                return std::nullopt;
            // The first plain part that yields text and is not an attachment wins at once,
            // wherever it stands. The first HTML or multipart part that yields text is held back:
            // for HTML followed by plain the plain text is returned, for HTML alone the HTML text.
            std::optional<QString> fallback;
            for (const QByteArray& part : parts) {
                const auto [partHeaderBytes, partBody] = splitHeaderBody(part);
                // The parameter `headers` hides the function of that name, hence the qualified
                // call.
                const HeaderMap partHeaders = MIME::headers(partHeaderBytes);
                const QString type =
                    partHeaders.value(QStringLiteral("content-type"), QStringLiteral("text/plain")).toLower();
                const QString disposition = partHeaders.value(QStringLiteral("content-disposition")).toLower();
                if (type.startsWith(QLatin1String("text/plain"))
                    && !disposition.startsWith(QLatin1String("attachment"))) {
                    if (auto text = bestText(partHeaders, partBody, depth + 1))
                        return text;
                }
                if (!fallback
                    && (type.startsWith(QLatin1String("text/html")) || type.startsWith(QLatin1String("multipart/"))))
                    fallback = bestText(partHeaders, partBody, depth + 1);
            }
            return fallback;
        }
    }
    // A multipart without a boundary parameter also arrives here and yields nothing.
    if (!media.startsWith(QLatin1String("text/")))
        return std::nullopt;

    // The transfer encoding is undone first because the character set describes the bytes beneath
    // it. If base64 decoding fails, or the encoding is another one, the body bytes are used as
    // they are.
    const QString encoding = headers.value(QStringLiteral("content-transfer-encoding")).toLower();
    QByteArray bytes = body;
    if (encoding.contains(QLatin1String("base64"))) {
        if (auto decoded = decodeBase64Body(body))
            bytes = *decoded;
    } else if (encoding.contains(QLatin1String("quoted-printable"))) {
        bytes = quotedPrintable(QString::fromUtf8(body), false);
    }
    const QString charset = parameter(contentType, charsetPattern()).value_or(QStringLiteral("utf-8"));
    const QString text = decodeBytes(bytes, charset).value_or(QString());
    // Other text types, such as text/calendar, are returned without any stripping.
    if (media == u"text/html")
        return stripHTML(text);
    return text;
}

QString previewText(const QByteArray& rawMessage, qsizetype maxCharacters)
{
    const auto [headerBytes, body] = splitHeaderBody(rawMessage);
    // Blank lines are collapsed and the ends trimmed before cutting, so they do not use up the
    // character limit.
    const QString text = collapseBlankLines(bestText(headers(headerBytes), body, 0).value_or(QString())).trimmed();
    const QString leading = Redactor::leadingCharacters(text, maxCharacters);
    // Equal lengths mean nothing was cut. Otherwise the ellipsis is added on top of the limit, so
    // a cut preview can have `maxCharacters` + 1 characters.
    if (leading.size() == text.size())
        return text;
    return leading + QChar(0x2026);
}

} // namespace velmora::MIME
