/*
 * Drives the real IMAP client and transport over local sockets against a server that plays a
 * scripted conversation. Each script has to follow the client's order of commands: signing in uses
 * the tags A0001 to A0003, so a test's own first command is A0004, or A0005 after the SELECT that
 * AfterSelect performs. The tests compare the parsed answer or the thrown MailError, and many then
 * check the lines the server received, which shows what was sent and, above all, what was not.
 */
#include "Mail/IMAPClient.h"
#include "Mail/IMAPTransport.h"
#include "Mail/MailError.h"
#include "Store/ToolError.h"
#include "ScriptedIMAPServer.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::ScriptedIMAPServer;
using velmora::test::ScriptedPeer;
using namespace std::chrono_literals;

namespace {

// An upper bound, not a delay: a test comes near it only if the client waits for bytes that never
// arrive.
constexpr auto kTimeout = 5s;

MailAccount account(quint16 port, const QString& user = QStringLiteral("bob"))
{
    return MailAccount(QUuid::createUuid(), QStringLiteral("bob@example.com"), QStringLiteral("127.0.0.1"), port, user);
}

// Runs `f` and returns the MailError it throws. If nothing is thrown, the failure is recorded here
// and the returned error is only a filler; an exception of another type goes on to the test
// framework.
template <typename F>
MailError mailErrorOf(F&& f)
{
    try {
        f();
    } catch (const MailError& error) {
        return error;
    }
    ADD_FAILURE() << "no MailError";
    return MailError::cancelled();
}

} // namespace

TEST(IMAPClientTest, SignInUsesTagsAndQuotesThePassword)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) {
        peer.signIn();
        peer.readLine();
        // The lower-case status must come back as "OK", with the text after it unchanged.
        peer.send("A0004 ok Noop done\r\n");
        peer.readLine();
        peer.send("* BYE bye\r\nA0005 OK out\r\n");
    });
    IMAPClient client(account(server.port()), kTimeout);
    // A quote and a backslash are the two characters that need escaping in a quoted string: p"a\ss
    // goes out as "p\"a\\ss".
    client.connect(QStringLiteral(R"(p"a\ss)"));
    EXPECT_EQ(client.capabilities(), (QSet<QString>{"IMAP4REV1", "UIDPLUS", "MOVE"}));
    const auto reply = client.command(QStringLiteral("NOOP"));
    EXPECT_EQ(reply.status, QStringLiteral("OK"));
    EXPECT_EQ(reply.text, QStringLiteral("Noop done"));
    client.logout();
    // The capabilities are asked for again after the login, as a server may offer others then;
    // that is why the first free tag is A0004.
    EXPECT_EQ(server.received(),
              (QList<QByteArray>{"A0001 CAPABILITY", R"(A0002 LOGIN "bob" "p\"a\\ss")", "A0003 CAPABILITY", "A0004 NOOP",
                                 "A0005 LOGOUT"}));
}

