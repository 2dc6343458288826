/*
 * Exercises MailCleaner, which scans folders over IMAP, previews messages, moves them to Trash and
 * erases them there. MailCleanerTest runs it against a Dovecot server over TLS and checks the
 * outcome with doveadm, a view that does not depend on the cleaner. The scripted tests play the
 * server themselves, to send odd answers and to see the exact commands. There the command tags
 * count up through the session and the sign-in takes the first three, so the canned answers depend
 * on the order of the commands.
 */
#include "Mail/MailCleaner.h"
#include "Mail/MailError.h"
#include "Mail/PasswordStore.h"
#include "Store/DiagnosticsLog.h"
#include "Store/ToolError.h"
#include "Support/DovecotServer.h"
#include "Support/TestEnv.h"
#include "ScriptedIMAPServer.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <mutex>

using namespace velmora;
using velmora::test::DovecotServer;

namespace {

// The name in the form IMAP uses. Seeding, scanning and message ids use this form, while progress
// reports show the decoded one.
const QString kSent = QStringLiteral("&BB4EQgQ,BEAEMAQyBDsENQQ9BDg-"); // Отправлени

// Passwords in memory: the cleaner's tests are about IMAP, the keyring has
// its own.
class MemoryPasswords final : public PasswordStore {
public:
    std::optional<QString> password(const MailAccount& account) const override
    {
        std::lock_guard lock(m_mutex);
        // value() alone would give an empty string for an unknown account; contains() keeps that
        // apart from a stored empty password.
        return m_passwords.contains(account.id) ? std::optional(m_passwords.value(account.id)) : std::nullopt;
    }
    void setPassword(const QString& password, const MailAccount& account) const override
    {
        std::lock_guard lock(m_mutex);
        m_passwords.insert(account.id, password);
    }
    void deletePassword(const MailAccount& account) const override
    {
        std::lock_guard lock(m_mutex);
        m_passwords.remove(account.id);
    }
    int count() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_passwords.size());
    }

private:
    mutable std::mutex m_mutex;
    // Keyed by account id, so an account with a new id finds nothing even if its address and
    // server are the same. Mutable because the store's interface has const methods for writing
    // too.
    mutable QHash<QUuid, QString> m_passwords;
};

QByteArray message(int index, const QString& from = QStringLiteral("News <news@shop.example>"))
{
    // Both %2 marks take the index. The minute is the index modulo 60 in two digits, so message 61
    // has 10:01. As the values go in one after another, from must hold no numbered % marks of its
    // own.
    return QStringLiteral("From: %1\r\nSubject: Message %2\r\nDate: Mon, 3 Jun 2024 10:%3:00 +0000\r\n\r\nBody %2\r\n")
        .arg(from)
        .arg(index)
        .arg(index % 60, 2, 10, QLatin1Char('0'))
        .toUtf8();
}

struct Fetched {
    quint32 uid = 0;
    QString flags;
    qint64 size = 0;
};

// doveadm's view of a folder: uid, flags and size per message.
QList<Fetched> fetch(const DovecotServer& server, const QString& user, const QString& mailbox)
{
    const auto output = server.doveadm({QStringLiteral("-f"), QStringLiteral("tab"), QStringLiteral("fetch"),
                                        QStringLiteral("-u"), user, QStringLiteral("uid flags size.virtual"),
                                        QStringLiteral("mailbox"), mailbox, QStringLiteral("all")});
    QList<Fetched> result;
    // A failed command looks like an empty folder, so callers check that messages are there.
    if (!output)
        return result;
    const QList<QByteArray> lines = output->split('\n');
    // Row 0 holds the column titles. The line feed at the end leaves an empty last row, which the
    // check on the number of fields drops.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() < 3)
            continue;
        result.append({fields[0].toUInt(), QString::fromUtf8(fields[1]), fields[2].toLongLong()});
    }
    return result;
}

