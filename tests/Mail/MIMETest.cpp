/*
 * Pins down the parsing functions of MIME one by one, from header fields, encoded words and
 * charsets to addresses, dates, unsubscribe links and the splitting of a message into parts. Input
 * and expected value stand side by side in the tests, with no server or mail file involved. Many
 * rows hold damaged or unusual mail, where the result is a fallback, the unchanged text or an
 * empty optional.
 */
#include "Mail/MIME.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(MIMEHeaders, UnfoldsLowerCasesKeepsFirstAndStopsAtTheEmptyLine)
{
    const MIME::HeaderMap headers = MIME::headers(
        "Subject: Hello\r\n\tworld\r\n"
        "Received: first\r\nReceived: second\r\n"
        "SUBJECT: later\r\n"
        "X-Name : spaced\r\n"
        "no colon here\r\n"
        "  continuation of nothing\r\n"
        "List-Id:\r\n"
        "\r\n"
        "From: after@blank.example\r\n");
    EXPECT_EQ(headers.value("subject"), "Hello world");
    EXPECT_EQ(headers.value("received"), "first");
    // Names are lower-cased but not trimmed, so the blank before the colon is part of the key.
    EXPECT_EQ(headers.value("x-name "), "spaced");
    // value() gives an empty string for a missing key too, so contains() is needed to tell an
    // empty List-Id from none.
    EXPECT_TRUE(headers.contains("list-id"));
    EXPECT_EQ(headers.value("list-id"), "");
    EXPECT_FALSE(headers.contains("from"));
    // The line without a colon adds no key, and the indented line after it is dropped instead of
    // being joined to x-name. SUBJECT adds none either, as it differs from Subject just in case.
    EXPECT_EQ(headers.size(), 4);
}

TEST(MIMEHeaders, ContinuationBeforeAnyFieldIsIgnoredAndLatin1IsTheFallback)
{
    // Lines may end in a bare line feed. Byte E9 is not valid UTF-8 here, so the value is read as
    // Latin-1, and the last field shows that encoded words are decoded as well.
    const MIME::HeaderMap headers = MIME::headers("\tstray\nSubject: Caf\xe9\nX: =?UTF-8?Q?a?= b");
    EXPECT_EQ(headers.value("subject"), s("Café"));
    EXPECT_EQ(headers.value("x"), "a b");
    EXPECT_EQ(headers.size(), 2);
}

TEST(MIMEEncodedWords, Table)
{
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    } cases[] = {
        {"plain", "no words", "no words"},
        {"base64 utf-8", "=?UTF-8?B?0J/RgNC40LLQtdGC?=", "Привет"},
        {"q latin-1", "=?ISO-8859-1?Q?Caf=E9_cr=E8me?=", "Café crème"},
        {"adjacent words join", "=?UTF-8?Q?one?= \t =?UTF-8?Q?two?=", "onetwo"},
        {"word then text keeps the space", "=?UTF-8?Q?one?= two", "one two"},
        {"text then word keeps the space", "one =?UTF-8?Q?two?=", "one two"},
        {"invalid base64 stays", "=?utf-8?B?!!!?=", "=?utf-8?B?!!!?="},
        {"unknown charset through utf-8", "=?x-unknown?Q?abc?=", "abc"},
        {"language suffix dropped", "=?UTF-8*en?Q?hi?=", "hi"},
        {"unpadded base64", "=?utf-8?b?aGk?=", "hi"},
        {"empty encoded text", "a =?utf-8?q?" "?= b", "a  b"},
        {"windows-1251", "=?windows-1251?B?z/Do4uXy?=", "Привет"},
        {"koi8-r", "=?KOI8-R?Q?=F0=D2=C9=D7=C5=D4?=", "Привет"},
        {"iso-2022-jp", "=?ISO-2022-JP?B?GyRCJDMkcyRLJEEkTxsoQg==?=", "こんにちは"},
        {"shift_jis", "=?Shift_JIS?B?grGC8YLJgr+CzQ==?=", "こんにちは"},
        {"invalid bytes in the named set fall back", "=?Shift_JIS?Q?=FF=FF?=", "ÿÿ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MIME::decodeEncodedWords(s(c.input)), s(c.expected));
    }
}

