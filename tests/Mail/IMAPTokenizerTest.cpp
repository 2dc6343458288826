/*
 * Feeds hand-built response lines to IMAPTokenizer and compares the values, or the exact protocol
 * error, that come out. A line is a row of text and literal parts, so literals appear as separate
 * bytes and not as a length in the text. Further tests bound how deep lists may nest, check the
 * printable form of a line, and cover the opposite direction, where quoted prepares text for a
 * command.
 */
#include "Mail/IMAPLine.h"
#include "Mail/IMAPParser.h"
#include "Mail/IMAPTokenizer.h"
#include "Mail/MailError.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Part = IMAPLine::Part;
IMAPValue atom(const char* text) { return IMAPValue::makeAtom(QString::fromUtf8(text)); }
// Serves for quoted strings and literals alike: the tables expect the same kind of value from
// both.
IMAPValue str(const QByteArray& bytes) { return IMAPValue::makeString(bytes); }
IMAPValue list(QList<IMAPValue> items) { return IMAPValue::makeList(std::move(items)); }

} // namespace

TEST(IMAPTokenizerTest, ValuesAsTable)
{
    struct Case {
        const char* name;
        IMAPLine line;
        QList<IMAPValue> values;
    };
    // NIL is recognised in any case but only as a whole atom, so NILS stays an atom. Inside square
    // brackets spaces and parentheses do not split, which keeps BODY[HEADER.FIELDS (FROM DATE)] in
    // one piece; a closing bracket with no opening one is an ordinary character. A literal made of
    // digits is still a string.
    const Case cases[] = {
        {"flags", IMAPLine(QStringLiteral("(\\Seen \\Flagged)")), {list({atom("\\Seen"), atom("\\Flagged")})}},
        {"empty list", IMAPLine(QStringLiteral("()")), {list({})}},
        {"nil forms", IMAPLine(QStringLiteral("nil Nil NIL NILS")),
         {IMAPValue::makeNil(), IMAPValue::makeNil(), IMAPValue::makeNil(), atom("NILS")}},
        {"escapes", IMAPLine(QStringLiteral(R"("a\"b\\c")")), {str("a\"b\\c")}},
        {"section atom and literal",
         IMAPLine({Part::text("BODY[HEADER.FIELDS (FROM DATE)] "), Part::literal("123456789012"), Part::text("")}),
         {atom("BODY[HEADER.FIELDS (FROM DATE)]"), str("123456789012")}},
        {"closing bracket at depth 0", IMAPLine(QStringLiteral("a]b c")), {atom("a]b"), atom("c")}},
        {"nested", IMAPLine(QStringLiteral("* 1 FETCH (UID 7 FLAGS (\\Seen) RFC822.SIZE 12)")),
         {atom("*"), atom("1"), atom("FETCH"),
          list({atom("UID"), atom("7"), atom("FLAGS"), list({atom("\\Seen")}), atom("RFC822.SIZE"), atom("12")})}},
        {"quoted keeps line breaks and high bytes", IMAPLine({Part::text("\"x\ry\xc3\xa9\"")}), {str("x\ry\xc3\xa9")}},
        {"spaces only", IMAPLine(QStringLiteral("   ")), {}},
        {"atom ends at literal", IMAPLine({Part::text("abc"), Part::literal("xy"), Part::text("")}),
         {atom("abc"), str("xy")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IMAPTokenizer tokenizer(c.line);
        EXPECT_EQ(tokenizer.values(), c.values);
        // Trailing spaces and the empty text part after a literal must be used up too, not just
        // the last value.
        EXPECT_TRUE(tokenizer.atEnd());
    }
}

TEST(IMAPTokenizerTest, BrokenSyntaxAsTable)
{
    struct Case {
        const char* name;
        IMAPLine line;
        QString error;
    };
    // A quoted string cannot run across a literal, so the closing quote in a later part does not
    // save the second row.
    const Case cases[] = {
        {"unterminated quote", IMAPLine(QStringLiteral("\"abc")), "unterminated quoted string"},
        {"quote before literal", IMAPLine({Part::text("\"ab"), Part::literal("x"), Part::text("\"")}),
         "unterminated quoted string"},
        {"backslash at end", IMAPLine(QStringLiteral("\"ab\\")), "unterminated quoted string"},
        {"unterminated list", IMAPLine(QStringLiteral("(a b")), "unterminated list"},
        {"spaces", IMAPLine(QStringLiteral("   ")), "unexpected end of response"},
        {"stray parenthesis", IMAPLine(QStringLiteral(")")), "unexpected closing parenthesis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IMAPTokenizer tokenizer(c.line);
        try {
            // Asks for exactly one value, so a line of spaces is an error here, while values()
            // above returns an empty list for the same line.
            tokenizer.value();
            ADD_FAILURE() << "no error";
        } catch (const MailError& error) {
            EXPECT_EQ(error, MailError::protocolError(c.error));
        }
    }
}

TEST(IMAPTokenizerTest, NestingIsBoundedAsTable)
{
    // `depth` lists, each holding the next, around one atom.
    const auto nested = [](int depth, bool closed) {
        // For example, nested(2, true) gives ((x)) and nested(2, false) gives ((x.
        return QByteArray(depth, '(') + "x" + (closed ? QByteArray(depth, ')') : QByteArray());
    };
    // The number is written out here while the rows count from maxNestingDepth, so a new limit
    // calls for a new text as well.
    const QString tooDeep = QStringLiteral("lists nested deeper than 100 levels");
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<QString> error;
    };
    // The megabyte row is never closed, yet it must report the depth and not an unterminated list:
    // reading stops at the limit, not at the end of the input. The bracket row has 10001 openings
    // and as many closings and counts as one atom of 20006 characters.
    const Case cases[] = {
        {"at the limit", nested(IMAPTokenizer::maxNestingDepth, true), std::nullopt},
        {"one level more", nested(IMAPTokenizer::maxNestingDepth + 1, true), tooDeep},
        {"ten thousand levels", nested(10000, true), tooDeep},
        {"a megabyte of openings", nested(1024 * 1024, false), tooDeep},
        {"inside a FETCH answer", "* 1 FETCH (UID 1 X " + nested(10000, true) + ")", tooDeep},
        {"brackets are no lists", "BODY[" + QByteArray(10000, '[') + QByteArray(10001, ']'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IMAPLine line({Part::text(c.text)});
        IMAPTokenizer tokenizer(line);
        try {
            const QList<IMAPValue> values = tokenizer.values();
            ASSERT_FALSE(c.error.has_value()) << "no error";
            ASSERT_EQ(values.size(), 1);
            int depth = 0;
            const IMAPValue* value = &values.first();
            // Follows the first item of each list down to the atom. This relies on no list being
            // empty, which holds because the innermost one contains x.
            for (; value->kind == IMAPValue::Kind::list; value = &value->list.first())
                ++depth;
            // Two rows get this far. The one at the limit must show its full depth around a text
            // of one character; the bracket row must show depth 0 and its whole input as the text.
            EXPECT_EQ(depth, c.text.startsWith('(') ? IMAPTokenizer::maxNestingDepth : 0);
            EXPECT_EQ(value->text().value_or(QString()).size(), c.text.startsWith('(') ? 1 : c.text.size());
        } catch (const MailError& error) {
            // Has to come before the comparison, which dereferences c.error; a row that expected
            // no error stops here with the message.
            ASSERT_TRUE(c.error.has_value()) << error.what();
            EXPECT_EQ(error, MailError::protocolError(*c.error));
        }
    }
}

TEST(IMAPLineTest, DescriptionShowsLiteralLengthsOnly)
{
    // A literal is described by its byte count, so "hello" becomes {5} and the empty one {0}, and
    // its content stays out of the description.
    const IMAPLine line({Part::text("* 3 FETCH (BODY[HEADER] "), Part::literal("hello"), Part::text(" X "),
                         Part::literal(""), Part::text(")")});
    EXPECT_EQ(line.description(), QStringLiteral("* 3 FETCH (BODY[HEADER] {5} X {0})"));
    // The byte 0xFF is not valid UTF-8, so it shows as the replacement character U+FFFD.
    EXPECT_EQ(IMAPLine({Part::text("a\xff")}).description(), QString::fromUtf8("a\xef\xbf\xbd"));
}

TEST(IMAPParserTest, QuotingAsTable)
{
    struct Case {
        QString input;
        QString quoted;
    };
    // Only the quote and the backslash gain a backslash. Cyrillic text and a tab pass through as
    // they are, so quoted does not encode mailbox names into modified UTF-7.
    const Case cases[] = {
        {QStringLiteral(R"(pa"ss\word)"), QStringLiteral(R"("pa\"ss\\word")")},
        {QString(), QStringLiteral(R"("")")},
        {QStringLiteral("Отправлени"), QStringLiteral("\"Отправлени\"")},
        {QStringLiteral("a\tb"), QStringLiteral("\"a\tb\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(IMAPParser::quoted(c.input), c.quoted);
    }
    // A line break would end the command early: the third text would leave "A2 DELETE INBOX" as a
    // command of its own. NUL is refused as well, and QString(QChar(0)) makes a string of length
    // one that holds it.
    for (const QString& refused : {QStringLiteral("a\rb"), QStringLiteral("a\nb"), QStringLiteral("x\r\nA2 DELETE INBOX"),
                                   QString(QChar(0))}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_THROW(IMAPParser::quoted(refused), MailError);
    }
}