// Serves two kinds of test: TEST_P cases run once per capability profile, while TEST_F cases run
// once and must not call GetParam(), which has no value there. startServer comes first in a test,
// since seed needs the server and cleaner() the account.
class MailCleanerTest : public ::testing::TestWithParam<const char*> {
protected:
    // The capability text decides which extensions the server offers, and so how the cleaner can
    // move and expunge. Callers wrap this in ASSERT_NO_FATAL_FAILURE, because an ASSERT in a
    // helper ends the helper and not the test.
    void startServer(const QString& capability)
    {
        DovecotServer::Options options;
        options.capability = capability;
        m_server = std::make_unique<DovecotServer>(m_folder.file(QStringLiteral("dovecot")), options);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << error.toStdString();
        m_savedSsl = QSslConfiguration::defaultConfiguration();
        QSslConfiguration ssl = m_savedSsl;
        // Adds the test server's CA to those already there, so that its certificate is accepted.
        // The default configuration belongs to the whole process, hence the saved copy that
        // TearDown puts back.
        ssl.setCaCertificates(ssl.caCertificates() + QSslCertificate::fromPath(m_server->caCertificatePath()));
        QSslConfiguration::setDefaultConfiguration(ssl);
        m_account = MailAccount(QUuid::createUuid(), QStringLiteral("ann@example.com"),
                                QString::fromLatin1(DovecotServer::tlsAddress), m_server->tlsPort(), QStringLiteral("ann"));
        m_passwords->setPassword(m_server->password(), m_account);
    }
    void TearDown() override
    {
        if (m_server)
            QSslConfiguration::setDefaultConfiguration(m_savedSsl);
    }
    void seed(const QString& mailbox, int count, int flaggedEvery = 0)
    {
        QList<DovecotServer::SeedMessage> messages;
        // The default flaggedEvery of 0 is tested first to avoid i % 0. F and S are the Maildir
        // letters for flagged and seen: with 401 messages and flaggedEvery 100, numbers 100, 200,
        // 300 and 400 get both.
        for (int i = 1; i <= count; ++i)
            messages.append({message(i), (flaggedEvery && i % flaggedEvery == 0) ? QStringLiteral("FS") : QString()});
        QString error;
        ASSERT_TRUE(m_server->seedMaildir(QStringLiteral("ann"), mailbox, messages, &error)) << error.toStdString();
    }
    std::unique_ptr<MailCleaner> cleaner(std::stop_token stop = {}, int batch = MailCleaner::screenBatchSize)
    {
        // Makes a new cleaner for each call, so an operation cannot lean on what an earlier one
        // remembered; the passwords and the log are shared.
        return std::make_unique<MailCleaner>(m_account, m_passwords, &m_log, batch, std::move(stop));
    }

    // Declared before the server, so it is destroyed after it.
    test::TestFolder m_folder;
    std::unique_ptr<DovecotServer> m_server;
    QSslConfiguration m_savedSsl;
    MailAccount m_account;
    std::shared_ptr<MemoryPasswords> m_passwords = std::make_shared<MemoryPasswords>();
    DiagnosticsLog m_log;
};

} // namespace

TEST_F(MailCleanerTest, ScansInBatchesWithProgressAndServerFlags)
{
    ASSERT_NO_FATAL_FAILURE(startServer(QStringLiteral("IMAP4rev1 MOVE UIDPLUS")));
    ASSERT_NO_FATAL_FAILURE(seed(QStringLiteral("INBOX"), 401, 100));
    ASSERT_NO_FATAL_FAILURE(seed(kSent, 3));
    QList<MailCleaner::Progress> steps;
    const MailScanReport report = cleaner()->scan({QStringLiteral("INBOX"), kSent},
                                                  [&](const MailCleaner::Progress& p) { steps.append(p); });
    // 401 messages take two slices, 400 and 1, with a report before the first slice and after each
    // one.
    EXPECT_EQ(steps, (QList<MailCleaner::Progress>{{"INBOX", 0, 401}, {"INBOX", 400, 401}, {"INBOX", 401, 401},
                                                   {"Отправлени", 0, 3}, {"Отправлени", 3, 3}}));
    ASSERT_EQ(report.messages().size(), 404);
    EXPECT_EQ(report.mailboxes(), (QList<QString>{"INBOX", kSent}));
    QHash<QString, MailMessage> byID;
    for (const MailMessage& m : report.messages())
        byID.insert(m.id(), m);
    for (const QString& box : {QStringLiteral("INBOX"), kSent}) {
        // doveadm names folders in UTF-8, IMAP in modified UTF-7.
        const QList<Fetched> expected = fetch(*m_server, QStringLiteral("ann"), IMAPParser::decodeModifiedUTF7(box));
        // Without this the loop below could pass with nothing compared.
        ASSERT_FALSE(expected.isEmpty());
        for (const Fetched& f : expected) {
            const MailMessage m = byID.value(box + u'#' + QString::number(f.uid));
            SCOPED_TRACE((box + u'#' + QString::number(f.uid)).toStdString());
            // size.virtual counts line ends as CRLF, the way IMAP reports a size, whatever the
            // file on disk holds.
            EXPECT_EQ(m.sizeBytes, f.size);
            EXPECT_EQ(m.isFlagged, f.flags.contains(QStringLiteral("\\Flagged")));
            EXPECT_EQ(m.isRead, f.flags.contains(QStringLiteral("\\Seen")));
            EXPECT_EQ(m.from.email, QStringLiteral("news@shop.example"));
            // Moving and erasing refuse messages that have no UIDVALIDITY from the scan.
            EXPECT_TRUE(m.uidValidity.has_value());
        }
    }
    EXPECT_EQ(m_log.entries().last().message, QStringLiteral("Scanned 404 message(s) in 2 folder(s)"));
}

