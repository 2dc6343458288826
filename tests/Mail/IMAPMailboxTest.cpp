/*
 * Follows a mailbox from the server's LIST line to the choices made from it, without any server.
 * Names are decoded from modified UTF-7, lines become Mailbox values, and lists of those are
 * filtered for scanning, sorted for the menu or searched for the trash folder. The box helper
 * builds a mailbox from a raw name and decodes it with the parser's own function, so a fault in
 * decoding can show up in the later tests too.
 */
#include "Mail/IMAPClient.h"
#include "Mail/IMAPParser.h"
#include "Mail/MailError.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmora;
using IMAPParser::Mailbox;

namespace {

// Takes the raw name, as the server would send it. A name without an ampersand, such as "Кошче",
// comes out of the decoding unchanged, so both spellings can be used in the lists below.
Mailbox box(const QString& name, const QStringList& attributes = {})
{
    return Mailbox{name, IMAPParser::decodeModifiedUTF7(name), attributes};
}

QStringList names(const QList<Mailbox>& boxes)
{
    QStringList result;
    for (const auto& b : boxes)
        result.append(b.name);
    return result;
}

} // namespace

TEST(IMAPMailboxTest, ModifiedUTF7AsTable)
{
    // Valid runs between & and - are decoded, and "&-" stands for a plain ampersand. A run that is
    // unclosed, is not base64 or does not give whole UTF-16 text stays exactly as it came, so a
    // bad name is still shown and never raises an error. One run may hold several characters:
    // "&AMk-t&AOk-" and "&AMkAdADp-" both give "Été".
    struct Case {
        QString input;
        QString decoded;
    };
    const Case cases[] = {
        {QStringLiteral("&BB4EQgQ,BEAEMAQyBDsENQQ9BDg-"), QStringLiteral("Отправлени")},
        {QStringLiteral("Tom &- Jerry"), QStringLiteral("Tom & Jerry")},
        {QStringLiteral("Budget&"), QStringLiteral("Budget&")},
        {QStringLiteral("a&Zm9v"), QStringLiteral("a&Zm9v")},
        {QStringLiteral("x&!!!-y"), QStringLiteral("x&!!!-y")},
        {QStringLiteral("&AMk-t&AOk-"), QStringLiteral("Été")},
        {QStringLiteral("&AMkAdADp-"), QStringLiteral("Été")},
        {QStringLiteral("INBOX"), QStringLiteral("INBOX")},
        {QStringLiteral("odd &AM-."), QStringLiteral("odd &AM-.")},          // one byte: not UTF-16
        {QStringLiteral("lone &2AA-!"), QStringLiteral("lone &2AA-!")},       // unpaired surrogate
        {QStringLiteral("&2D3eAA-"), QString::fromUtf8("\xf0\x9f\x98\x80")}, // a surrogate pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(IMAPParser::decodeModifiedUTF7(c.input), c.decoded);
    }
}