TEST(IMAPClientTest, RepliesAsTable)
{
    struct Case {
        const char* name;
        QByteArray reply; // the server's answer to A0004
        // Unset when the reply is to be accepted; only then is `untagged` compared.
        std::optional<MailError> error;
        QStringList untagged;
    };
    // A refusal names only the first two words of the command, split at spaces, hence the folder
    // name cut to "Missing. An unknown status word is handled like a refusal. The largest literal
    // allowed is 64 MiB, 67108864 bytes, so the oversized case announces one byte more; neither it
    // nor the negative one sends any content, as the number alone has to be refused.
    const Case cases[] = {
        {"other tag collected", "A0002 OK late\r\n* 1 EXISTS\r\nA0004 OK\r\n", std::nullopt,
         {"A0002 OK late", "* 1 EXISTS"}},
        {"refused", "A0004 NO [TRYCREATE] No such folder\r\n",
         MailError::commandFailed("SELECT \"Missing", "[TRYCREATE] No such folder"), {}},
        {"bad status word", "A0004 WHAT is this\r\n", MailError::commandFailed("SELECT \"Missing", "is this"), {}},
        {"bye", "* BYE shutting down\r\n", MailError::connectionFailed("* BYE shutting down"), {}},
        {"empty literal", "* 1 FETCH (BODY[] {0}\r\n)\r\nA0004 OK\r\n", std::nullopt, {"* 1 FETCH (BODY[] {0})"}},
        {"non-synchronising literal and two per line", "* 1 FETCH (A {5+}\r\nhello B {3}\r\nabc)\r\nA0004 OK\r\n",
         std::nullopt, {"* 1 FETCH (A {5} B {3})"}},
        {"braces that are no literal", "* OK {abc}\r\n* OK {}\r\nA0004 OK\r\n", std::nullopt, {"* OK {abc}", "* OK {}"}},
        {"bare LF inside a line", "* OK a\nb\r\nA0004 OK\r\n", std::nullopt, {"* OK a\nb"}},
        {"negative literal", "* 1 FETCH (BODY[] {-1}\r\n", MailError::protocolError("literal of -1 bytes announced"), {}},
        {"oversized literal", "* 1 FETCH (BODY[] {67108865}\r\n",
         MailError::protocolError("literal of 67108865 bytes announced"), {}},
        {"closed after the last line", "* 1 EXISTS\r\n",
         MailError::connectionFailed("the server closed the connection"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Chosen by the case's name, so renaming that case changes what it tests. Without the
        // explicit close the connection stays open after the script, and the client would time out
        // instead.
        const bool closeAfter = QByteArray(c.name).startsWith("closed");
        ScriptedIMAPServer server([&](ScriptedPeer& peer) {
            peer.signIn();
            peer.readLine();
            peer.send(c.reply);
            if (closeAfter)
                peer.close();
        });
        IMAPClient client(account(server.port()), kTimeout);
        client.connect(QStringLiteral("pw"));
        try {
            const auto reply = client.command(QStringLiteral("SELECT \"Missing box\""));
            // An accepted reply where an error was expected fails here; the opposite is caught by
            // the ASSERT below.
            EXPECT_FALSE(c.error.has_value());
            QStringList untagged;
            // The description gives a literal by its length only, {5+} as {5}; the bytes
            // themselves are compared in LiteralsKeepTheirBytes.
            for (const auto& line : reply.untagged)
                untagged.append(line.description());
            EXPECT_EQ(untagged, c.untagged);
        } catch (const MailError& error) {
            ASSERT_TRUE(c.error.has_value()) << error.what();
            EXPECT_EQ(error, *c.error) << error.what();
        }
    }
}

TEST(IMAPClientTest, LiteralsKeepTheirBytes)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) {
        peer.signIn();
        peer.readLine();
        // The seven bytes are "ab", CR, LF, "cd" and the parenthesis: neither the line break nor
        // the parenthesis may end anything while the literal is being counted off.
        peer.send("* 1 FETCH (BODY[] {7}\r\nab\r\ncd) X {0}\r\n)\r\nA0004 OK\r\n");
    });
    IMAPClient client(account(server.port()), kTimeout);
    client.connect(QStringLiteral("pw"));
    const auto reply = client.command(QStringLiteral("UID FETCH 1 BODY[]"));
    using Part = IMAPLine::Part;
    ASSERT_EQ(reply.untagged.size(), 1);
    // The empty literal stays a part of its own, so the parts still alternate between text and
    // literal.
    EXPECT_EQ(reply.untagged[0], IMAPLine({Part::text("* 1 FETCH (BODY[] "), Part::literal("ab\r\ncd)"),
                                           Part::text(" X "), Part::literal(""), Part::text(")")}));
}

TEST(IMAPClientTest, SplitGreetingAndCapabilitiesFromUntaggedLinesOnly)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) {
        // Sent in two pieces: the client has to collect a line until its CR LF, however the bytes
        // arrive.
        peer.send("* OK [CAPABILITY IMAP4rev1 LOGINDISABLED] gree");
        peer.send("ting\r\n");
        peer.readLine();
        // The greeting and the tagged status both list LOGINDISABLED, the untagged line does not.
        // The sign-in goes on only if the untagged line is the one that counts; its lower-case
        // names must be understood as well.
        peer.send("* capability imap4rev1 idle\r\nA0001 OK [CAPABILITY IMAP4rev1 LOGINDISABLED] done\r\n");
        peer.readLine();
        peer.send("A0002 OK\r\n");
        peer.readLine();
        peer.send("* OK [CAPABILITY IMAP4rev1 UIDPLUS] x\r\nA0003 OK\r\n");
    });
    IMAPClient client(account(server.port()), kTimeout);
    client.connect(QStringLiteral("pw"));
    // The list from A0003 replaces the earlier one instead of adding to it, so IDLE is gone.
    EXPECT_EQ(client.capabilities(), (QSet<QString>{"IMAP4REV1", "UIDPLUS"}));
}