TEST_F(MailCleanerTest, PreviewShowsTheMessageAskedFor)
{
    ASSERT_NO_FATAL_FAILURE(startServer(QStringLiteral("IMAP4rev1 MOVE UIDPLUS")));
    ASSERT_NO_FATAL_FAILURE(seed(QStringLiteral("INBOX"), 3));
    const MailScanReport report = cleaner()->scan({QStringLiteral("INBOX")});
    ASSERT_EQ(report.messages().size(), 3);
    for (const MailMessage& m : report.messages()) {
        SCOPED_TRACE(m.uid);
        // Works because seed numbers its messages from 1 in a new folder, so UID and message
        // number agree.
        EXPECT_EQ(cleaner()->preview(m), QStringLiteral("Body %1").arg(m.uid));
    }
    for (const LogEntry& entry : m_log.entries())
        EXPECT_FALSE(entry.message.startsWith(QLatin1String("Ignored"))) << entry.message.toStdString();
}

TEST_P(MailCleanerTest, MovesInChunksAndSparesStarredMail)
{
    const QString capability = QString::fromLatin1(GetParam());
    ASSERT_NO_FATAL_FAILURE(startServer(capability));
    ASSERT_NO_FATAL_FAILURE(seed(QStringLiteral("INBOX"), 452));
    const MailScanReport report = cleaner()->scan({QStringLiteral("INBOX")});
    ASSERT_EQ(report.messages().size(), 452);
    // Starred on the server after the scan: the scan's flags are stale.
    ASSERT_TRUE(m_server->doveadm({"flags", "add", "-u", "ann", "\\Flagged", "mailbox", "INBOX", "uid", "2"}));
    // Takes UIDs 1 to 451. UID 2 is skipped for its star, which leaves 450 to move, and UID 452
    // must stay because it was not chosen.
    const QList<MailMessage> chosen = report.messages().mid(0, 451);
    // The scanned copy of UID 2 still says it is not starred, so sparing it means asking the
    // server again.
    const MailCleaner::Removal removal = cleaner()->moveToTrash(chosen);
    EXPECT_EQ(removal.done, 450);
    EXPECT_EQ(removal.skippedFlagged, 1);
    EXPECT_FALSE(removal.failure.has_value());
    EXPECT_FALSE(removal.doneIDs.contains(QStringLiteral("INBOX#2")));
    EXPECT_EQ(removal.doneIDs.size(), 450);
    EXPECT_EQ(fetch(*m_server, "ann", "Trash").size(), 450);
    const QList<Fetched> inbox = fetch(*m_server, "ann", "INBOX");
    // True for two of the three profiles: with UIDPLUS the moved originals are gone, whether or
    // not MOVE is offered.
    if (capability.contains(QStringLiteral("UIDPLUS"))) {
        ASSERT_EQ(inbox.size(), 2);
        EXPECT_EQ(inbox[0].uid, 2u);
        EXPECT_TRUE(inbox[0].flags.contains("\\Flagged"));
        EXPECT_EQ(inbox[1].uid, 452u);
    } else {
        // Without UIDPLUS nothing is expunged: the originals stay marked.
        ASSERT_EQ(inbox.size(), 452);
        int deleted = 0;
        for (const Fetched& f : inbox)
            deleted += f.flags.contains("\\Deleted") ? 1 : 0;
        EXPECT_EQ(deleted, 450);
    }
}

