/*
 * Signs IMAPClient in to a real Dovecot that each test starts in its own folder, over TLS or on
 * the plain port. startServer has to run first: it picks the certificate the server presents, sets
 * the process-wide SSL defaults the client depends on, and creates the m_server whose port the
 * accounts need. The tests then list and select folders, or catch the MailError of a refused
 * sign-in through connectError. The certificate tests also check that the client issued no command
 * before it gave up.
 */
#include "Mail/IMAPClient.h"
#include "Mail/MailError.h"
#include "Support/DovecotServer.h"
#include "Support/TestEnv.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::DovecotServer;
using namespace std::chrono_literals;

namespace {

constexpr auto kTimeout = 10s;

// One Dovecot in the test's own folder; trusts its CA (when asked) for
// this test process only.
class IMAPDovecotTest : public ::testing::Test {
protected:
    // ASSERT_TRUE in here ends only this function, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE, which stops them from going on with a server that
    // did not start.
    void startServer(DovecotServer::Leaf leaf, bool trustCA = true)
    {
        DovecotServer::Options options;
        options.leaf = leaf;
        m_server = std::make_unique<DovecotServer>(m_folder.file(QStringLiteral("dovecot")), options);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << error.toStdString();
        // Saved whether or not the CA is to be trusted, because TearDown restores it without
        // looking at trustCA.
        m_savedSsl = QSslConfiguration::defaultConfiguration();
        if (trustCA) {
            QSslConfiguration ssl = m_savedSsl;
            auto cas = ssl.caCertificates();
            // The CA is added to the existing list instead of replacing it, so the certificates
            // accepted before stay accepted.
            cas += QSslCertificate::fromPath(m_server->caCertificatePath());
            ssl.setCaCertificates(cas);
            QSslConfiguration::setDefaultConfiguration(ssl);
        }
    }
    void TearDown() override
    {
        if (m_server)
            QSslConfiguration::setDefaultConfiguration(m_savedSsl);
    }
    MailAccount tlsAccount(const QString& user) const
    {
        return MailAccount(QUuid::createUuid(), user + QStringLiteral("@example.com"),
                           QString::fromLatin1(DovecotServer::tlsAddress), m_server->tlsPort(), user);
    }

    // Members are destroyed in reverse order, so the server goes before the folder it runs in.
    // Keep m_folder declared above m_server.
    test::TestFolder m_folder;
    std::unique_ptr<DovecotServer> m_server;
    QSslConfiguration m_savedSsl;
};

// Turns the expected exception into a value that tests can compare. If the sign-in succeeds,
// ADD_FAILURE marks the test failed but lets the function go on to its return value, which FAIL
// could not do in a function that returns something.
MailError connectError(IMAPClient& client, const QString& password)
{
    try {
        client.connect(password);
    } catch (const MailError& error) {
        return error;
    }
    ADD_FAILURE() << "signed in";
    return MailError::cancelled();
}

} // namespace

