#include "Mail/IMAPClient.h"
#include "Mail/IMAPTransport.h"
#include "Mail/MailError.h"
#include "ScriptedIMAPServer.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::ScriptedIMAPServer;
using velmora::test::ScriptedPeer;
using namespace std::chrono_literals;

namespace {

constexpr auto kTimeout = 5s;

MailAccount account(quint16 port, const QString& user = QStringLiteral("bob"))
{
    return MailAccount(QUuid::createUuid(), QStringLiteral("bob@example.com"), QStringLiteral("127.0.0.1"), port, user);
}

// Greeting, CAPABILITY, LOGIN and CAPABILITY again, all accepted.
void signIn(ScriptedPeer& peer)
{
    peer.send("* OK ready\r\n");
    peer.readLine();
    peer.send("* CAPABILITY IMAP4rev1\r\nA0001 OK done\r\n");
    peer.readLine();
    peer.send("A0002 OK logged in\r\n");
    peer.readLine();
    peer.send("* CAPABILITY IMAP4rev1 UIDPLUS MOVE\r\nA0003 OK done\r\n");
}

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
        signIn(peer);
        peer.readLine();
        peer.send("A0004 ok Noop done\r\n");
        peer.readLine();
        peer.send("* BYE bye\r\nA0005 OK out\r\n");
    });
    IMAPClient client(account(server.port()), kTimeout);
    client.connect(QStringLiteral(R"(p"a\ss)"));
    EXPECT_EQ(client.capabilities(), (QSet<QString>{"IMAP4REV1", "UIDPLUS", "MOVE"}));
    const auto reply = client.command(QStringLiteral("NOOP"));
    EXPECT_EQ(reply.status, QStringLiteral("OK"));
    EXPECT_EQ(reply.text, QStringLiteral("Noop done"));
    client.logout();
    EXPECT_EQ(server.received(),
              (QList<QByteArray>{"A0001 CAPABILITY", R"(A0002 LOGIN "bob" "p\"a\\ss")", "A0003 CAPABILITY", "A0004 NOOP",
                                 "A0005 LOGOUT"}));
}

TEST(IMAPClientTest, RepliesAsTable)
{
    struct Case {
        const char* name;
        QByteArray reply; // the server's answer to A0004
        std::optional<MailError> error;
        QStringList untagged;
    };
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
        const bool closeAfter = QByteArray(c.name).startsWith("closed");
        ScriptedIMAPServer server([&](ScriptedPeer& peer) {
            signIn(peer);
            peer.readLine();
            peer.send(c.reply);
            if (closeAfter)
                peer.close();
        });
        IMAPClient client(account(server.port()), kTimeout);
        client.connect(QStringLiteral("pw"));
        try {
            const auto reply = client.command(QStringLiteral("SELECT \"Missing box\""));
            EXPECT_FALSE(c.error.has_value());
            QStringList untagged;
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
        signIn(peer);
        peer.readLine();
        peer.send("* 1 FETCH (BODY[] {7}\r\nab\r\ncd) X {0}\r\n)\r\nA0004 OK\r\n");
    });
    IMAPClient client(account(server.port()), kTimeout);
    client.connect(QStringLiteral("pw"));
    const auto reply = client.command(QStringLiteral("UID FETCH 1 BODY[]"));
    using Part = IMAPLine::Part;
    ASSERT_EQ(reply.untagged.size(), 1);
    EXPECT_EQ(reply.untagged[0], IMAPLine({Part::text("* 1 FETCH (BODY[] "), Part::literal("ab\r\ncd)"),
                                           Part::text(" X "), Part::literal(""), Part::text(")")}));
}