std::string profileName(const ::testing::TestParamInfo<const char*>& info)
{
    // Same order as the Values below, since the index picks the name. GoogleTest takes letters,
    // digits and underscores here, so the capability texts with their blanks cannot serve as
    // names.
    static const char* const names[] = {"MoveAndUidplus", "UidplusOnly", "Neither"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Profiles, MailCleanerTest,
                         ::testing::Values("IMAP4rev1 MOVE UIDPLUS", "IMAP4rev1 UIDPLUS", "IMAP4rev1"), profileName);

TEST_F(MailCleanerTest, EraseWithoutUidplusKeepsOthersDeletedMarks)
{
    ASSERT_NO_FATAL_FAILURE(startServer(QStringLiteral("IMAP4rev1")));
    ASSERT_NO_FATAL_FAILURE(seed(QStringLiteral("Trash"), 3));
    // Stands for a mark that the cleaner did not set. A plain EXPUNGE removes every message marked
    // deleted in the folder, so erasing UID 1 with nothing more than that would take UID 3 along.
    ASSERT_TRUE(m_server->doveadm({"flags", "add", "-u", "ann", "\\Deleted", "mailbox", "Trash", "uid", "3"}));
    const MailScanReport trash = cleaner()->scanTrash();
    ASSERT_EQ(trash.messages().size(), 3);
    QList<MailMessage> chosen;
    for (const MailMessage& m : trash.messages()) {
        if (m.uid == 1)
            chosen.append(m);
    }
    const MailCleaner::Removal removal = cleaner()->deletePermanentlyFromTrash(chosen);
    EXPECT_EQ(removal.done, 1);
    const QList<Fetched> left = fetch(*m_server, "ann", "Trash");
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].uid, 2u);
    EXPECT_EQ(left[1].uid, 3u);
    EXPECT_TRUE(left[1].flags.contains("\\Deleted"));
    EXPECT_FALSE(left[0].flags.contains("\\Deleted"));
}

TEST_F(MailCleanerTest, MixedEraseErasesNothingAndRecreatedFolderIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(startServer(QStringLiteral("IMAP4rev1 MOVE UIDPLUS")));
    ASSERT_NO_FATAL_FAILURE(seed(QStringLiteral("Trash"), 2));
    ASSERT_NO_FATAL_FAILURE(seed(QStringLiteral("Work"), 2));
    const MailScanReport report = cleaner()->scan({QStringLiteral("Trash"), QStringLiteral("Work")});
    ASSERT_EQ(report.messages().size(), 4);
    try {
        // Two of the four messages are in Trash and could be erased, yet those from Work make the
        // whole request fail.
        cleaner()->deletePermanentlyFromTrash(report.messages());
        FAIL() << "erased a mix";
    } catch (const MailError& error) {
        EXPECT_EQ(error, MailError::unsupported(
                             "Only e-mails in the Trash folder can be deleted permanently. Nothing was deleted."));
    }
    EXPECT_EQ(fetch(*m_server, "ann", "Trash").size(), 2);

    // Work is deleted and made again: same names, new UIDVALIDITY, and its
    // UID 1 is now another message.
    ASSERT_TRUE(m_server->doveadm({"mailbox", "delete", "-u", "ann", "Work"}));
    ASSERT_TRUE(m_server->createMailbox("ann", {"Work"}));
    ASSERT_TRUE(m_server->save("ann", "Work", message(99)));
    // These still carry the UIDs and UIDVALIDITY from before the folder was made again. UID 1
    // would now hit the new message, so the UIDVALIDITY is what tells the two apart.
    QList<MailMessage> work;
    for (const MailMessage& m : report.messages()) {
        if (m.mailbox == QLatin1String("Work"))
            work.append(m);
    }
    try {
        cleaner()->moveToTrash(work);
        FAIL() << "moved from a re-created folder";
    } catch (const MailError& error) {
        EXPECT_EQ(error.kind(), MailError::Kind::unsupported);
    }
    EXPECT_EQ(fetch(*m_server, "ann", "Work").size(), 1);
    EXPECT_EQ(fetch(*m_server, "ann", "Trash").size(), 2);
    // Its UID 1 is message 99 now: the preview shows no other message's text.
    for (const MailMessage& m : work) {
        SCOPED_TRACE(m.uid);
        try {
            const QString text = cleaner()->preview(m);
            FAIL() << "previewed " << text.toStdString();
        } catch (const MailError& error) {
            EXPECT_EQ(error, MailError::unsupported(
                                 "The folder Work changed on the server since the scan. Scan again to see this e-mail."));
        }
    }
}