TEST(IMAPClientTest, SignInRefusalsAsTable)
{
    struct Case {
        const char* name;
        QByteArray greeting;
        QByteArray capability;
        QString user;
        QString password;
        MailError error;
        // The complete lines expected at the server; without a LOGIN among them, no password has
        // left the client.
        QList<QByteArray> received;
    };
    const QString passwordSentence = QStringLiteral(
        "Sign-in failed: the password contains characters this app cannot send; use an app password");
    // The user name and password are checked before the LOGIN line is sent. Otherwise a line break
    // inside them would end that line early, and the server would take the rest, such as "A9
    // DELETE INBOX", for a command of its own. A password that cannot be sent gets a sentence
    // meant for the user, a user name with a line break a protocol error.
    const Case cases[] = {
        {"bye greeting", "* BYE go away\r\n", "", "bob", "pw", MailError::protocolError("* BYE go away"), {}},
        {"login disabled", "* OK hi\r\n", "* CAPABILITY IMAP4rev1 LOGINDISABLED\r\nA0001 OK\r\n", "bob", "pw",
         MailError::unsupported("This server does not allow password sign-in on this connection."),
         {"A0001 CAPABILITY"}},
        {"tab in password", "* OK hi\r\n", "A0001 OK\r\n", "bob", "a\tb", MailError::unsupported(passwordSentence),
         {"A0001 CAPABILITY"}},
        {"line break in password", "* OK hi\r\n", "A0001 OK\r\n", "bob", "a\r\nA9 DELETE INBOX",
         MailError::unsupported(passwordSentence), {"A0001 CAPABILITY"}},
        {"accent in password", "* OK hi\r\n", "A0001 OK\r\n", "bob", QStringLiteral("pässword"),
         MailError::unsupported(passwordSentence), {"A0001 CAPABILITY"}},
        {"line break in user name", "* OK hi\r\n", "A0001 OK\r\n", "bob\r\nA0002 DELETE INBOX", "pw",
         MailError::protocolError("line break or NUL in a command argument"), {"A0001 CAPABILITY"}},
        {"refused login", "* OK hi\r\n", "A0001 OK\r\n", "bob", "wrong",
         MailError::authenticationFailed("[AUTHENTICATIONFAILED] Invalid credentials"),
         {"A0001 CAPABILITY", R"(A0002 LOGIN "bob" "wrong")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIMAPServer server([&](ScriptedPeer& peer) {
            peer.send(c.greeting);
            // An empty capability answer marks the case that already ends at the greeting.
            if (c.capability.isEmpty())
                return;
            peer.readLine();
            peer.send(c.capability);
            // In the cases refused by the client no LOGIN follows; this read then ends when the
            // client closes the connection.
            if (peer.readLine().startsWith("A0002 LOGIN"))
                peer.send("A0002 NO [AUTHENTICATIONFAILED] Invalid credentials\r\n");
        });
        {
            IMAPClient client(account(server.port(), c.user), kTimeout);
            const MailError error = mailErrorOf([&] { client.connect(c.password); });
            EXPECT_EQ(error, c.error);
            // The server's refusal is passed on to the user, but the rejected password must not
            // appear in it.
            EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("wrong")));
        } // the client closes its connection here
        EXPECT_EQ(server.received(), c.received);
    }
}

TEST(IMAPClientTest, SilentServerTimesOut)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) { peer.signIn(); });
    // Kept short because this test really waits the time-out through.
    IMAPClient client(account(server.port()), 1s);
    client.connect(QStringLiteral("pw"));
    EXPECT_EQ(mailErrorOf([&] { client.command(QStringLiteral("NOOP")); }), MailError::timeout());
    // The time-out ended the connection: later reads fail too, LOGOUT
    // returns at once.
    EXPECT_EQ(mailErrorOf([&] { client.command(QStringLiteral("NOOP")); }), MailError::timeout());
    // Turns the lasting time-out into the ordinary unconnected state, which the next command
    // reports.
    client.logout();
    EXPECT_EQ(mailErrorOf([&] { client.command(QStringLiteral("NOOP")); }), MailError::connectionFailed("not connected"));
}

TEST(IMAPClientTest, TagsGrowPastFourDigits)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) {
        // Every answer at once; the client reads them in order.
        QByteArray answers = "* OK hi\r\n";
        // Pads to at least four digits and never cuts: 1 becomes A0001, 10000 becomes A10000.
        for (int tag = 1; tag <= 10000; ++tag)
            answers += QStringLiteral("A%1 OK\r\n").arg(tag, 4, 10, QLatin1Char('0')).toLatin1();
        // The script reads nothing itself, yet the server still records the lines that come in,
        // which the checks below rely on.
        peer.send(answers);
    });
    IMAPClient client(account(server.port()), kTimeout);
    client.connect(QStringLiteral("pw"));
    // Tags 1 to 3 went to the sign-in, so these are the 9996 commands from A0004 to A9999.
    for (int i = 4; i < 10000; ++i)
        client.command(QStringLiteral("NOOP"));
    EXPECT_EQ(client.tagCounter(), 9999);
    client.command(QStringLiteral("NOOP"));
    const auto received = server.received();
    EXPECT_EQ(received.size(), 10000);
    EXPECT_EQ(received.last(), QByteArray("A10000 NOOP"));
}