TEST(MIMEDecodeBytes, CharsetNamesAndFallbacks)
{
    EXPECT_EQ(MIME::decodeBytes("caf\xc3\xa9", " \"UTF-8\" "), s("café"));
    // The named charset is known but the bytes do not fit it, so Latin-1 steps in; an unknown
    // name, as in the table below, gives replacement characters instead.
    EXPECT_EQ(MIME::decodeBytes("caf\xe9", "utf-8"), s("café"));
    EXPECT_EQ(MIME::decodeBytes("caf\xe9", ""), s("café"));
    EXPECT_EQ(MIME::decodeBytes("caf\xe9", "'latin1'"), s("café"));
    EXPECT_EQ(MIME::decodeBytes("\xcf\xf0\xe8\xe2\xe5\xf2", "cp1251"), s("Привет"));
    EXPECT_EQ(MIME::decodeBytes("\x04\x1f\x04\x40", "UTF-16BE"), s("Пр"));
    // The literal is split before e, which would otherwise be read as a further hex digit of the
    // escape.
    EXPECT_EQ(MIME::decodeBytes("Gr\xc3\xbc\xc3\x9f" "e", "x-unknown"), s("Grüße"));
    EXPECT_EQ(MIME::decodeBytes("", "koi8-r"), QString());
    // Bytes in a set nobody knows are read as UTF-8 with replacement
    // characters, never doubly decoded as Latin-1 ("ï¿½").
    const struct {
        const char* charset;
        // In the last row neither F0 nor D2 is followed by a continuation byte, so each becomes
        // one replacement character.
        QByteArray bytes;
        QString expected;
    } unknown[] = {
        {"unknown-8bit", "caf\xe9 \xef\xbf\xbd\xef\xbf\xbd ok", QStringLiteral("caf\uFFFD \uFFFD\uFFFD ok")},
        {"x-broken", "\xd0\x9f\xd1\x80\xff", QStringLiteral("\u041F\u0440\uFFFD")},
        {"k\xc3\xb6i8", "\xf0\xd2", QStringLiteral("\uFFFD\uFFFD")},
    };
    for (const auto& c : unknown) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(MIME::decodeBytes(c.bytes, QString::fromUtf8(c.charset)), c.expected);
    }
}

TEST(MIMEQuotedPrintable, BodyAndHeaderModes)
{
    struct Case {
        const char* name;
        const char* input;
        // The flag changes what happens at a line end: in a body an = before it joins the lines,
        // in a header both the = and the break stay. Underscores are kept even with the flag set;
        // the blank in Café crème above comes from decodeEncodedWords.
        bool header;
        QByteArray expected;
    } cases[] = {
        {"escape", "a=3Db", false, "a=b"},
        {"soft break lf", "a=3Db=\nc", false, "a=bc"},
        {"soft break crlf", "a=\r\nb", false, "ab"},
        {"soft break cr", "a=\rb", false, "ab"},
        {"soft break at the end", "a=", false, "a"},
        {"header keeps the break", "a=\r\nb", true, "a=\r\nb"},
        {"short escape at the end", "=4", false, "=4"},
        {"not hexadecimal", "=zz", false, "=zz"},
        {"lower-case hex", "=e9", true, "\xe9"},
        {"underscore unchanged", "a_b", true, "a_b"},
        {"trailing spaces before a soft break stay", "a  =\nb", false, "a  b"},
        {"empty", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MIME::quotedPrintable(s(c.input), c.header), c.expected);
    }
}

TEST(MIMEAddress, Table)
{
    struct Case {
        const char* name;
        const char* input;
        const char* expectedName;
        const char* expectedEmail;
    } cases[] = {
        {"quoted name with a comma", "\"Doe, Jane\" <JANE@Example.ORG>", "Doe, Jane", "jane@example.org"},
        {"angle brackets alone", "<a@b.example>", "", "a@b.example"},
        {"bare address with a comment", "  joe@example.org (Joe Bloggs)", "", "joe@example.org"},
        {"undisclosed recipients", "Undisclosed recipients:", "", "undisclosed recipients:"},
        {"two bare addresses", "a@x.example, b@y.example", "", "a@x.example,"},
        {"escaped quotes", "\"The \\\"Best\\\" Shop\" <s@shop.example>", "The \"Best\" Shop", "s@shop.example"},
        {"unquoted name", "Jane Doe <jane@example.org>", "Jane Doe", "jane@example.org"},
        {"last angle pair wins", "a <b> <C@D.example>", "a <b>", "c@d.example"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MIME::Address address = MIME::address(s(c.input));
        EXPECT_EQ(address.name, s(c.expectedName));
        EXPECT_EQ(address.email, s(c.expectedEmail));
    }
}

TEST(MIMEAddress, DisplayAndDomain)
{
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((MIME::Address{"", "a@b.example"}).display(), "a@b.example");
    EXPECT_EQ((MIME::Address{"Ann", "a@b.example"}).display(), "Ann");
    // The part after the last @ counts, but an empty one is skipped, so a@ gives a.
    EXPECT_EQ((MIME::Address{"", "a@b@C.Example"}).domain(), "c.example");
    EXPECT_EQ((MIME::Address{"", "a@"}).domain(), "a");
    EXPECT_EQ((MIME::Address{"", ""}).domain(), "");
}

TEST(MIMEDate, SixFormsCommentsAndRefusals)
{
    // QDateTime compares moments, so the expected values can be in UTC whatever offset the input
    // has: 10:52:37 +0200 is 08:52:37.
    auto utc = [](int y, int mo, int d, int h, int mi, int se) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, se), Qt::UTC);
    };
    struct Case {
        const char* name;
        const char* input;
        // An empty optional means the text is refused, with no partial date. CEST is refused as a
        // zone but ignored as a comment, and 31 Feb does not roll over into March.
        std::optional<QDateTime> expected;
    } cases[] = {
        {"weekday and zone", "Tue, 1 Jul 2003 10:52:37 +0200", utc(2003, 7, 1, 8, 52, 37)},
        {"comment", "Tue, 1 Jul 2003 10:52:37 +0200 (CEST)", utc(2003, 7, 1, 8, 52, 37)},
        {"no weekday", "1 Jul 2003 10:52:37 -0000", utc(2003, 7, 1, 10, 52, 37)},
        {"no seconds", "Tue, 1 Jul 2003 10:52 +0200", utc(2003, 7, 1, 8, 52, 0)},
        {"imap two-digit day", "17-Jul-1996 02:44:25 -0700", utc(1996, 7, 17, 9, 44, 25)},
        {"imap one-digit day", "7-Jul-1996 02:44:25 -0700", utc(1996, 7, 7, 9, 44, 25)},
        {"zone abbreviation", "Mon, 2 Jan 2006 15:04:05 PST", utc(2006, 1, 2, 23, 4, 5)},
        {"gmt", "Mon, 2 Jan 2006 15:04:05 GMT", utc(2006, 1, 2, 15, 4, 5)},
        {"edt", "Mon, 2 Jan 2006 15:04:05 EDT", utc(2006, 1, 2, 19, 4, 5)},
        {"lower-case names", "tue, 1 jul 2003 10:52:37 +0200", utc(2003, 7, 1, 8, 52, 37)},
        {"surrounding spaces", "  Tue, 1 Jul 2003 10:52:37 +0200\t", utc(2003, 7, 1, 8, 52, 37)},
        {"other language", "Di, 1 Jul 2003 10:52:37 +0200", std::nullopt},
        {"other language month", "1 Juli 2003 10:52:37 +0200", std::nullopt},
        {"unknown zone name", "Tue, 1 Jul 2003 10:52:37 CEST", std::nullopt},
        {"no such day", "31 Feb 2003 10:52:37 +0200", std::nullopt},
        {"hour out of range", "1 Jul 2003 24:52:37 +0200", std::nullopt},
        {"trailing text", "1 Jul 2003 10:52:37 +0200 x", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MIME::date(s(c.input)), c.expected);
    }
    // The same date with the short comment (CEST) parses; at 333 characters in all it is refused.
    const QString longComment = "Tue, 1 Jul 2003 10:52:37 +0200 (" + QString(300, u'x') + ")";
    EXPECT_EQ(MIME::date(longComment), std::nullopt);
}