TEST_F(IMAPDovecotTest, ListsFoldersOverTlsAndSelectsOddNames)
{
    ASSERT_NO_FATAL_FAILURE(startServer(DovecotServer::Leaf::good));
    // Only "Work/Projects" is created, not "Work" itself; the parent must still be listed, marked
    // \Noselect. The quote and the backslash test names that need escaping on the wire.
    ASSERT_TRUE(m_server->createMailbox("ann", {"Work/Projects", "Отправлени", "a\"b", "back\\slash"}));
    IMAPClient client(tlsAccount("ann"), kTimeout);
    client.connect(m_server->password());
    EXPECT_TRUE(client.capabilities().contains("UIDPLUS"));
    const auto boxes = client.mailboxes();
    // Keyed by the decoded name, so the Cyrillic folder is looked up as people read it and not in
    // its raw form.
    QMap<QString, QStringList> byName;
    for (const auto& box : boxes)
        byName.insert(box.name, box.attributes);
    for (const char* name : {"INBOX", "Trash", "Work", "Work/Projects", "Отправлени", "a\"b", "back\\slash"})
        EXPECT_TRUE(byName.contains(QString::fromUtf8(name))) << name;
    EXPECT_TRUE(byName.value("Trash").contains("\\Trash"));
    EXPECT_TRUE(byName.value("Work").contains("\\Noselect"));
    const auto trash = IMAPClient::trashMailbox(boxes);
    ASSERT_TRUE(trash.has_value());
    EXPECT_EQ(trash->rawName, QStringLiteral("Trash"));
    // rawName keeps the server's modified UTF-7 spelling while name is decoded. The loop checks
    // nothing if the folder is absent, but the name check above has already covered that.
    for (const auto& box : boxes) {
        if (box.name == QStringLiteral("Отправлени")) {
            EXPECT_EQ(box.rawName, QStringLiteral("&BB4EQgQ,BEAEMAQyBDsENQQ9BDg-"));
        }
    }
    // quoted turns a"b into "a\"b" with its outer quotes, so the server sees one mailbox name and
    // not a string that ends after the a.
    const auto selected = client.command("SELECT " + IMAPParser::quoted("a\"b"));
    EXPECT_EQ(selected.status, QStringLiteral("OK"));
    client.logout();
}

TEST_F(IMAPDovecotTest, LocalhostIsPlain)
{
    // "localhost" reaches the loopback address without a name lookup, so
    // this holds even where the system has no hosts entry for it.
    ASSERT_NO_FATAL_FAILURE(startServer(DovecotServer::Leaf::good, false));
    // The sign-in name bea differs from the address's local part b, so this also shows that the
    // separate user name is the one used.
    IMAPClient client(MailAccount(QUuid::createUuid(), "b@example.com", "localhost", m_server->plainPort(), "bea"),
                      kTimeout);
    client.connect(m_server->password());
    EXPECT_EQ(client.mailboxes().size(), 2); // INBOX and Trash
    client.logout();
}

TEST_F(IMAPDovecotTest, WrongPasswordIsRefusedWithoutShowingIt)
{
    ASSERT_NO_FATAL_FAILURE(startServer(DovecotServer::Leaf::good));
    const QString password = QStringLiteral("Wr0ng-Secret-42");
    IMAPClient client(tlsAccount("cid"), kTimeout);
    const MailError error = connectError(client, password);
    // The text after the error kind is the server's own answer, so a Dovecot that words it
    // differently would fail this comparison.
    EXPECT_EQ(error, MailError::authenticationFailed("[AUTHENTICATIONFAILED] Authentication failed."));
    EXPECT_FALSE(error.errorDescription().contains(password));
    client.logout();
}

TEST_F(IMAPDovecotTest, CertificateForAnotherHostIsRefused)
{
    // The CA is trusted here, which leaves the host name as the reason for the refusal.
    ASSERT_NO_FATAL_FAILURE(startServer(DovecotServer::Leaf::otherHost));
    IMAPClient client(tlsAccount("dan"), kTimeout);
    EXPECT_EQ(connectError(client, m_server->password()),
              MailError::connectionFailed("the server's certificate is not trusted"));
    EXPECT_EQ(client.tagCounter(), 0); // nothing was sent
}

TEST_F(IMAPDovecotTest, SelfSignedCertificateIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(startServer(DovecotServer::Leaf::selfSigned));
    IMAPClient client(tlsAccount("eve"), kTimeout);
    EXPECT_EQ(connectError(client, m_server->password()),
              MailError::connectionFailed("the server's certificate is not trusted"));
    EXPECT_EQ(client.tagCounter(), 0);
}

TEST_F(IMAPDovecotTest, UntrustedCertificateAuthorityIsRefused)
{
    // The same good certificate is accepted in the folder test; the untrusted CA is the one
    // difference in setup.
    ASSERT_NO_FATAL_FAILURE(startServer(DovecotServer::Leaf::good, false));
    IMAPClient client(tlsAccount("fay"), kTimeout);
    EXPECT_EQ(connectError(client, m_server->password()),
              MailError::connectionFailed("the server's certificate is not trusted"));
    EXPECT_EQ(client.tagCounter(), 0);
}
