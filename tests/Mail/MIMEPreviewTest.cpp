/*
 * Checks the text that MIME::previewText shows for a message, and its HTML-to-text counterpart
 * MIME::stripHTML on its own. Whole messages come from mail files read by name or are built inline
 * as header, empty line and body. The expected texts are compared character by character wherever
 * the whole text is given, so a changed blank or line break fails a test. Two small helpers at the
 * top prepare the input, and the table tests name the running row through SCOPED_TRACE.
 */
#include "Mail/MIME.h"
#include "Mail/MailFixtures.h"
#include "Store/Redactor.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::mailFixture;

namespace {

constexpr qsizetype kPreviewCharacters = 20000;

QString preview(const QString& fixture)
{
    return MIME::previewText(mailFixture(fixture), kPreviewCharacters);
}

// A text/plain entity nested in `levels` multiparts.
QByteArray nested(int levels)
{
    // Wraps from the inside out, so level 1 is the outermost multipart. With ten or more levels
    // the delimiter --b1 would also be the start of --b10, and MIME::splitMultipart accepts a
    // delimiter with no line end after it.
    QByteArray entity = "Content-Type: text/plain\r\n\r\ndeep text\r\n";
    for (int level = levels; level > 0; --level) {
        const QByteArray boundary = "b" + QByteArray::number(level);
        entity = "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n--" + boundary + "\r\n" + entity
            + "--" + boundary + "--\r\n";
    }
    return entity;
}

} // namespace