TEST(IMAPClientTest, CommandWithLineBreakSendsNothing)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) { peer.signIn(); });
    IMAPClient client(account(server.port()), kTimeout);
    client.connect(QStringLiteral("pw"));
    // A second command after the break, a bare LF at the end and a NUL: each has to be refused
    // before anything is written.
    for (const QString& text : {QStringLiteral("SELECT x\r\nA9 DELETE INBOX"), QStringLiteral("NOOP\n"),
                                QStringLiteral("NOOP") + QChar(0)}) {
        EXPECT_EQ(mailErrorOf([&] { client.command(text); }), MailError::protocolError("line break or NUL in a command"));
    }
    // LOGOUT still goes out: refusing a command text does not cost the connection, unlike a bad
    // answer from the server.
    client.logout();
    EXPECT_EQ(server.received().size(), 4); // sign-in and LOGOUT only
}

TEST(IMAPClientTest, ClientWithoutConnection)
{
    IMAPClient client(account(993), kTimeout);
    // Allowed without a connection, and does nothing.
    client.logout();
    EXPECT_EQ(mailErrorOf([&] { client.command(QStringLiteral("NOOP")); }), MailError::connectionFailed("not connected"));
    // An account with port 0 can be given to a client; the error comes with connect().
    IMAPClient noPort(MailAccount(QUuid::createUuid(), "a@b.c", "127.0.0.1", 0, std::nullopt), kTimeout);
    EXPECT_EQ(mailErrorOf([&] { noPort.connect("pw"); }), MailError::invalidServer("127.0.0.1:0"));
    // The transport refuses an empty host in its constructor, before any open(). The error shows
    // host and port joined by a colon, so here only ":993" is left.
    EXPECT_EQ(mailErrorOf([] { IMAPTransport(QString(), 993, kTimeout); }), MailError::invalidServer(":993"));
}

TEST(IMAPTransportTest, LoopbackNamesAreThePlainOnes)
{
    for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "::1"})
        EXPECT_FALSE(IMAPTransport(QString::fromLatin1(host), 143, kTimeout).usesTls()) << host;
    for (const char* host : {"127.0.0.2", "imap.example.com", "localhost.example.com", "::2"})
        EXPECT_TRUE(IMAPTransport(QString::fromLatin1(host), 993, kTimeout).usesTls()) << host;
}

TEST(IMAPTransportTest, OversizedLineFails)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) {
        peer.send("* OK ");
        const QByteArray chunk(1024 * 1024, 'x');
        // Up to 17 chunks of 1 MiB, one more than the limit, and no line end among them: the limit
        // has to work on an unfinished line. The loop stops early once the client has hung up.
        for (int i = 0; i <= 16 && !peer.closed(); ++i)
            peer.send(chunk);
    });
    IMAPTransport transport(QStringLiteral("127.0.0.1"), server.port(), kTimeout);
    transport.open();
    EXPECT_EQ(mailErrorOf([&] { transport.readLine(); }), MailError::protocolError("response line longer than 16 MiB"));
    transport.close();
}

namespace {

// A conversation with a signed-in client that has selected INBOX (A0004):
// the server answers the next command (A0005) with `answer`, then reads on.
struct AfterSelect {
    // The script owns its answer, so the caller's bytes need not live on. When the constructor
    // returns, INBOX is selected and the client's next command is the one answered.
    explicit AfterSelect(QByteArray answer)
        : server([answer = std::move(answer)](ScriptedPeer& peer) {
              peer.signIn();
              peer.readLine();
              peer.send("* 2 EXISTS\r\nA0004 OK selected\r\n");
              peer.readLine();
              peer.send(answer);
          }),
          client(account(server.port()), kTimeout)
    {
        client.connect(QStringLiteral("pw"));
        client.select(QStringLiteral("INBOX"));
    }

    // The lines the client sent after the SELECT, once it has logged out.
    QList<QByteArray> commands()
    {
        // Sends LOGOUT only over a live connection: after one answered command the list has two
        // lines, but just one if the client had dropped the connection.
        client.logout();
        // Leaves out the three sign-in commands and the SELECT.
        return server.received().mid(4);
    }

