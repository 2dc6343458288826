/*
 * Drives MailModel over an in-memory mailbox that can fail, stop halfway or be held, and checks
 * both what the user is told and what goes into the activity record. The move tests call make(),
 * put an account and password in place with signedIn(), load a report with scanAndSelect() and
 * then delete. They read the outcome in two steps: the idle phase first, then a rise of
 * activityVersion() before the store is queried. Faults are set on the box after the scan, so that
 * they hit the move.
 */
#include "Support/AppFixture.h"
#include "FakeMailCleaner.h"
#include "Mail/MailModel.h"
#include "Store/ConversationStore.h"
#include "Store/Localization.h"
#include "Store/ToolInvocationRecord.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

namespace {

// The mail model's own rules over a mailbox without a server (the same
// rules against a real server: MailModelTest).
class MailModelActionsTest : public ::testing::Test {
protected:
    // Called by each test instead of from SetUp, so that a test can change the disk before the
    // application model opens its store. f.make() comes first because the mail model is built on
    // *f.model.
    void make()
    {
        f.make();
        model = std::make_unique<MailModel>(*f.model, passwords, box.factory(passwords));
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion between hold() and release() leaves its
        // operation held, so the box is released before the model is destroyed.
        box.release();
        model.reset();
    }
    // Writes the settings and the password directly, without going through signIn(). Both use the
    // same account value, so the password can be found under the account in the settings.
    void signedIn()
    {
        f.model->updateSettings([&](AppSettings& s) { s.mailAccount = account; });
        passwords->setPassword(QStringLiteral("secret"), account);
    }
    bool idle() { return waitFor([&] { return model->phase().isIdle(); }); }
    // Selects everything the report lists. The assertions only leave this helper, so callers wrap
    // it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void scanAndSelect(int count)
    {
        for (int i = 1; i <= count; ++i)
            box.messages.append(mail(quint32(i), QStringLiteral("news@shop.example")));
        model->scan();
        ASSERT_TRUE(idle());
        ASSERT_TRUE(model->report().has_value());
        model->setSelected(model->report()->messages(), true);
    }

    AppFixture f;
    std::shared_ptr<MemoryPasswords> passwords = std::make_shared<MemoryPasswords>();
    FakeMailbox box;
    MailAccount account{QUuid::createUuid(), QStringLiteral("ann@example.com"), QStringLiteral("imap.example.com"), 993,
                        QStringLiteral("ann@example.com")};
    std::unique_ptr<MailModel> model;
};

} // namespace

TEST_F(MailModelActionsTest, SpacesLeaveOnlyAGmailPassword)
{
    make();
    // The host decides whether spaces, tabs and newlines inside the password are dropped. "
    // IMAP.Gmail.com\t" still counts after trimming and ignoring case, so " ab cd " is sent as
    // "abcd". "imap.gmail.com.example.org" merely begins with the same name, so "a b" is sent as
    // typed, as another server may accept spaces as part of a password.
    const struct {
        const char* host;
        const char* typed;
        const char* sent;
    } rows[] = {
        {"imap.gmail.com", "abcd efgh\tijkl\nmnop", "abcdefghijklmnop"},
        {" IMAP.Gmail.com\t", " ab cd ", "abcd"},
        {"imap.example.com", " ab cd ", " ab cd "},
        {"imap.gmail.com.example.org", "a b", "a b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.host);
        model->signIn(MailProvider::other, QStringLiteral(" ann@example.com\t"), QString::fromLatin1(row.typed),
                      QString::fromLatin1(row.host), 993);
        ASSERT_TRUE(idle());
        ASSERT_FALSE(box.passwordsSeen.isEmpty());
        EXPECT_EQ(box.passwordsSeen.last(), QString::fromLatin1(row.sent));
        EXPECT_EQ(box.accountsSeen.last().host, QString::fromLatin1(row.host).trimmed());
        EXPECT_EQ(box.accountsSeen.last().email, QStringLiteral("ann@example.com"));
    }
}

TEST_F(MailModelActionsTest, AFailedMoveWritesAFailedRecord)
{
    make();
    signedIn();
    ASSERT_NO_FATAL_FAILURE(scanAndSelect(3));
    const qint64 version = f.model->activityVersion();
    box.failure = MailError::noTrashFolder();
    model->deleteSelected();
    ASSERT_TRUE(idle());
    const QString description = MailError::noTrashFolder().errorDescription();
    EXPECT_EQ(model->errorMessage(), L("Nothing was deleted: %@", {description}));
    // A move that failed outright leaves the report and the selection as they were, so the user
    // can try again without selecting anew.
    EXPECT_EQ(model->report()->messages().size(), 3);
    EXPECT_EQ(model->selected().size(), 3);
    // The idle phase does not show that the record has been stored, so the test waits for the
    // counter to rise by one before it reads.
    ASSERT_TRUE(waitFor([&] { return f.model->activityVersion() == version + 1; }));
    const auto records = f.model->store()->invocations(std::nullopt, 10);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toolID, QStringLiteral("mail_move_to_trash"));
    // The record holds a count and no senders or subjects.
    EXPECT_EQ(records[0].argumentsRedacted, QStringLiteral("{\"emails\":3}"));
    EXPECT_EQ(records[0].status, ToolInvocationStatus::failed);
    EXPECT_EQ(records[0].error, description);
    EXPECT_EQ(records[0].resultSummary, std::nullopt);
}

