/*
 * Runs MailModel end to end against a local Dovecot server, a private keyring and a real database.
 * SetUp starts the services and makes their certificate acceptable before the model exists. Each
 * test then signs in through the model and, where it needs mail, seeds the mailbox before
 * scanning. Results are checked on several sides: the model's messages and report, the settings,
 * the keyring and the stored records. The cancellation test swaps in a cleaner that pauses between
 * slices, to make its timing predictable.
 */
#include "Support/AppFixture.h"
#include "Mail/KeychainPasswordStore.h"
#include "Mail/MailModel.h"
#include "PrivateKeyring.h"
#include "Store/ConversationStore.h"
#include "Store/ToolInvocationRecord.h"
#include "Support/DovecotServer.h"
#include "Support/WaitFor.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace velmora;
using namespace velmora::app;
using velmora::test::DovecotServer;
using velmora::test::waitFor;

namespace {

// Subjects tell the messages apart, dates need not: the minute is index % 60 padded to two digits,
// so messages 5 and 65 are both dated 10:05:00.
QByteArray message(int index, const QString& from)
{
    return QStringLiteral("From: %1\r\nSubject: Message %2\r\nDate: Mon, 3 Jun 2024 10:%3:00 +0000\r\n\r\nHello %2\r\n")
        .arg(from)
        .arg(index)
        .arg(index % 60, 2, 10, QLatin1Char('0'))
        .toUtf8();
}

// Holds the scan after its first slice until the model cancels it, so that
// the cancellation always lands between two slices.
std::atomic<bool> pauseScans = false;

class PausingCleaner final : public MailCleaner {
public:
    using MailCleaner::MailCleaner;
    MailScanReport scan(const QStringList& mailboxes, const ProgressCallback& progress) override
    {
        return MailCleaner::scan(mailboxes, [&](const Progress& p) {
            // The progress goes out before the pause, since it is what lets the model reach the
            // count at which the test cancels.
            progress(p);
            // Neither the opening report with nothing done nor the final one pauses, so a pause
            // falls only where work is both behind and ahead.
            if (pauseScans && p.done != p.total && p.done > 0) {
                std::mutex mutex;
                std::unique_lock lock(mutex);
                // The predicate stays false and nothing notifies this local condition variable, so
                // the wait ends on a stop request or after 10 seconds. A cancellation that does
                // not come slows the test down instead of hanging it.
                std::condition_variable_any().wait_for(lock, stopToken(), std::chrono::seconds(10), [] { return false; });
            }
        });
    }
};

// A mail model over a real Dovecot, a private keyring and a real database.
class MailModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_keyring.start(true, &m_error)) << m_error.toStdString();
        m_server = std::make_unique<DovecotServer>(f.folder.file(QStringLiteral("dovecot")), DovecotServer::Options{});
        ASSERT_TRUE(m_server->start(&m_error)) << m_error.toStdString();
        m_savedSsl = QSslConfiguration::defaultConfiguration();
        QSslConfiguration ssl = m_savedSsl;
        // Adds the server's certificate authority to the existing ones. The default configuration
        // applies to sockets created afterwards, so it is set before the model can connect.
        ssl.setCaCertificates(ssl.caCertificates() + QSslCertificate::fromPath(m_server->caCertificatePath()));
        QSslConfiguration::setDefaultConfiguration(ssl);
        f.make();
        model = std::make_unique<MailModel>(*f.model);
    }
    void TearDown() override
    {
        // The model goes first, so that it is gone when the process-wide TLS default is put back
        // for other tests.
        model.reset();
        QSslConfiguration::setDefaultConfiguration(m_savedSsl);
    }
    bool idle() { return waitFor([&] { return model->phase().isIdle(); }, 60000); }
    // The padding around the address checks that it is trimmed. A normal return means only that
    // the attempt has ended: a rejected password gets here too, so callers look at the error or
    // the settings.
    void signIn(const QString& password)
    {
        model->signIn(MailProvider::other, QStringLiteral("  ann@example.com\t"), password,
                      QString::fromLatin1(DovecotServer::tlsAddress), m_server->tlsPort());
        ASSERT_TRUE(idle());
    }
    void seed(const QString& mailbox, const QList<QByteArray>& messages, const QStringList& flags = {})
    {
        QList<DovecotServer::SeedMessage> seeds;
        // value(i) yields an empty string past the end of the list, so flags may be shorter than
        // messages or left out.
        for (qsizetype i = 0; i < messages.size(); ++i)
            seeds.append({messages[i], flags.value(i)});
        ASSERT_TRUE(m_server->seedMaildir(QStringLiteral("ann@example.com"), mailbox, seeds, &m_error))
            << m_error.toStdString();
    }

    // The order matters: the keyring and the server live in folders under f, so f is built first
    // and destroyed last.
    test::AppFixture f;
    test::PrivateKeyring m_keyring{f.folder.file(QStringLiteral("keyring"))};
    std::unique_ptr<DovecotServer> m_server;
    QSslConfiguration m_savedSsl;
    std::unique_ptr<MailModel> model;
    QString m_error;
};

} // namespace

