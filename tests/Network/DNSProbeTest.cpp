#include "Network/DNSProbe.h"

#include "Support/DnsmasqServer.h"
#include "Support/TestEnv.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(char(value));
    return out;
}

// dnsmasq's answer to the A query for one.test with id 0x1234: one answer,
// 192.0.2.10, the name as a compression pointer to the question.
const QByteArray realReply = bytes({0x12, 0x34, 0x85, 0x80, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                                    0x03, 'o',  'n',  'e',  0x04, 't',  'e',  's',  't',  0x00, 0x00, 0x01,
                                    0x00, 0x01, 0xc0, 0x0c, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x04, 0xc0, 0x00, 0x02, 0x0a});

int udpSocketOn(const char* address, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &local.sin_addr);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

quint16 portOf(int fd)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

// A scripted DNS server on 127.0.0.3 that answers every query the way its
// behaviour says; a stray sender on 127.0.0.4 of the same port answers
// first where the script asks for it.
class ScriptedResponder {
public:
    enum class Behaviour { qrClear, wrongId, noAnswers, silence, strayThenNoAnswers, valid };

    explicit ScriptedResponder(Behaviour behaviour) : m_behaviour(behaviour)
    {
        m_fd = udpSocketOn("127.0.0.3", 0);
        m_stray = udpSocketOn("127.0.0.4", 0);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedResponder()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
        ::close(m_stray);
    }
    quint16 port() const { return portOf(m_fd); }
    int queries() const { return m_queries; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd wait{m_fd, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            char buffer[512];
            sockaddr_in client{};
            socklen_t length = sizeof client;
            const ssize_t got = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&client), &length);
            if (got < 12)
                continue;
            ++m_queries;
            QByteArray reply(buffer, int(got));
            reply[2] = char(0x81); // QR, RD
            reply[3] = char(0x80); // RA, RCODE 0
            reply[7] = 1;          // ANCOUNT 1
            const auto send = [&](int fd, const QByteArray& data) {
                ::sendto(fd, data.constData(), size_t(data.size()), 0, reinterpret_cast<sockaddr*>(&client), length);
            };
            switch (m_behaviour) {
            case Behaviour::qrClear: reply[2] = char(0x01); send(m_fd, reply); break;
            case Behaviour::wrongId: reply[1] = char(reply[1] ^ 0x01); send(m_fd, reply); break;
            case Behaviour::noAnswers: reply[7] = 0; send(m_fd, reply); break;
            case Behaviour::silence: break;
            case Behaviour::strayThenNoAnswers:
                send(m_stray, reply); // valid, but from the wrong address
                reply[7] = 0;
                send(m_fd, reply);
                break;
            case Behaviour::valid: send(m_fd, reply); break;
            }
        }
    }

    Behaviour m_behaviour;
    int m_fd = -1;
    int m_stray = -1;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_queries = 0;
    std::thread m_thread;
};

} // namespace

TEST(DNSProbe, QueryBytes)
{
    EXPECT_EQ(DNSProbe::query("a.b", 0x1234), bytes({0x12, 0x34, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0x00, 0x01, 0x61, 0x01, 0x62, 0x00, 0x00, 0x01, 0x00, 0x01}));
    EXPECT_EQ(DNSProbe::query("one.test.", 7), DNSProbe::query("one.test", 7));
    EXPECT_EQ(DNSProbe::query(".one..test.", 7), DNSProbe::query("one.test", 7));
    const QByteArray root = bytes({0, 9, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1});
    EXPECT_EQ(DNSProbe::query("", 9), root);
    EXPECT_EQ(DNSProbe::query("...", 9), root);
    // Labels go out as their UTF-8 bytes, case kept.
    const QByteArray unicode = *DNSProbe::query(QStringLiteral("Ä.WWW"), 1);
    EXPECT_EQ(unicode.mid(12, 8), bytes({2, 0xc3, 0x84, 3, 'W', 'W', 'W', 0}));

    const QString label63(63, u'x');
    const auto longest = DNSProbe::query(label63 + ".test", 1);
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->size(), 12 + 1 + 63 + 1 + 4 + 1 + 4);
    EXPECT_EQ(DNSProbe::query(QString(64, u'x') + ".test", 1), std::nullopt);
    // A 64-byte label of 32 two-byte letters is too long as well.
    EXPECT_EQ(DNSProbe::query(QString(32, QChar(0x416)), 1), std::nullopt);
    EXPECT_EQ(DNSProbe::ask("127.0.0.3", QString(64, u'x'), 1, 9), std::nullopt);
}