// The record of a move runs from the moment it was asked for to its end,
// whether it succeeded or failed: never the zero of a record stamped once.
TEST_F(MailModelActionsTest, TheRecordCarriesTheMovesRealDuration)
{
    make();
    signedIn();
    ASSERT_NO_FATAL_FAILURE(scanAndSelect(3));
    // The successful round runs first. The failing round then scans and selects again, because the
    // first one moved what was selected, and its error is set after that scan.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "moved");
        if (fails) {
            ASSERT_NO_FATAL_FAILURE(scanAndSelect(2));
            box.failure = MailError::timeout();
        }
        const qint64 version = f.model->activityVersion();
        box.hold();
        const QDateTime before = QDateTime::currentDateTimeUtc();
        model->deleteSelected();
        const QDateTime asked = QDateTime::currentDateTimeUtc();
        // The move is held until the clock has moved on.
        ASSERT_TRUE(waitFor([&] { return QDateTime::currentDateTimeUtc() > asked; }));
        const QDateTime released = QDateTime::currentDateTimeUtc();
        box.release();
        ASSERT_TRUE(idle());
        ASSERT_TRUE(waitFor([&] { return f.model->activityVersion() == version + 1; }));
        // Asks for one record and takes it as the newest; by the second round the store holds two.
        const auto records = f.model->store()->invocations(std::nullopt, 1);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].status, fails ? ToolInvocationStatus::failed : ToolInvocationStatus::completed);
        ASSERT_TRUE(records[0].startedAt && records[0].completedAt);
        EXPECT_GE(*records[0].startedAt, before);
        EXPECT_LE(*records[0].startedAt, asked);
        EXPECT_GE(*records[0].completedAt, released);
        EXPECT_GT(records[0].startedAt->msecsTo(*records[0].completedAt), 0);
    }
}