TEST_F(MailCleanerTest, CancelAfterTheFirstSlice)
{
    ASSERT_NO_FATAL_FAILURE(startServer(QStringLiteral("IMAP4rev1 MOVE UIDPLUS")));
    ASSERT_NO_FATAL_FAILURE(seed(QStringLiteral("INBOX"), 30));
    std::stop_source stop;
    QList<int> done;
    try {
        // With slices of 10, the stop is requested inside the report for 10 of 30. The scan
        // notices before it reports another slice, so 20 does not appear, and it ends in a
        // ToolError, not a MailError.
        cleaner(stop.get_token(), 10)->scan({QStringLiteral("INBOX")}, [&](const MailCleaner::Progress& p) {
            done.append(p.done);
            if (p.done == 10)
                stop.request_stop();
        });
        FAIL() << "not cancelled";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::cancelled);
    }
    EXPECT_EQ(done, (QList<int>{0, 10}));
}

TEST_F(MailCleanerTest, WrongPasswordStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(startServer(QStringLiteral("IMAP4rev1 UIDPLUS")));
    // An empty store and a new account id, so the password saved by startServer cannot be found
    // here.
    const auto fresh = std::make_shared<MemoryPasswords>();
    MailAccount other = m_account;
    other.id = QUuid::createUuid();
    MailCleaner wrong(other, fresh, &m_log);
    EXPECT_THROW(wrong.verifyAndSave(QStringLiteral("not-the-password")), MailError);
    // The password is stored after a successful sign-in; a refused one leaves the store empty.
    EXPECT_EQ(fresh->count(), 0);
    MailCleaner right(other, fresh, &m_log);
    const auto boxes = right.verifyAndSave(m_server->password());
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(fresh->password(other), m_server->password());
}

namespace {

// A cleaner for a scripted server on loopback whose INBOX holds the UIDs 1
// and 2: after the sign-in and the SELECT (A0004) it answers the following
// commands with `answers`, one each.
struct ScriptedMailbox {
    explicit ScriptedMailbox(QList<QByteArray> answers)
        : server([answers = std::move(answers)](test::ScriptedPeer& peer) {
              // Covers the commands up to A0003. The tags are fixed text, so if the cleaner sent
              // one command more or less before the SELECT, A0004 and the tags in the answers
              // would no longer match.
              peer.signIn();
              peer.readLine();
              peer.send("* 2 EXISTS\r\n* OK [UIDVALIDITY 9] ok\r\nA0004 OK selected\r\n");
              // Waits for a command before each answer, so an entry with several FETCH lines and
              // the OK goes out as the reply to one command.
              for (const QByteArray& answer : answers) {
                  peer.readLine();
                  peer.send(answer);
              }
          })
    {
        passwords->setPassword(QStringLiteral("pw"), account);
    }

    // The warnings logged.
    QStringList warnings() const
    {
        QStringList messages;
        for (const LogEntry& entry : log.entries(LogLevel::warning))
            messages.append(entry.message);
        return messages;
    }

    // The order of the members matters: account needs the port of server, and cleaner needs
    // account, passwords and log. On destruction the cleaner goes first, while the log it points
    // to still exists.
    test::ScriptedIMAPServer server;
    MailAccount account{QUuid::createUuid(), QStringLiteral("ann@example.com"), QStringLiteral("127.0.0.1"),
                        server.port(), QStringLiteral("ann")};
    std::shared_ptr<MemoryPasswords> passwords = std::make_shared<MemoryPasswords>();
    DiagnosticsLog log;
    MailCleaner cleaner{account, passwords, &log};
};

// Answers the search of a scan, the first command after the SELECT. The UIDs in it are the ones
// the scan then asks for.
const QByteArray kSearched = "* SEARCH 1 2\r\nA0005 OK searched\r\n";
const QString kIgnoredOne = QStringLiteral("Ignored 1 FETCH answer(s) for messages that were not asked for");

QByteArray summaryAnswer(int uid, const char* subject)
{
    // The number in braces must be the exact byte count of the literal that follows, line ends
    // included: the subject One gives 9 + 3 + 4 = 16. With a wrong count the closing bracket would
    // not be found where the reader expects it.
    const QByteArray header = "Subject: " + QByteArray(subject) + "\r\n\r\n";
    return "* " + QByteArray::number(uid) + " FETCH (UID " + QByteArray::number(uid)
        + " FLAGS () BODY[HEADER.FIELDS (SUBJECT)] {" + QByteArray::number(header.size()) + "}\r\n" + header
        + ")\r\n";
}

} // namespace