    // Declared before the client, which needs its port; members are destroyed in reverse, so the
    // client closes its connection before the server goes.
    ScriptedIMAPServer server;
    IMAPClient client;
};

// A FETCH answer line for `uid` with `item` followed by a literal of `body`.
QByteArray fetchAnswer(int sequence, const QByteArray& uid, const QByteArray& item, const QByteArray& body)
{
    // An empty `uid` leaves the item out altogether, for answers that do not say which message
    // they belong to.
    const QByteArray uidItem = uid.isEmpty() ? QByteArray() : "UID " + uid + ' ';
    // The length is taken from the body, so the literal is well-formed: sequence 2, UID 42, BODY[]
    // and "hi" give "* 2 FETCH (UID 42 BODY[] {2}", CR LF, "hi)".
    return "* " + QByteArray::number(sequence) + " FETCH (" + uidItem + item + " {" + QByteArray::number(body.size())
        + "}\r\n" + body + ")\r\n";
}

const QByteArray kHeaderItem = "BODY[HEADER.FIELDS (FROM SUBJECT)]";

// The empty line at the end closes the header block, as in a real message.
QByteArray header(const char* subject) { return "From: a@example.com\r\nSubject: " + QByteArray(subject) + "\r\n\r\n"; }

QByteArray rawMessage(const char* text) { return "Subject: x\r\n\r\n" + QByteArray(text) + "\r\n"; }

} // namespace