TEST_F(MailModelActionsTest, APartialMoveReportsWhatMoved)
{
    make();
    signedIn();
    ASSERT_NO_FATAL_FAILURE(scanAndSelect(3));
    const qint64 version = f.model->activityVersion();
    // A removal can carry both progress and a failure: here one of three messages moved before the
    // timeout.
    MailCleaner::Removal partial;
    partial.done = 1;
    partial.doneIDs = {QStringLiteral("INBOX#1")};
    partial.failure = MailError::timeout();
    box.removal = partial;
    model->deleteSelected();
    ASSERT_TRUE(idle());
    EXPECT_EQ(model->message(),
              QStringLiteral("Moved 1 e-mail to the Trash of your mailbox. You can restore it from there."));
    // The success message and the error stand side by side, so the user learns what moved and why
    // the rest did not.
    EXPECT_EQ(model->errorMessage(), MailError::timeout().errorDescription());
    ASSERT_EQ(model->report()->messages().size(), 2);
    // The moved INBOX#1 leaves both the report and the selection, while the two others stay
    // selected for another try.
    EXPECT_EQ(model->selected(), (QSet<QString>{QStringLiteral("INBOX#2"), QStringLiteral("INBOX#3")}));
    ASSERT_TRUE(waitFor([&] { return f.model->activityVersion() == version + 1; }));
    const auto records = f.model->store()->invocations(std::nullopt, 10);
    ASSERT_EQ(records.size(), 1);
    // One message moved, yet the record counts as failed, and its argument is the 3 that were
    // asked for, not the 1 that moved.
    EXPECT_EQ(records[0].status, ToolInvocationStatus::failed);
    EXPECT_EQ(records[0].argumentsRedacted, QStringLiteral("{\"emails\":3}"));
}

TEST_F(MailModelActionsTest, WithoutAStoreTheMoveStillSucceedsAndNothingIsRecorded)
{
    // The unreadable database has to be on disk before make(), which then leaves the store null
    // instead of failing.
    f.folder.write(QStringLiteral("home/.local/share/Velmora/assistant.sqlite"),
                   QByteArray("this is not a database file, not at all, really").repeated(40));
    make();
    ASSERT_EQ(f.model->store(), nullptr);
    signedIn();
    ASSERT_NO_FATAL_FAILURE(scanAndSelect(2));
    const qint64 version = f.model->activityVersion();
    model->deleteSelected();
    ASSERT_TRUE(idle());
    EXPECT_EQ(model->message(),
              QStringLiteral("Moved 2 e-mails to the Trash of your mailbox. You can restore them from there."));
    EXPECT_TRUE(model->report()->messages().isEmpty());
    EXPECT_EQ(f.model->activityVersion(), version);
}

TEST_F(MailModelActionsTest, SignOutWhenTheKeyringFails)
{
    make();
    signedIn();
    f.model->updateSettings([](AppSettings& s) { s.mailKeptSenders = {QStringLiteral("kept@example.com")}; });
    // The keyring refuses the deletion, but the sign-out still goes through: the account leaves
    // the settings, the kept senders stay, and the failure is both shown and logged as one
    // warning. The checks follow without a wait, so all this must be done when signOut() returns.
    passwords->deleteFailure = MailError::keychain(QStringLiteral("the keyring is locked"));
    model->signOut();
    EXPECT_FALSE(f.model->settings().mailAccount.has_value());
    EXPECT_EQ(f.model->settings().mailKeptSenders, QStringList{QStringLiteral("kept@example.com")});
    EXPECT_EQ(model->errorMessage(), MailError::keychain(QStringLiteral("the keyring is locked")).errorDescription());
    EXPECT_EQ(f.logged(LogLevel::warning, QStringLiteral("mail")).size(), 1);
}

TEST_F(MailModelActionsTest, LateProgressAndPreviewsAreDropped)
{
    make();
    signedIn();
    box.previewText = QStringLiteral("first");
    // Holding the box keeps the preview from finishing before clearPreview() has run.
    box.hold();
    model->preview(mail(1, QStringLiteral("a@example.com")));
    model->clearPreview();
    box.release();
    model->waitForTasks();
    // Delivers results still queued for this thread. Without it the checks could pass simply
    // because the late text had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->previewMessage().has_value());
    EXPECT_FALSE(model->previewText().has_value());

    // A message without text gets a readable notice, so an empty preview is not mistaken for one
    // still loading.
    box.previewText.clear();
    model->preview(mail(2, QStringLiteral("a@example.com")));
    ASSERT_TRUE(waitFor([&] { return model->previewText().has_value(); }));
    EXPECT_EQ(model->previewText(), QStringLiteral("(This e-mail has no readable text.)"));
}