TEST_F(MailModelTest, SignInRejectsThenSavesTheAccount)
{
    // A folder choice left from an earlier account; the successful sign-in below must clear it.
    f.model->updateSettings([](AppSettings& s) { s.mailFolders = {QStringLiteral("Old")}; });
    signIn(QStringLiteral("wrong-password"));
    ASSERT_TRUE(model->errorMessage().has_value());
    EXPECT_EQ(*model->errorMessage(),
              QStringLiteral("The mail server rejected the e-mail address or password. ")
                  + MailProviders::passwordHelp(MailProvider::other)
                  + QStringLiteral("\nServer reply: [AUTHENTICATIONFAILED] Authentication failed."));
    EXPECT_FALSE(f.model->settings().mailAccount.has_value());
    // The warning names the host and leaves out the e-mail address and the password.
    EXPECT_EQ(f.logged(LogLevel::warning, QStringLiteral("mail")),
              QStringList{QStringLiteral("Mail sign-in rejected by 127.0.0.2")});

    signIn(m_server->password());
    EXPECT_FALSE(model->errorMessage().has_value());
    const auto account = f.model->settings().mailAccount;
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->email, QStringLiteral("ann@example.com"));
    EXPECT_EQ(account->username, QStringLiteral("ann@example.com"));
    EXPECT_TRUE(f.model->settings().mailFolders.isEmpty());
    EXPECT_EQ(model->folders().size(), 2);
    // A new store object reads the password back, which shows that it reached the keyring and is
    // not just held by the model.
    EXPECT_EQ(KeychainPasswordStore().password(*account), m_server->password());
    // Two folders are known but none is chosen, so the scan falls back to the inbox.
    EXPECT_EQ(model->foldersToScan(), QStringList{QStringLiteral("INBOX")});
}