TEST(IMAPClientTest, SplitGreetingAndCapabilitiesFromUntaggedLinesOnly)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) {
        peer.send("* OK [CAPABILITY IMAP4rev1 LOGINDISABLED] gree");
        peer.send("ting\r\n");
        peer.readLine();
        peer.send("* capability imap4rev1 idle\r\nA0001 OK [CAPABILITY IMAP4rev1 LOGINDISABLED] done\r\n");
        peer.readLine();
        peer.send("A0002 OK\r\n");
        peer.readLine();
        peer.send("* OK [CAPABILITY IMAP4rev1 UIDPLUS] x\r\nA0003 OK\r\n");
    });
    IMAPClient client(account(server.port()), kTimeout);
    client.connect(QStringLiteral("pw"));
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
        QList<QByteArray> received;
    };
    const QString passwordSentence = QStringLiteral(
        "Sign-in failed: the password contains characters this app cannot send; use an app password");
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
            if (c.capability.isEmpty())
                return;
            peer.readLine();
            peer.send(c.capability);
            if (peer.readLine().startsWith("A0002 LOGIN"))
                peer.send("A0002 NO [AUTHENTICATIONFAILED] Invalid credentials\r\n");
        });
        {
            IMAPClient client(account(server.port(), c.user), kTimeout);
            const MailError error = mailErrorOf([&] { client.connect(c.password); });
            EXPECT_EQ(error, c.error);
            EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("wrong")));
        } // the client closes its connection here
        EXPECT_EQ(server.received(), c.received);
    }
}

TEST(IMAPClientTest, SilentServerTimesOut)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) { signIn(peer); });
    IMAPClient client(account(server.port()), 1s);
    client.connect(QStringLiteral("pw"));
    EXPECT_EQ(mailErrorOf([&] { client.command(QStringLiteral("NOOP")); }), MailError::timeout());
    // The time-out ended the connection: later reads fail too, LOGOUT
    // returns at once.
    EXPECT_EQ(mailErrorOf([&] { client.command(QStringLiteral("NOOP")); }), MailError::timeout());
    client.logout();
    EXPECT_EQ(mailErrorOf([&] { client.command(QStringLiteral("NOOP")); }), MailError::connectionFailed("not connected"));
}

TEST(IMAPClientTest, TagsGrowPastFourDigits)
{
    ScriptedIMAPServer server([](ScriptedPeer& peer) {
        // Every answer at once; the client reads them in order.
        QByteArray answers = "* OK hi\r\n";
        for (int tag = 1; tag <= 10000; ++tag)
            answers += QStringLiteral("A%1 OK\r\n").arg(tag, 4, 10, QLatin1Char('0')).toLatin1();
        peer.send(answers);
    });
    IMAPClient client(account(server.port()), kTimeout);
    client.connect(QStringLiteral("pw"));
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
    ScriptedIMAPServer server([](ScriptedPeer& peer) { signIn(peer); });
    IMAPClient client(account(server.port()), kTimeout);
    client.connect(QStringLiteral("pw"));
    for (const QString& text : {QStringLiteral("SELECT x\r\nA9 DELETE INBOX"), QStringLiteral("NOOP\n"),
                                QStringLiteral("NOOP") + QChar(0)}) {
        EXPECT_EQ(mailErrorOf([&] { client.command(text); }), MailError::protocolError("line break or NUL in a command"));
    }
    client.logout();
    EXPECT_EQ(server.received().size(), 4); // sign-in and LOGOUT only
}

TEST(IMAPClientTest, ClientWithoutConnection)
{
    IMAPClient client(account(993), kTimeout);
    client.logout();
    EXPECT_EQ(mailErrorOf([&] { client.command(QStringLiteral("NOOP")); }), MailError::connectionFailed("not connected"));
    IMAPClient noPort(MailAccount(QUuid::createUuid(), "a@b.c", "127.0.0.1", 0, std::nullopt), kTimeout);
    EXPECT_EQ(mailErrorOf([&] { noPort.connect("pw"); }), MailError::invalidServer("127.0.0.1:0"));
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
        for (int i = 0; i <= 16 && !peer.closed(); ++i)
            peer.send(chunk);
    });
    IMAPTransport transport(QStringLiteral("127.0.0.1"), server.port(), kTimeout);
    transport.open();
    EXPECT_EQ(mailErrorOf([&] { transport.readLine(); }), MailError::protocolError("response line longer than 16 MiB"));
    transport.close();
}