TEST(MIMEUnsubscribe, PrefersWebLinksAndOnlyThreeSchemes)
{
    struct Case {
        const char* name;
        std::optional<QString> input;
        // A web link wins over an earlier mailto. The first web link decides: when it cannot be
        // read, the valid second one is not tried.
        std::optional<QUrl> expected;
    } cases[] = {
        {"mailto then https", QString("<mailto:u@list.example>, <https://list.example/u?id=1>"),
         QUrl("https://list.example/u?id=1")},
        {"only mailto", QString("<mailto:u@list.example?subject=unsubscribe>"),
         QUrl("mailto:u@list.example?subject=unsubscribe")},
        {"upper-case http", QString("<HTTP://List.example/u>"), QUrl("HTTP://List.example/u")},
        {"empty", QString(""), std::nullopt},
        {"missing", std::nullopt, std::nullopt},
        {"other scheme", QString("<javascript:alert(1)>, <ftp://x.example/>"), std::nullopt},
        {"unreadable first web link", QString("<https://exa mple.com/%zz>, <https://ok.example/>"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MIME::unsubscribeURL(c.input), c.expected);
    }
}

TEST(MIMESplit, HeaderAndBody)
{
    // The first empty line divides; later ones belong to the body, and the break that ends the
    // last header line goes to neither side.
    EXPECT_EQ(MIME::splitHeaderBody("A: 1\r\nB: 2\r\n\r\nbody\r\n\r\nmore"),
              std::make_pair(QByteArray("A: 1\r\nB: 2"), QByteArray("body\r\n\r\nmore")));
    EXPECT_EQ(MIME::splitHeaderBody("A: 1\n\nbody"), std::make_pair(QByteArray("A: 1"), QByteArray("body")));
    EXPECT_EQ(MIME::splitHeaderBody("A: 1\nB: 2"), std::make_pair(QByteArray("A: 1\nB: 2"), QByteArray()));
}

TEST(MIMESplit, Multipart)
{
    // Text before the first and after the closing delimiter is dropped. A part keeps the line
    // break before the next delimiter, and an empty first line means it has no header fields.
    EXPECT_EQ(MIME::splitMultipart("pre\r\n--xy\r\nH: 1\r\n\r\none\r\n--xy\r\n\r\ntwo\r\n--xy--\r\nepilogue", "xy"),
              (QList<QByteArray>{"H: 1\r\n\r\none\r\n", "\r\ntwo\r\n"}));
    // A part counts when another delimiter follows it, so text cut off before its end gives no
    // part.
    EXPECT_EQ(MIME::splitMultipart("--xy\none\n", "xy"), QList<QByteArray>());
    EXPECT_EQ(MIME::splitMultipart("--xy--xy\nlast", "xy"), QList<QByteArray>());
    EXPECT_EQ(MIME::splitMultipart("--xyabc--xy", "xy"), QList<QByteArray>{"abc"});
}