TEST(IMAPMailboxTest, ListEntriesAsTable)
{
    using Part = IMAPLine::Part;
    // An empty mailbox means the line is well formed but is no LIST entry, which is not an error.
    // An entry needs five values: * LIST (\Marked) "/" has four and is passed over, and so is a
    // line whose third value is not a list.
    struct Case {
        const char* name;
        IMAPLine line;
        std::optional<Mailbox> mailbox;
    };
    const Case cases[] = {
        {"plain", IMAPLine(QStringLiteral("* LIST (\\HasNoChildren) \"/\" INBOX")),
         Mailbox{"INBOX", "INBOX", {"\\HasNoChildren"}}},
        {"noselect", IMAPLine(QStringLiteral("* LIST (\\Noselect \\HasChildren) \"/\" Projects")),
         Mailbox{"Projects", "Projects", {"\\Noselect", "\\HasChildren"}}},
        {"nil delimiter", IMAPLine(QStringLiteral("* LIST () NIL Archive")), Mailbox{"Archive", "Archive", {}}},
        {"lower-case keyword", IMAPLine(QStringLiteral("* list () \"/\" x")), Mailbox{"x", "x", {}}},
        {"quoted escapes", IMAPLine(QStringLiteral(R"(* LIST () "/" "a\"b")")), Mailbox{"a\"b", "a\"b", {}}},
        {"utf-7", IMAPLine(QStringLiteral("* LIST () \"/\" \"&BB4EQgQ,BEAEMAQyBDsENQQ9BDg-\"")),
         Mailbox{"&BB4EQgQ,BEAEMAQyBDsENQQ9BDg-", "Отправлени", {}}},
        {"literal name", IMAPLine({Part::text("* LIST () \"/\" "), Part::literal("a\r\nb"), Part::text("")}),
         Mailbox{"a\r\nb", "a\r\nb", {}}},
        {"lsub", IMAPLine(QStringLiteral("* LSUB (\\HasNoChildren) \"/\" INBOX")), std::nullopt},
        {"xlist", IMAPLine(QStringLiteral("* XLIST () \"/\" INBOX")), std::nullopt},
        {"exists", IMAPLine(QStringLiteral("* 3 EXISTS")), std::nullopt},
        {"four values", IMAPLine(QStringLiteral("* LIST (\\Marked) \"/\"")), std::nullopt},
        {"no attribute list", IMAPLine(QStringLiteral("* LIST x \"/\" INBOX")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IMAPParser::listEntry(c.line), c.mailbox);
    }
    // Here the parenthesis never closes, so the line cannot be split into values at all. That
    // throws, unlike the rows above, which can be read but do not match.
    EXPECT_THROW(IMAPParser::listEntry(IMAPLine(QStringLiteral("* LIST (\\Marked \"/\" x"))), MailError);
}

TEST(IMAPMailboxTest, ScannableMailboxes)
{
    // Special folders drop out by attribute, compared without regard to case ("\sent"), or by
    // name, including the decoded Bulgarian one. "Projects" goes because of \Noselect, while
    // "Work/Projects" stays.
    const QList<Mailbox> boxes = {
        box("INBOX"),
        box("INBOX/Spam"),
        box("Кошче"),
        box("Mine", {"\\sent"}),
        box("Projects", {"\\Noselect"}),
        box("Gone", {"\\NonExistent"}),
        box("Work/Projects"),
        box("[Gmail]/Important"),
        box("[Gmail]/Sent Mail"),
        box("[Gmail]", {"\\HasChildren"}),
        box("Bin", {"\\Trash"}),
        box("Notes"),
        box("&BBgENwQ,BEAEMARCBDUEPQQ4-"), // Изпратени
    };
    // The result keeps the order of the input. The parentheses around the QStringList stop the
    // macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(names(IMAPClient::scannableMailboxes(boxes)),
              (QStringList{"INBOX", "Work/Projects", "[Gmail]/Important", "[Gmail]/Sent Mail"}));
    EXPECT_TRUE(IMAPClient::scannableMailboxes({}).isEmpty());
}

// Whatever order the server lists its folders in, the menu shows INBOX
// first and the others in one order.
TEST(IMAPMailboxTest, MenuOrderPutsInboxFirst)
{
    // "Inbox" must come first although it is not in capitals. "Work" and "work" differ only in
    // case, so the order needs a second rule to tell them apart, or their places would depend on
    // the input.
    const QList<Mailbox> listed = {box("work"), box("Archive"), box("&BBAEQARFBDgEMg-"), box("Inbox"), box("Work"),
                                   box("Newsletters")};
    const QStringList expected = {"Inbox", "Archive", "Newsletters", "Work", "work", "Архив"};
    QList<Mailbox> shuffled = listed;
    for (int turn = 0; turn < int(listed.size()); ++turn) {
        SCOPED_TRACE(turn);
        EXPECT_EQ(names(IMAPClient::inMenuOrder(shuffled)), expected);
        // Rotating alone would keep the same neighbours, so two entries are swapped as well. Turn
        // 0 has "work" ahead of "Work"; turn 1 starts from Inbox, Архив, Archive, Work,
        // Newsletters, work, with the two the other way round.
        std::rotate(shuffled.begin(), shuffled.begin() + 1, shuffled.end());
        std::swap(shuffled[0], shuffled[2]);
    }
}

TEST(IMAPMailboxTest, TrashMailboxAsTable)
{
    // A selectable folder with the \Trash attribute beats any name; without one, the first known
    // name in list order is taken. \Noselect rules a folder out even when it carries \Trash. Names
    // count as a whole, so "[Gmail]/Trash" is found but "Archive/Trash" is not.
    struct Case {
        const char* name;
        QList<Mailbox> boxes;
        std::optional<QString> trash;
    };
    const Case cases[] = {
        {"attribute wins", {box("Deleted Items"), box("Bin", {"\\Trash"})}, QStringLiteral("Bin")},
        {"list order between names", {box("Deleted Items"), box("Trash")}, QStringLiteral("Deleted Items")},
        {"noselect trash passed over", {box("Bin", {"\\Trash", "\\Noselect"})}, std::nullopt},
        {"noselect trash, named fallback", {box("Bin", {"\\trash", "\\Noselect"}), box("Кошче")},
         QStringLiteral("Кошче")},
        {"gmail by whole name", {box("INBOX"), box("[Gmail]/Trash")}, QStringLiteral("[Gmail]/Trash")},
        {"last component does not count", {box("Archive/Trash")}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto trash = IMAPClient::trashMailbox(c.boxes);
        // Wrapping the name in an optional gives both branches one type, so a missing folder can
        // be compared with the table directly.
        EXPECT_EQ(trash ? std::optional<QString>(trash->name) : std::nullopt, c.trash);
    }
}