TEST(DNSProbe, AnswersReadsOnlyTheHeader)
{
    EXPECT_EQ(DNSProbe::answers(realReply, 0x1234), 1);
    EXPECT_EQ(DNSProbe::answers(realReply, 0x1235), std::nullopt);
    QByteArray reply = realReply;
    reply[2] = char(0x05); // QR clear
    EXPECT_EQ(DNSProbe::answers(reply, 0x1234), std::nullopt);
    reply = realReply;
    reply[3] = char(0x83); // RCODE 3, name error
    EXPECT_EQ(DNSProbe::answers(reply, 0x1234), std::nullopt);
    reply = realReply;
    reply[7] = 0;
    EXPECT_EQ(DNSProbe::answers(reply, 0x1234), 0);
    reply[6] = char(0xff);
    reply[7] = char(0xff);
    EXPECT_EQ(DNSProbe::answers(reply, 0x1234), 65535);
    // Every truncation: nothing below the header, the header alone suffices.
    for (qsizetype length = 0; length <= realReply.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(DNSProbe::answers(realReply.left(length), 0x1234),
                  length < 12 ? std::nullopt : std::optional<int>(1));
    }
}

TEST(DNSProbe, AskAgainstDnsmasq)
{
    test::TestFolder folder;
    test::DnsmasqServer::Options options;
    options.zone = {"192.0.2.10 one.test", "192.0.2.11 two.test"};
    test::DnsmasqServer server(folder.file("dns"), options);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    const auto answered = DNSProbe::ask("127.0.0.2", "two.test", 3, server.port());
    ASSERT_TRUE(answered);
    EXPECT_GT(*answered, 0);
    // The server text is rebuilt from its numbers.
    EXPECT_TRUE(DNSProbe::ask("127.000.0.2", "one.test", 3, server.port()));
    // NXDOMAIN in the local zone, REFUSED outside it (nothing forwarded).
    EXPECT_EQ(DNSProbe::ask("127.0.0.2", "none.test", 3, server.port()), std::nullopt);
    EXPECT_EQ(DNSProbe::ask("127.0.0.2", "example.com", 3, server.port()), std::nullopt);
    // Only IPv4 literals are asked.
    for (const char* notLiteral : {"localhost", "::1", "127.0.0", "-1.0.0.127"})
        EXPECT_EQ(DNSProbe::ask(notLiteral, "one.test", 1, server.port()), std::nullopt) << notLiteral;
}

TEST(DNSProbe, AskAgainstAScriptedServer)
{
    using B = ScriptedResponder::Behaviour;
    struct Case {
        const char* name;
        B behaviour;
        bool answered;
    } const cases[] = {
        {"QR clear", B::qrClear, false},
        {"wrong id", B::wrongId, false},
        {"ANCOUNT 0", B::noAnswers, false},
        {"stray datagram from 127.0.0.4 ignored", B::strayThenNoAnswers, false},
        {"valid", B::valid, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder responder(c.behaviour);
        EXPECT_EQ(DNSProbe::ask("127.0.0.3", "one.test", 5, responder.port()).has_value(), c.answered);
        EXPECT_EQ(responder.queries(), 1);
    }
}

TEST(DNSProbe, SilenceEndsAtTheDeadline)
{
    ScriptedResponder responder(ScriptedResponder::Behaviour::silence);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(DNSProbe::ask("127.0.0.3", "one.test", 0.3, responder.port()), std::nullopt);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(responder.queries(), 1);
}

TEST(DNSProbe, SystemLookup)
{
    // Numeric hosts resolve without asking any server (even "localhost"
    // needs a hosts entry, which a bare system may lack), and an empty name
    // fails at once; real names are looked up in the namespace tests, as
    // this machine's resolver lies outside the test.
    const DNSProbe::Lookup local = DNSProbe::systemLookup("127.0.0.1");
    EXPECT_TRUE(local.ok);
    EXPECT_GE(local.ms, 0);
    const DNSProbe::Lookup missing = DNSProbe::systemLookup("");
    EXPECT_FALSE(missing.ok);
    EXPECT_GT(missing.ms, 0);
    EXPECT_FALSE(DNSProbe::systemLookup(QString::fromUtf8("local\0host", 10)).ok);
}