TEST(MailCleanerScriptedTest, ScanIgnoresAndLogsAnswersForOtherMessages)
{
    // UID 7 was not in the search result and must be dropped. The others come as 2 then 1, and the
    // report keeps that order instead of sorting by UID.
    ScriptedMailbox mailbox({kSearched, summaryAnswer(7, "Not asked for") + summaryAnswer(2, "Two")
                                            + summaryAnswer(1, "One") + "A0006 OK fetched\r\n"});
    const MailScanReport report = mailbox.cleaner.scan({QStringLiteral("INBOX")});
    QStringList got;
    for (const MailMessage& m : report.messages())
        got.append(m.id() + u' ' + m.subject);
    EXPECT_EQ(got, (QStringList{"INBOX#2 Two", "INBOX#1 One"}));
    EXPECT_EQ(mailbox.warnings(), QStringList{kIgnoredOne});
}

TEST(MailCleanerScriptedTest, PreviewIgnoresAndLogsABodyOfAnotherMessage)
{
    const QByteArray other = "Subject: x\r\n\r\nThe body of message 3\r\n";
    ScriptedMailbox mailbox({"* 3 FETCH (UID 3 BODY[] {" + QByteArray::number(other.size()) + "}\r\n" + other
                             + ")\r\nA0005 OK fetched\r\n"});
    // Has no UIDVALIDITY, and the preview is still attempted, unlike a move or an erase.
    MailMessage asked;
    asked.uid = 2;
    asked.mailbox = QStringLiteral("INBOX");
    EXPECT_EQ(mailbox.cleaner.preview(asked), QString());
    EXPECT_EQ(mailbox.warnings(), QStringList{kIgnoredOne});
    // Sends the LOGOUT, so it must come before the commands are compared.
    mailbox.cleaner.finish();
    // Skips the three sign-in commands and the SELECT. PEEK reads the text without setting the
    // Seen flag, and the range asks for the first 300000 bytes at most.
    EXPECT_EQ(mailbox.server.received().mid(4),
              (QList<QByteArray>{"A0005 UID FETCH 2 (BODY.PEEK[]<0.300000>)", "A0006 LOGOUT"}));
}

TEST(MailCleanerScriptedTest, DeepNestingEndsTheScanWithAProtocolError)
{
    // 10000 nested lists are far beyond the 100 levels the error names. The brackets are balanced,
    // so it is the depth that ends the reading and not a missing end.
    ScriptedMailbox mailbox(
        {kSearched, "* 1 FETCH (UID 1 X " + QByteArray(10000, '(') + QByteArray(10000, ')') + ")\r\nA0006 OK\r\n"});
    try {
        mailbox.cleaner.scan({QStringLiteral("INBOX")});
        FAIL() << "scanned";
    } catch (const MailError& error) {
        // What the mail page shows.
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("Unexpected answer from the mail server: lists nested deeper than 100 levels"));
    }
    mailbox.cleaner.finish();
    // The connection was dropped without a LOGOUT.
    const QList<QByteArray> received = mailbox.server.received();
    // Three sign-in commands, SELECT, search and fetch. ASSERT, because last() needs a list that
    // is not empty.
    ASSERT_EQ(received.size(), 6);
    EXPECT_TRUE(received.last().startsWith("A0006 UID FETCH 1:2 ")) << received.last().constData();
}