TEST(IMAPClientTest, DeeplyNestedAnswerFailsAndClosesTheConnection)
{
    // Every parenthesis is closed, so nothing but the depth is wrong with the answer. A parser
    // that called itself once per level without a limit could exhaust the stack here.
    const QByteArray deep = QByteArray(10000, '(') + QByteArray(10000, ')');
    struct Case {
        const char* name;
        QByteArray answer;
        std::function<void(IMAPClient&)> call;
    };
    // Summaries, preview and folder list each read lists in their answers, so the limit is checked
    // for all three.
    const Case cases[] = {
        {"summaries", "* 1 FETCH (UID 1 X " + deep + ")\r\nA0005 OK\r\n",
         [](IMAPClient& c) { c.fetchSummaries({1}); }},
        {"preview", "* 1 FETCH (UID 1 BODY[] " + deep + ")\r\nA0005 OK\r\n",
         [](IMAPClient& c) { c.previewText(1, 1000); }},
        {"folders", "* LIST " + deep + " \"/\" INBOX\r\nA0005 OK\r\n", [](IMAPClient& c) { c.mailboxes(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfterSelect conversation(c.answer);
        const MailError error = mailErrorOf([&] { c.call(conversation.client); });
        EXPECT_EQ(error, MailError::protocolError("lists nested deeper than 100 levels"));
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("Unexpected answer from the mail server: lists nested deeper than 100 levels"));
        // The parse error itself closed the connection; no logout() has been called yet.
        EXPECT_EQ(mailErrorOf([&] { conversation.client.command(QStringLiteral("NOOP")); }),
                  MailError::connectionFailed("not connected"));
        // Closed without LOGOUT: nothing more was said to that server.
        const auto commands = conversation.commands();
        ASSERT_EQ(commands.size(), 1);
        EXPECT_TRUE(commands[0].startsWith("A0005 ")) << commands[0].constData();
    }
}

TEST(IMAPClientTest, SummariesTakeOnlyTheUIDsAskedFor)
{
    AfterSelect conversation(fetchAnswer(1, "7", kHeaderItem, header("Seven")) // never asked for
                             + fetchAnswer(2, "2", kHeaderItem, header("Two"))
                             + fetchAnswer(3, "", kHeaderItem, header("Nobody's")) // a header without a UID
                             + "* 2 FETCH (FLAGS (\\Seen))\r\n"                      // unsolicited news of flags
                             + "* 9 FETCH (UID 9 FLAGS (\\Seen))\r\n"                // the same, of another message
                             + fetchAnswer(4, "1", kHeaderItem, header("One")) + "A0005 OK\r\n");
    // UIDs 1 and 2 are asked for. The answers for UID 7 and for no UID carry a header that cannot
    // be used, which makes two ignored ones; lines with flags only are ordinary news and are not
    // counted.
    const QList<MailMessage> messages = conversation.client.fetchSummaries({1, 2});
    QStringList got;
    for (const MailMessage& m : messages)
        got.append(QString::number(m.uid) + u' ' + m.subject);
    // The messages come in the order of the answers, not of the request.
    EXPECT_EQ(got, (QStringList{"2 Two", "1 One"}));
    EXPECT_EQ(conversation.client.ignoredAnswers(), 2);
    // Neighbouring UIDs are joined into a range, and PEEK keeps the server from marking the
    // messages as read.
    EXPECT_EQ(conversation.commands().first(),
              QByteArray("A0005 UID FETCH 1:2 (UID FLAGS RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER.FIELDS (FROM SUBJECT "
                         "DATE LIST-UNSUBSCRIBE LIST-ID PRECEDENCE AUTO-SUBMITTED)])"));
}

TEST(IMAPClientTest, SummariesInSlicesKeepEachSliceToItsOwnUIDs)
{
    const QByteArray items = " (UID FLAGS RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE "
                             "LIST-UNSUBSCRIBE LIST-ID PRECEDENCE AUTO-SUBMITTED)])";
    struct Case {
        const char* name;
        bool stopAfterFirst;
        QList<QByteArray> commands;  // after the SELECT, before LOGOUT
        // Written as count, colon, then UID and subject of each message: "2: 2 Two, 1 One".
        QStringList slices;          // one line per slice handed over
        int ignored;
    };
    const Case cases[] = {
        {"all slices", false, {"A0005 UID FETCH 1:2" + items, "A0006 UID FETCH 3" + items, "A0007 LOGOUT"},
         {"2: 2 Two, 1 One", "1: 3 Three"}, 1},
        // The second slice was already asked for; its answer is not waited
        // for, and with the stop requested the connection closes without
        // a LOGOUT.
        {"stopped after the first", true, {"A0005 UID FETCH 1:2" + items, "A0006 UID FETCH 3" + items},
         {"2: 2 Two, 1 One"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Here `stop` is a copy of the case's flag, not the stop source declared further down.
        ScriptedIMAPServer server([stop = c.stopAfterFirst](ScriptedPeer& peer) {
            peer.signIn();
            peer.readLine();
            peer.send("* 3 EXISTS\r\nA0004 OK selected\r\n");
            peer.readLine();
            // UID 3 belongs to the next slice: not this one's to take.
            peer.send(fetchAnswer(1, "3", kHeaderItem, header("Early")) + fetchAnswer(2, "2", kHeaderItem, header("Two"))
                      + fetchAnswer(3, "1", kHeaderItem, header("One")) + "A0005 OK\r\n");
            // Read in both cases: the request for the second slice arrives even when the client is
            // about to stop.
            peer.readLine();
            if (stop)
                return;
            // The same UID 3 that was ignored as "Early" is taken now, because this slice asked
            // for it.
            peer.send(fetchAnswer(3, "3", kHeaderItem, header("Three")) + "A0006 OK\r\n");
        });
        std::stop_source stop;
        IMAPClient client(account(server.port()), kTimeout, stop.get_token());
        client.connect(QStringLiteral("pw"));
        client.select(QStringLiteral("INBOX"));
        QStringList slices;
        const auto take = [&] {
            // With slices of two, the UIDs 1, 2 and 3 become 1:2 and 3.
            client.fetchSummaries({1, 2, 3}, 2, [&](QList<MailMessage>&& summaries, qsizetype count) {
                QStringList got;
                for (const MailMessage& m : summaries)
                    got.append(QString::number(m.uid) + u' ' + m.subject);
                slices.append(QString::number(count) + QStringLiteral(": ") + got.join(QStringLiteral(", ")));
                // Requested from inside the callback, so the stop falls exactly between the first
                // slice and the wait for the second.
                if (c.stopAfterFirst)
                    stop.request_stop();
            });
        };
        if (c.stopAfterFirst) {
            try {
                take();
                ADD_FAILURE() << "not cancelled";
            } catch (const ToolError& error) {
                EXPECT_EQ(error.kind(), ToolError::Kind::cancelled);
            }
        } else {
            take();
        }
        EXPECT_EQ(slices, c.slices);
        EXPECT_EQ(client.ignoredAnswers(), c.ignored);
        // After the stop this sends nothing; in the other case it is the A0007 in the expected
        // commands.
        client.logout();
        EXPECT_EQ(server.received().mid(4), c.commands);
    }
}

TEST(IMAPClientTest, PreviewShowsOnlyTheMessageAskedFor)
{
    struct Case {
        const char* name;
        QByteArray answer;
        QString text;
        int ignored;
    };
    // An answer for another UID, or for none, must never be shown as message 42: the preview is
    // then empty, without an error, and the answer is counted as ignored. The line with flags only
    // is not counted.
    const Case cases[] = {
        {"another message first", fetchAnswer(1, "43", "BODY[]", rawMessage("forty-three"))
                                      + fetchAnswer(2, "42", "BODY[]", rawMessage("forty-two")),
         "forty-two", 1},
        {"another message only", fetchAnswer(1, "43", "BODY[]", rawMessage("forty-three")), "", 1},
        {"a body without a UID", fetchAnswer(1, "", "BODY[]", rawMessage("whose?")), "", 1},
        {"the message asked for", "* 3 FETCH (FLAGS (\\Seen))\r\n" + fetchAnswer(2, "42", "BODY[]", rawMessage("mine")),
         "mine", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfterSelect conversation(c.answer + "A0005 OK\r\n");
        EXPECT_EQ(conversation.client.previewText(42, 1000), c.text);
        EXPECT_EQ(conversation.client.ignoredAnswers(), c.ignored);
        // Asks for at most 1000 bytes from offset 0, without marking the message as read.
        EXPECT_EQ(conversation.commands().first(), QByteArray("A0005 UID FETCH 42 (BODY.PEEK[]<0.1000>)"));
    }
}

TEST(IMAPClientTest, OneLongLineIsRefusedWhileItComesIn)
{
    // A preview of 1000 bytes answered by one line of 15 MiB. The server
    // sends its first 2 MiB, then waits for the client to close before
    // sending the rest: a client that read the line whole before counting
    // it would wait for the rest until it timed out.
    constexpr qint64 previewLimit = 1000 + IMAPClient::responseAllowanceBytes;
    // Below the 16 MiB that the transport allows for a line, so it has to be the limit of the
    // response that refuses it.
    constexpr qsizetype total = 15 * 1024 * 1024;
    // Has to be more than previewLimit; with less, the client would rightly wait for the rest.
    constexpr qsizetype first = 2 * 1024 * 1024;
    ScriptedIMAPServer server([](ScriptedPeer& peer) {
        peer.signIn();
        peer.readLine();
        peer.send("* 2 EXISTS\r\nA0004 OK selected\r\n");
        peer.readLine();
        peer.send("* 1 FETCH (UID 42 X " + QByteArray(first, 'x'));
        // No command is expected here: the read only waits until the client has closed the
        // connection.
        peer.readLine();
        peer.send(QByteArray(total - first, 'x') + ")\r\nA0005 OK\r\n");
    });
    IMAPClient client(account(server.port()), kTimeout);
    client.connect(QStringLiteral("pw"));
    client.select(QStringLiteral("INBOX"));
    EXPECT_EQ(mailErrorOf([&] { client.previewText(42, 1000); }),
              MailError::protocolError(QStringLiteral("response longer than %1 bytes").arg(previewLimit)));
    // The connection was dropped: nothing more goes out, no LOGOUT either.
    client.logout();
    EXPECT_EQ(server.received().mid(4), QList<QByteArray>{"A0005 UID FETCH 42 (BODY.PEEK[]<0.1000>)"});
}

TEST(IMAPTransportTest, LineAtTheCallersLimitPassesOneMoreByteIsRefused)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) { peer.send("* OK 12345\r\n* OK 123456\r\n"); });
    IMAPTransport transport(QStringLiteral("127.0.0.1"), server.port(), kTimeout);
    transport.open();
    // "* OK 12345" is ten bytes long; the CR LF is not counted.
    EXPECT_EQ(transport.readLineWithin(10), std::optional<QByteArray>("* OK 12345"));
    // The caller's own limit is reported as an empty optional, not thrown like the fixed 16 MiB
    // limit.
    EXPECT_EQ(transport.readLineWithin(10), std::nullopt);
    transport.close();
}

TEST(IMAPClientTest, ResponseLargerThanItsCommandCanNeedFails)
{
    // What each command may take: the preview of 1000 bytes and the
    // summaries of two messages, each with the allowance for other lines.
    constexpr qint64 previewLimit = 1000 + IMAPClient::responseAllowanceBytes;
    constexpr qint64 summaryLimit = 2 * IMAPClient::maxSummaryBytes + IMAPClient::responseAllowanceBytes;
    const QByteArray kShortHeader = "Subject: s\r\n\r\n";
    const QByteArray chunk(64 * 1024, 'x');
    QByteArray manyLiterals;
    // Each literal is only 64 KiB, far below the limit for one literal, so just the running total
    // can refuse the answer.
    for (int i = 0; i < 40; ++i) // 2.5 MiB in all
        manyLiterals += fetchAnswer(1, "1", "BODY[]", chunk);
    // Line, literal, closing parenthesis and tagged status add up to the
    // limit exactly: the line is counted without its CR LF.
    const QByteArray line = "* 1 FETCH (UID 42 BODY[] {";
    const QByteArray status = "A0005 OK";
    // Builds an answer of exactly `limit` counted bytes, plus `extra` in the body. The frame takes
    // 8 for the status, 26 for the line up to the brace and 1 each for the closing brace and
    // parenthesis, 36 in all, and then the digits of the length.
    const auto exactly = [&](qint64 limit, qint64 extra) {
        qint64 length = limit - status.size() - 1 - line.size() - 1;
        // The digits are counted before they are subtracted, so this relies on the length having
        // as many digits afterwards.
        length -= QByteArray::number(length).size(); // the digits inside the braces
        const QByteArray body = kShortHeader + QByteArray(length + extra - kShortHeader.size(), 'y');
        return line + QByteArray::number(body.size()) + "}\r\n" + body + ")\r\n" + status + "\r\n";
    };
    const QString tooLong = QStringLiteral("response longer than %1 bytes");

    struct Case {
        const char* name;
        QByteArray answer;
        std::function<QString(IMAPClient&)> call;
        std::optional<MailError> error;
    };
    // Both calls return a QString so that they fit one table.
    const auto preview = [](IMAPClient& c) { return c.previewText(42, 1000); };
    const auto summaries = [](IMAPClient& c) { return QString::number(c.fetchSummaries({1, 2}).size()); };
    // The single literal announces 60 MiB, less than the 64 MiB allowed for any literal, so it is
    // the command's own limit that applies. Its bytes are never sent: a client that tried to read
    // them would time out instead.
    const Case cases[] = {
        {"preview of many literals", manyLiterals, preview, MailError::protocolError(tooLong.arg(previewLimit))},
        {"summaries of many literals", manyLiterals, summaries, MailError::protocolError(tooLong.arg(summaryLimit))},
        {"one literal past the limit, refused before it is read", "* 1 FETCH (UID 1 BODY[] {62914560}\r\n", summaries,
         MailError::protocolError(tooLong.arg(summaryLimit))},
        {"preview at its limit", exactly(previewLimit, 0), preview, std::nullopt},
        {"preview one byte past its limit", exactly(previewLimit, 1), preview,
         MailError::protocolError(tooLong.arg(previewLimit))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfterSelect conversation(c.answer);
        // The answer is far longer than the preview: of the first 1000 bytes the header takes 14,
        // which leaves 986 times "y".
        if (!c.error) {
            // Cut to the 1000 bytes asked for.
            EXPECT_EQ(c.call(conversation.client), QString(1000 - kShortHeader.size(), u'y'));
            EXPECT_EQ(conversation.commands().size(), 2); // and LOGOUT
            continue;
        }
        EXPECT_EQ(mailErrorOf([&] { c.call(conversation.client); }), *c.error);
        EXPECT_EQ(mailErrorOf([&] { conversation.client.command(QStringLiteral("NOOP")); }),
                  MailError::connectionFailed("not connected"));
        // The one line is the command itself; the connection was dropped without a LOGOUT.
        EXPECT_EQ(conversation.commands().size(), 1);
    }
}

// A port that speaks plain IMAP (143, STARTTLS) where TLS is expected sends
// no certificate: the user is told so, not that a certificate is untrusted.
TEST(IMAPTransportTest, APlainPortIsNotAnUntrustedCertificate)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) { peer.send("* OK [CAPABILITY IMAP4rev1 STARTTLS] ready\r\n"); },
                              "127.0.0.2");
    // With port 0 the client would report an invalid server and never get as far as TLS.
    ASSERT_NE(server.port(), 0);
    // If this address counted as a plain one, the client would accept the greeting and the test
    // would prove nothing.
    ASSERT_FALSE(IMAPTransport::isLoopbackName(QStringLiteral("127.0.0.2")));
    // Built by hand, since account() is fixed to 127.0.0.1.
    IMAPClient client(MailAccount(QUuid::createUuid(), QStringLiteral("bob@example.com"), QStringLiteral("127.0.0.2"),
                                  server.port(), QStringLiteral("bob")),
                      kTimeout);
    EXPECT_EQ(mailErrorOf([&] { client.connect(QStringLiteral("pw")); }),
              MailError::connectionFailed("this port does not speak TLS directly; IMAP over TLS usually uses port 993"));
    EXPECT_EQ(client.tagCounter(), 0); // nothing was sent, the password least of all
    client.logout();
    // The list need not be empty, as bytes of the TLS handshake may have been recorded as lines;
    // what matters is that no LOGIN is among them.
    for (const QByteArray& line : server.received())
        EXPECT_FALSE(line.contains("LOGIN"));
}