TEST(MIMEPreview, FixturesTable)
{
    struct Case {
        const char* fixture;
        const char* expected;
    } cases[] = {
        {"alternative-plain-first.eml", "Plain text wins."},
        {"alternative-html-first.eml", "Plain text wins."},
        {"mixed-nested.eml", "Outer plain part."},
        {"attachment-plain.eml", "First html"},
        {"windows-1251.eml", "Привет, мир! Ваша поръчка."},
        {"koi8-r.eml", "Привет, мир!"},
        {"shift_jis.eml", "こんにちは、世界"},
        {"iso-2022-jp.eml", "こんにちは、世界"},
        {"unknown-charset.eml", "Grüße"},
        {"base64-broken.eml", "Not base64 text!"},
        {"application-only.eml", ""},
        {"lf-only.eml", "Body after LF LF.\n\nAfter five line feeds."},
        {"html-only.eml", "Title\nOne & two <three> \"four\" 'five' six &eacute; &#233;\n\r\nLine\nbreak\n"
                          "again\nitem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        EXPECT_EQ(preview(QString::fromUtf8(c.fixture)), QString::fromUtf8(c.expected));
    }
    const QString base64 = preview("base64-lines.eml");
    EXPECT_TRUE(base64.startsWith("Base64 body in lines of 76 columns. Base64"));
    EXPECT_TRUE(base64.endsWith(QString::fromUtf8("columns. Край.")));
}

TEST(MIMEPreview, NestingStopsBelowDepthFive)
{
    EXPECT_EQ(MIME::previewText(nested(5), kPreviewCharacters), "deep text");
    // A sixth multipart gives an empty preview, not the raw source of the inner parts.
    EXPECT_EQ(MIME::previewText(nested(6), kPreviewCharacters), "");
}

TEST(MIMEPreview, BlankLineRunsAndCarriageReturns)
{
    // Between a and b five line feeds shrink to two, and the blank lines at both ends go. The
    // three CRLF pairs before c stay as they are.
    EXPECT_EQ(MIME::previewText("Content-Type: text/plain\r\n\r\n\n\na\n\n\n\n\nb\r\n\r\n\r\nc\n\n", kPreviewCharacters), "a\n\nb\r\n\r\n\r\nc");
}

TEST(MIMEPreview, CutsAtUserPerceivedCharacters)
{
    // "e" with a combining acute accent is one character of two code units.
    const QString unit = QString::fromUtf8("e\xcc\x81");
    QString exact;
    // Gives 20000 characters in 40000 UTF-16 code units and 60000 UTF-8 bytes, so a limit applied
    // to either of those would cut this text too early.
    for (int i = 0; i < kPreviewCharacters; ++i)
        exact += unit;
    const QByteArray header = "Content-Type: text/plain; charset=utf-8\r\n\r\n";
    EXPECT_EQ(MIME::previewText(header + exact.toUtf8(), kPreviewCharacters), exact);
    const QString longer = exact + u'x';
    // One character over the limit: the x is dropped and an ellipsis follows the 20000 kept
    // characters, so the result is one longer than the limit.
    EXPECT_EQ(MIME::previewText(header + longer.toUtf8(), kPreviewCharacters), exact + QChar(0x2026));
    EXPECT_EQ(Redactor::characterCount(exact), kPreviewCharacters);
}

TEST(MIMEPreview, ParametersInAnyCaseQuotedOrNot)
{
    EXPECT_EQ(MIME::previewText("Content-Type: text/plain; CHARSET = \"koi8-r\"\r\n\r\n\xf0\xd2\xc9", 100),
              QString::fromUtf8("При"));
    EXPECT_EQ(MIME::previewText("Content-Type: text/plain; Charset=koi8-r;format=flowed\r\n\r\n\xf0\xd2\xc9", 100),
              QString::fromUtf8("При"));
    // Without a boundary parameter the body is not split, even though it has delimiter lines.
    EXPECT_EQ(MIME::previewText("Content-Type: multipart/alternative\r\n\r\n--x\r\n\r\ntext\r\n--x--\r\n", 100), "");
}

TEST(MIMEStripHTML, RulesTable)
{
    struct Case {
        const char* name;
        const char* input;
        // In the last row the text between the two angle brackets counts as a tag and is lost.
        // References are decoded in one pass, so an escaped ampersand followed by lt; still reads
        // as a reference afterwards.
        const char* expected;
    } cases[] = {
        {"script across lines", "a<script>x\ny</script>b", "a b"},
        {"closing tag names the same element", "a<style>x</script>y</STYLE>b", "a b"},
        {"unclosed script stays text", "a<script>x", "a x"},
        {"header tag closed by head", "<header>x</head>y", "y"},
        {"line-ending tags", "a<br>b<br />c<BR/>d</p>e</DIV>f</tr>g</h2>h</li>i", "a\nb\nc\nd\ne\nf\ng\nh\ni"},
        {"other tags become spaces", "a<b>bold</b>c", "a bold c"},
        {"empty angle brackets stay", "a <> b", "a <> b"},
        {"tag spanning a line end", "a<span\nclass=x>b", "a b"},
        {"references", "&amp;lt; &quot;&#39;&apos;&nbsp;&copy;", "&lt; \"'' &copy;"},
        {"space runs and indentation", "  <p>  one\t\t two  </p>\n\t\tthree ", "one two\n\nthree"},
        {"angle brackets in text", "1 < 2 and 3 > 2", "1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MIME::stripHTML(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
}

TEST(MIMEStripHTML, AdversarialUnclosedScriptsStayLinear)
{
    const QByteArray open = "<script";
    QByteArray html;
    // Stops at 299999 bytes, 42857 copies of 7. If a search ran to the end of the text from each
    // opening, the time would grow with the square of the size.
    while (html.size() + open.size() <= 300000)
        html += open;
    const QByteArray header = "Content-Type: text/html\r\n\r\n";
    // Without any ">" no tag can end: the text stays as it is.
    EXPECT_EQ(MIME::previewText(header + html, 400000), QString::fromLatin1(html));
    // The first "<" up to the only ">" is one tag.
    EXPECT_EQ(MIME::previewText(header + html + "<p>tail</p>", 400000), "tail");

    QByteArray withEnds;
    while (withEnds.size() + 9 <= 300000)
        withEnds += "<script>x";
    const QString stripped = MIME::stripHTML(QString::fromLatin1(withEnds));
    EXPECT_TRUE(stripped.startsWith("x x x"));
    EXPECT_FALSE(stripped.contains(u'<'));
}

// A message in a set nobody knows shows its bytes as UTF-8 with replacement
// characters, never doubly decoded.
TEST(MIMEPreview, AnUnknownCharsetShowsReplacementCharacters)
{
    // The two U+FFFD already in the text stay as two, and the lone byte E9 adds a third.
    const QByteArray message = "Subject: x\r\nContent-Type: text/plain; charset=\"unknown-8bit\"\r\n\r\n"
                               "Pr\xef\xbf\xbd\xef\xbf\xbdvet, caf\xe9!\r\n";
    EXPECT_EQ(MIME::previewText(message, kPreviewCharacters), QStringLiteral("Pr\uFFFD\uFFFDvet, caf\uFFFD!"));
}