TEST(MailCleanerScriptedTest, ChangesOnlyAFolderKnownToBeTheScannedOne)
{
    const auto changed = [](const char* folder) {
        return MailError::unsupported(
            QStringLiteral("The folder %1 changed on the server since the scan, so nothing in it was removed. Scan again.")
                .arg(QLatin1String(folder)));
    };
    const auto unprovable = [](const char* folder) {
        return MailError::unsupported(QStringLiteral("The mail server did not say whether the folder %1 is still the "
                                                     "one that was scanned, so nothing in it was removed.")
                                          .arg(QLatin1String(folder)));
    };
    struct Case {
        const char* name;
        bool erase;
        // The UIDVALIDITY kept from the scan. UIDs name the same messages only while this number
        // stays the same, so without it the cleaner refuses before selecting the folder.
        std::optional<quint32> scanned;
        QByteArray selectAnswer; // none: nothing may be selected
        MailError error;
    };
    // A server that gave 9 at the scan and gives none now counts as a changed folder, not as an
    // unprovable one.
    const Case cases[] = {
        {"move, scanned without one", false, std::nullopt, {}, unprovable("INBOX")},
        {"erase, scanned without one", true, std::nullopt, {}, unprovable("Trash")},
        {"move, none now", false, 9, "* 2 EXISTS\r\nA0005 OK selected\r\n", changed("INBOX")},
        {"erase, another now", true, 9, "* 2 EXISTS\r\n* OK [UIDVALIDITY 10] ok\r\nA0005 OK selected\r\n",
         changed("Trash")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedIMAPServer server([&c](test::ScriptedPeer& peer) {
            peer.signIn();
            peer.readLine();
            // The \Trash attribute is how a server tells which folder is the trash, so both
            // operations list the folders first.
            peer.send("* LIST (\\HasNoChildren) \"/\" INBOX\r\n* LIST (\\HasNoChildren \\Trash) \"/\" Trash\r\n"
                      "A0004 OK listed\r\n");
            if (c.selectAnswer.isEmpty())
                return;
            peer.readLine();
            peer.send(c.selectAnswer);
        });
        const MailAccount account(QUuid::createUuid(), QStringLiteral("ann@example.com"), QStringLiteral("127.0.0.1"),
                                  server.port(), QStringLiteral("ann"));
        auto passwords = std::make_shared<MemoryPasswords>();
        passwords->setPassword(QStringLiteral("pw"), account);
        MailCleaner cleaner(account, passwords, nullptr);
        QList<MailMessage> messages;
        for (quint32 uid : {1u, 2u}) {
            MailMessage m;
            m.uid = uid;
            m.mailbox = QLatin1String(c.erase ? "Trash" : "INBOX");
            m.uidValidity = c.scanned;
            messages.append(m);
        }
        try {
            if (c.erase)
                cleaner.deletePermanentlyFromTrash(messages);
            else
                cleaner.moveToTrash(messages);
            FAIL() << "changed";
        } catch (const MailError& error) {
            EXPECT_EQ(error, c.error);
        }
        cleaner.finish();
        // The full list of commands after the sign-in: with no STORE, COPY, MOVE or EXPUNGE in it,
        // nothing was changed. The LOGOUT has tag A0006 when a SELECT came before it, else A0005.
        QList<QByteArray> expected{R"(A0004 LIST "" "*")"};
        if (!c.selectAnswer.isEmpty())
            expected.append(c.erase ? R"(A0005 SELECT "Trash")" : R"(A0005 SELECT "INBOX")");
        expected.append(c.selectAnswer.isEmpty() ? "A0005 LOGOUT" : "A0006 LOGOUT");
        EXPECT_EQ(server.received().mid(3), expected);
    }
}

TEST(MailCleanerScriptedTest, RefusedGreetingEndsTheSignInWithoutLogout)
{
    // BYE is how an IMAP server refuses a connection in its greeting, and NO is no valid greeting
    // at all; both must end the sign-in the same way.
    for (const QByteArray& greeting : {QByteArray("* BYE too busy"), QByteArray("* NO not today")}) {
        SCOPED_TRACE(greeting.constData());
        test::ScriptedIMAPServer server([&greeting](test::ScriptedPeer& peer) { peer.send(greeting + "\r\n"); });
        const MailAccount account(QUuid::createUuid(), QStringLiteral("ann@example.com"), QStringLiteral("127.0.0.1"),
                                  server.port(), QStringLiteral("ann"));
        auto passwords = std::make_shared<MemoryPasswords>();
        MailCleaner cleaner(account, passwords, nullptr);
        try {
            cleaner.verifyAndSave(QStringLiteral("pw"));
            FAIL() << "signed in";
        } catch (const MailError& error) {
            // The error carries the greeting as it came, without its line end.
            EXPECT_EQ(error, MailError::protocolError(QString::fromLatin1(greeting)));
        }
        cleaner.finish();
        // Nothing was sent: no LOGOUT waiting for an answer that may never come.
        EXPECT_EQ(server.received(), QList<QByteArray>{});
        EXPECT_EQ(passwords->count(), 0);
    }
}