TEST_F(MailModelTest, ScanKeepMoveAndEraseWithRecords)
{
    ASSERT_NO_FATAL_FAILURE(signIn(m_server->password()));
    QList<QByteArray> messages;
    // Messages 1 to 3 come from the sender kept below, 4 to 10 from the shop.
    for (int i = 1; i <= 10; ++i)
        messages.append(message(i, i <= 3 ? QStringLiteral("kept@friends.example") : QStringLiteral("news@shop.example")));
    ASSERT_NO_FATAL_FAILURE(seed(QStringLiteral("INBOX"), messages));

    QList<MailModel::Phase> phases;
    // Connected before the scan starts, so that the short-lived progress phases are caught; by the
    // time idle() returns they are gone.
    QObject::connect(model.get(), &MailModel::phaseChanged, [&] { phases.append(model->phase()); });
    model->scan();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(model->report().has_value()) << model->errorMessage().value_or(QString()).toStdString();
    ASSERT_EQ(model->report()->messages().size(), 10);
    EXPECT_TRUE(phases.contains(MailModel::Phase::scanning(QStringLiteral("INBOX"), 10, 10)));

    // Keeping a sender drops their messages from the selection.
    model->setSelected(model->report()->messages(), true);
    EXPECT_EQ(model->selected().size(), 10);
    model->keepSender(QStringLiteral("kept@friends.example"), true);
    // Ten selected less the three from the kept sender. The test then undoes the keeping and
    // selects all ten again for the move.
    EXPECT_EQ(model->selected().size(), 7);
    model->keepSender(QStringLiteral("kept@friends.example"), false);
    model->setSelected(model->report()->messages(), true);
    ASSERT_EQ(model->selected().size(), 10);

    // Two are starred on the server after the scan.
    ASSERT_TRUE(m_server->doveadm({"flags", "add", "-u", "ann@example.com", "\\Flagged", "mailbox", "INBOX", "uid", "1:2"}));
    const qint64 version = f.model->activityVersion();
    model->deleteSelected();
    ASSERT_TRUE(idle());
    // The report was made before the stars were set, so it cannot know of them. Moving 8 of 10
    // shows that the flags are looked at again on the server at the time of the move.
    EXPECT_EQ(model->message(),
              QStringLiteral("Moved 8 e-mails to the Trash of your mailbox. You can restore them from there. "
                             "2 starred e-mails were kept."));
    EXPECT_FALSE(model->errorMessage().has_value());
    ASSERT_EQ(model->report()->messages().size(), 2);
    EXPECT_EQ(model->report()->messages()[0].id(), QStringLiteral("INBOX#1"));
    ASSERT_TRUE(waitFor([&] { return f.model->activityVersion() == version + 1; }));
    const auto records = f.model->store()->invocations(std::nullopt, 10);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.first().toolID, QStringLiteral("mail_move_to_trash"));
    // The record counts the 10 that were asked for and is completed all the same: starred messages
    // held back are not a failure.
    EXPECT_EQ(records.first().argumentsRedacted, QStringLiteral("{\"emails\":10}"));
    EXPECT_EQ(records.first().status, ToolInvocationStatus::completed);

    // The Trash, then erasing all of it.
    model->loadTrash();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(model->trashReport().has_value());
    ASSERT_EQ(model->trashMessages().size(), 8);
    model->setTrashSelected(model->trashMessages(), true);
    model->deleteTrashSelectedPermanently();
    ASSERT_TRUE(idle());
    EXPECT_EQ(model->message(), QStringLiteral("Permanently deleted 8 e-mails from the Trash."));
    EXPECT_TRUE(model->trashMessages().isEmpty());
    // Erasing writes a record of its own, the second since version was taken.
    ASSERT_TRUE(waitFor([&] { return f.model->activityVersion() == version + 2; }));

    // Sign-out removes the keyring item and keeps the kept senders.
    model->keepSender(QStringLiteral("kept@friends.example"), true);
    // Copied before the sign-out clears it from the settings, because the keyring lookup below
    // still needs it.
    const MailAccount account = *f.model->settings().mailAccount;
    model->signOut();
    EXPECT_FALSE(f.model->settings().mailAccount.has_value());
    EXPECT_EQ(f.model->settings().mailKeptSenders, QStringList{QStringLiteral("kept@friends.example")});
    EXPECT_EQ(KeychainPasswordStore().password(account), std::nullopt);
    EXPECT_FALSE(model->report().has_value());
}

TEST_F(MailModelTest, CancelledScanKeepsThePreviousReport)
{
    ASSERT_NO_FATAL_FAILURE(signIn(m_server->password()));
    QList<QByteArray> messages;
    for (int i = 1; i <= 900; ++i)
        messages.append(message(i, QStringLiteral("news@shop.example")));
    ASSERT_NO_FATAL_FAILURE(seed(QStringLiteral("INBOX"), messages));
    auto passwords = std::make_shared<KeychainPasswordStore>();
    DiagnosticsLog* log = &f.log;
    // Replaces the model from SetUp. The new one needs no sign-in, since the account is in the
    // settings and the password in the keyring.
    model = std::make_unique<MailModel>(*f.model, passwords,
                                        [passwords, log](const MailAccount& account, std::stop_token stop) {
                                            return std::make_unique<PausingCleaner>(account, passwords, log,
                                                                                    MailModel::batchSize, stop);
                                        });
    // This scan runs without pauses and provides the 900-message report that the cancelled one
    // must leave alone.
    model->scan();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(model->report().has_value()) << model->errorMessage().value_or(QString()).toStdString();
    ASSERT_EQ(model->report()->messages().size(), 900);
    pauseScans = true;
    QObject::connect(model.get(), &MailModel::phaseChanged, [&] {
        // Cancels from inside the phase signal once 400 of 900 are done, while the cleaner waits
        // after that slice; the stop request then ends its wait.
        if (model->phase().kind == MailModel::Phase::Kind::scanning && model->phase().done == 400)
            model->cancelTask();
    });
    model->scan();
    ASSERT_TRUE(idle());
    // A cancellation is told as a plain message, not as an error, and the 400 messages already
    // read do not replace the earlier 900.
    EXPECT_EQ(model->message(), QStringLiteral("Scan cancelled."));
    EXPECT_FALSE(model->errorMessage().has_value());
    EXPECT_EQ(model->report()->messages().size(), 900);
}
