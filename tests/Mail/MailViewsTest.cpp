/*
 * Drives the mail screens against a fake mailbox and an in-memory password store, without a
 * server. A test puts an account in the settings or fills in the sign-in form, starts work through
 * the model or a button, waits for the idle phase and then reads the widgets. Holding the fake
 * mailbox freezes work midway so that a busy phase can be examined; releasing it lets the work
 * finish. Widgets and list models read the selection, report and phase from one shared MailModel,
 * so a change made there shows up in them.
 */
#include "Support/AppFixture.h"
#include "Design/FittedLabel.h"
#include "Design/MessageDialog.h"
#include "Design/NoticeBanner.h"
#include "Design/StatTile.h"
#include "Design/SymbolIcon.h"
#include "FakeMailCleaner.h"
#include "Mail/MailCleanupView.h"
#include "Mail/MailListModel.h"
#include "Mail/MailModel.h"
#include "Mail/MailPreviewSheet.h"
#include "Mail/MailRowDelegate.h"
#include "Mail/MailSignInView.h"
#include "Mail/MailTrashView.h"
#include "Mail/MailView.h"
#include "Shell/Screens.h"
#include "Store/Localization.h"
#include "Support/WaitFor.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

namespace {

// Gives each test its own settings, passwords, mailbox and mail model. The app fixture has to be
// made first because the mail model takes a reference to its model. The password store is shared
// between the mail model and the mailbox factory, so both see the same passwords.
class MailViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.make();
        model = std::make_unique<MailModel>(*f.model, passwords, box.factory(passwords));
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave the mailbox held. Releasing it before the
        // model is destroyed keeps waiting work from being stuck while the model goes away.
        box.release();
        model.reset();
    }
    // Writes the account and its password directly, bypassing the sign-in form. A page that
    // already exists reacts to the settings change and switches to the cleanup view.
    void signedIn()
    {
        f.model->updateSettings([&](AppSettings& s) { s.mailAccount = account; });
        passwords->setPassword(QStringLiteral("secret"), account);
    }
    bool idle() { return waitFor([&] { return model->phase().isIdle(); }); }
    // A failed ASSERT in here leaves this helper but not the calling test. Callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE, or they would go on to read a report that does not
    // exist.
    void scan(const QList<MailMessage>& messages)
    {
        box.messages = messages;
        model->scan();
        ASSERT_TRUE(idle());
        ASSERT_TRUE(model->report().has_value());
    }

    AppFixture f;
    std::shared_ptr<MemoryPasswords> passwords = std::make_shared<MemoryPasswords>();
    FakeMailbox box;
    MailAccount account{QUuid::createUuid(), QStringLiteral("ann@example.com"), QStringLiteral("imap.example.com"), 993,
                        QStringLiteral("ann@example.com")};
    std::unique_ptr<MailModel> model;
};

} // namespace

TEST_F(MailViewsTest, SignInEnablingAndThePortHandedOn)
{
    MailSignInView form(*model);
    EXPECT_EQ(form.provider(), MailProvider::icloud);
    EXPECT_EQ(form.hostField()->text(), QStringLiteral("imap.mail.me.com"));
    EXPECT_EQ(form.portField()->text(), QStringLiteral("993"));
    EXPECT_FALSE(form.signInButton()->isEnabled());
    form.emailField()->setText(QStringLiteral("ann@example.org"));
    EXPECT_EQ(form.provider(), MailProvider::other) << "an unknown domain switches to other";
    EXPECT_TRUE(form.hostField()->text().isEmpty());
    form.passwordField()->setText(QStringLiteral("pw"));
    EXPECT_FALSE(form.signInButton()->isEnabled()) << "other with an empty server";
    form.hostField()->setText(QStringLiteral("mail.example.org"));
    EXPECT_TRUE(form.signInButton()->isEnabled());

    // The address and password typed above stay in the form, so from here on the provider alone
    // decides the button: off for Outlook, on again for Gmail.
    form.setProvider(MailProvider::outlook);
    EXPECT_FALSE(form.signInButton()->isEnabled()) << "outlook never";
    EXPECT_EQ(form.helpSymbol()->symbol(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_FALSE(form.helpLink()->isVisibleTo(&form));
    form.setProvider(MailProvider::gmail);
    EXPECT_TRUE(form.signInButton()->isEnabled());
    EXPECT_EQ(form.helpLink()->text(), QStringLiteral("myaccount.google.com"));

    // Text that is not a number fitting 16 bits gives the default 993: "70000" is too large and "
    // 143" begins with a space. A leading plus is accepted, and "+0" gives 0 rather than the
    // default, so zero is not treated as missing.
    const struct {
        const char* text;
        quint16 port;
    } ports[] = {{"+993", 993}, {"abc", 993}, {"70000", 993}, {"", 993}, {" 143", 993}, {"143", 143}, {"+0", 0}};
    for (const auto& row : ports) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(MailSignInView::portFrom(QString::fromLatin1(row.text)), row.port);
    }

    // Other with a typed port: the server and port go to the model as
    // typed; the password field empties once the password is saved.
    form.setProvider(MailProvider::other);
    form.hostField()->setText(QStringLiteral("mail.example.org"));
    form.portField()->setText(QStringLiteral("+143"));
    form.passwordField()->setText(QStringLiteral("pw"));
    // With the mailbox held, the attempt cannot finish before the checks on the signing-in phase.
    // The click itself returns at once.
    box.hold();
    form.signInButton()->click();
    EXPECT_EQ(model->phase().kind, MailModel::Phase::Kind::signingIn);
    EXPECT_FALSE(form.signInButton()->isEnabled());
    EXPECT_TRUE(form.progressRow()->isVisibleTo(&form));
    box.release();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(form.passwordField()->text().isEmpty());
    // Exactly one account reached the mailbox, which also makes the index below valid. The typed
    // "+143" has arrived as the number 143.
    ASSERT_EQ(box.accountsSeen.size(), 1);
    EXPECT_EQ(box.accountsSeen[0].host, QStringLiteral("mail.example.org"));
    EXPECT_EQ(box.accountsSeen[0].port, 143);
}

TEST_F(MailViewsTest, ThePasswordStaysUnlessTheServerRefusedIt)
{
    MailSignInView form(*model);
    form.emailField()->setText(QStringLiteral("ann@example.org"));
    form.hostField()->setText(QStringLiteral("mail.example.org"));
    // A failed connection, a bad certificate or a time-out says nothing about the password, so it
    // stays for another try. A refusal by the server empties the field.
    const struct {
        const char* name;
        MailError failure;
        bool kept;
    } rows[] = {
        {"no connection", MailError::connectionFailed(QStringLiteral("Connection refused")), true},
        {"untrusted certificate", MailError::connectionFailed(QStringLiteral("The certificate is self-signed")), true},
        {"time-out", MailError::timeout(), true},
        {"password refused", MailError::authenticationFailed(QStringLiteral("[AUTHENTICATIONFAILED] no")), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        box.failure = row.failure;
        // The same form serves all rows, so the password is typed again for each one. The button
        // follows the field: once a refusal has emptied it, there is nothing to sign in with.
        form.passwordField()->setText(QStringLiteral("pw"));
        form.signInButton()->click();
        ASSERT_TRUE(idle());
        ASSERT_TRUE(model->errorMessage().has_value());
        EXPECT_EQ(form.passwordField()->text(), QString::fromLatin1(row.kept ? "pw" : ""));
        EXPECT_EQ(form.signInButton()->isEnabled(), row.kept) << "another try needs no retyping";
    }
}

TEST_F(MailViewsTest, EveryFieldOfTheFormStartsInOneColumn)
{
    MailSignInView form(*model);
    form.resize(800, 900);
    // Host and port are shown for this provider, so it is chosen before measuring. The events are
    // processed after show() because the layout must have placed the fields before their positions
    // mean anything.
    form.setProvider(MailProvider::other);
    form.show();
    QApplication::processEvents();
    // Fields may sit in different parent widgets, so their left edges are compared in the
    // coordinates of the form.
    const auto left = [&](QWidget* field) { return field->mapTo(&form, QPoint(0, 0)).x(); };
    ASSERT_TRUE(form.hostField()->isVisible());
    EXPECT_EQ(left(form.providerBox()), left(form.emailField()));
    for (QLineEdit* field : {form.passwordField(), form.hostField(), form.portField()}) {
        EXPECT_EQ(left(field), left(form.emailField()));
        EXPECT_EQ(field->width(), form.emailField()->width());
    }
    form.setProvider(MailProvider::gmail);
    EXPECT_FALSE(form.hostField()->isVisible());
    EXPECT_FALSE(form.portField()->isVisible());
}

TEST_F(MailViewsTest, TheProviderGuess)
{
    const struct {
        const char* email;
        MailProvider provider;
    } rows[] = {
        {"ann@gmail.com", MailProvider::gmail},    {"ann@me.com", MailProvider::icloud},
        {"ann@abv.bg", MailProvider::abv},         {"ann@hotmail.com", MailProvider::outlook},
        {"ann@example.org", MailProvider::other},  {"ann@gmail", MailProvider::abv},
        {"ann@.gmail.com", MailProvider::abv},     {"ann@x@gmail.com", MailProvider::abv},
        {"@gmail.com", MailProvider::abv},         {"ann@@gmail.com", MailProvider::gmail},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.email);
        MailSignInView form(*model);
        form.setProvider(MailProvider::abv);
        form.emailField()->setText(QString::fromLatin1(row.email));
        EXPECT_EQ(form.provider(), row.provider);
        EXPECT_EQ(form.hostField()->text(), MailProviders::host(row.provider));
    }
}

TEST_F(MailViewsTest, ListCapsAndTheirNotes)
{
    signedIn();
    QList<MailMessage> messages;
    // The first loop makes 301 senders with one message each, one more than the sender list shows.
    // The second gives s1 another 700, so s1 has 701 messages and the mailbox 1001, one more than
    // a category shows.
    for (int i = 1; i <= 301; ++i)
        messages.append(mail(quint32(i), QStringLiteral("s%1@example.com").arg(i)));
    for (int i = 302; i <= 1001; ++i)
        messages.append(mail(quint32(i), QStringLiteral("s1@example.com")));
    ASSERT_NO_FATAL_FAILURE(scan(messages));

    MailListModel senders(*model, MailListModel::Mode::senders);
    // 300 senders and the note row make 301 rows, so the note is at index 300. The rows under a
    // sender stop at 500 without a note.
    ASSERT_EQ(senders.rowCount(), 301);
    const QModelIndex note = senders.index(300, 0);
    EXPECT_EQ(senders.rowKind(note), MailListModel::RowKind::note);
    EXPECT_EQ(note.data().toString(), QStringLiteral("…and 1 more senders with fewer e-mails"));
    // The busiest sender comes first, with 701 messages and 500 rows.
    EXPECT_EQ(senders.rowCount(senders.index(0, 0)), 500);

    MailListModel categories(*model, MailListModel::Mode::categories);
    ASSERT_EQ(categories.rowCount(), 1);
    const QModelIndex personal = categories.index(0, 0);
    // The category is capped at 1000 messages, and the note takes row 1000 as the last of 1001. It
    // is a child of the category, hence the parent in the index below.
    ASSERT_EQ(categories.rowCount(personal), 1001);
    const QModelIndex last = categories.index(1000, 0, personal);
    EXPECT_EQ(categories.rowKind(last), MailListModel::RowKind::note);
    EXPECT_EQ(last.data().toString(), QStringLiteral("Showing the first 1000 of 1001. Use Senders to act on the rest."));
    // The group check box acts on all 1001.
    EXPECT_TRUE(categories.setData(personal, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model->selected().size(), 1001);
    EXPECT_EQ(personal.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
}

TEST_F(MailViewsTest, GroupCheckBoxStates)
{
    signedIn();
    // The last argument marks a message as starred. Starred mail cannot be selected, so the mix
    // sender has two selectable messages, 4 and 5, out of three.
    ASSERT_NO_FATAL_FAILURE(scan({mail(1, QStringLiteral("star@example.com"), {}, 10, true),
                                  mail(2, QStringLiteral("star@example.com"), {}, 10, true),
                                  mail(3, QStringLiteral("mix@example.com"), {}, 10, true),
                                  mail(4, QStringLiteral("mix@example.com")), mail(5, QStringLiteral("mix@example.com"))}));
    MailListModel senders(*model, MailListModel::Mode::senders);
    QModelIndex starred;
    QModelIndex mixed;
    // Rows are found by address, so the test does not depend on how the groups are sorted. The
    // plain indexes are used again after the selection and the kept senders change, so those
    // changes must leave the rows in place.
    for (int row = 0; row < senders.rowCount(); ++row) {
        const QModelIndex index = senders.index(row, 0);
        (senders.sender(index)->email == QLatin1String("star@example.com") ? starred : mixed) = index;
    }
    // All starred: disabled and empty.
    EXPECT_FALSE(senders.flags(starred) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(starred.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_FALSE(senders.setData(starred, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model->selected().isEmpty());

    // One of two selectable ones: mixed; a click fills it; another clears it.
    model->setSelected({mail(4, QStringLiteral("mix@example.com"))}, true);
    EXPECT_EQ(mixed.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
    EXPECT_TRUE(senders.setData(mixed, Qt::Checked, Qt::CheckStateRole));
    // The box counts as full with 4 and 5 ticked, although the starred 3 is not. Counting 3 would
    // leave the group partly checked for good.
    EXPECT_EQ(mixed.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(model->selected(), (QSet<QString>{QStringLiteral("INBOX#4"), QStringLiteral("INBOX#5")}));
    EXPECT_TRUE(senders.setData(mixed, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(model->selected().isEmpty());

    // A kept sender's rows cannot be ticked.
    model->keepSender(QStringLiteral("mix@example.com"), true);
    EXPECT_FALSE(senders.flags(mixed) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(senders.flags(senders.index(0, 0, mixed)) & Qt::ItemIsUserCheckable);
}

TEST_F(MailViewsTest, StartControlsAreDisabledInEveryBusyPhase)
{
    signedIn();
    MailView page(*model, *f.model);
    MailCleanupView* cleanup = page.cleanupView();
    ASSERT_NE(cleanup, nullptr);
    ASSERT_NO_FATAL_FAILURE(scan({mail(1, QStringLiteral("a@example.com")), mail(2, QStringLiteral("b@example.com"))}));
    // The trash view needs a message of its own, or its delete button would be disabled for lack
    // of a selection rather than because of the phase.
    box.trash = {mail(7, QStringLiteral("a@example.com"), {}, 10, false, QStringLiteral("Trash"))};
    model->loadTrash();
    ASSERT_TRUE(idle());

    // Whatever work is running, the controls that would start more of it must be disabled or
    // hidden. Clearing the ticks in the Trash starts no work on the server, so that button stays
    // enabled.
    auto expectBusy = [&](MailModel::Phase::Kind kind) {
        SCOPED_TRACE(int(kind));
        EXPECT_EQ(model->phase().kind, kind);
        EXPECT_FALSE(cleanup->folderButton()->isEnabled());
        EXPECT_FALSE(cleanup->signOutButton()->isEnabled());
        EXPECT_FALSE(cleanup->scanButton()->isVisibleTo(cleanup));
        EXPECT_FALSE(cleanup->trashToggle()->isVisibleTo(cleanup));
        EXPECT_FALSE(cleanup->readyScanButton()->isEnabled());
        EXPECT_FALSE(cleanup->moveButton()->isEnabled());
        EXPECT_FALSE(cleanup->trashView()->openButton()->isEnabled());
        EXPECT_FALSE(cleanup->trashView()->reloadButton()->isEnabled());
        EXPECT_FALSE(cleanup->trashView()->deleteButton()->isEnabled());
        EXPECT_TRUE(cleanup->trashView()->selectNoneButton()->isEnabled());
    };
    // Run before each of the first four busy phases, because the move and delete buttons are also
    // off when nothing is ticked. Without it those checks could pass for the wrong reason.
    const auto select = [&] {
        model->setSelected(model->report()->messages(), true);
        model->setTrashSelected(model->trashMessages(), true);
    };

    box.hold();
    select();
    model->scan();
    expectBusy(MailModel::Phase::Kind::scanning);
    EXPECT_TRUE(cleanup->cancelButton()->isVisibleTo(cleanup));
    EXPECT_EQ(cleanup->scanProgress()->value(), 0) << "0 of 0 draws an empty bar";
    // The scan is held before any progress has come in, so the text in front of the colon is still
    // empty and both counts are 0.
    EXPECT_EQ(cleanup->statusLabel()->text(), QStringLiteral(": 0 of 0"));
    box.release();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(cleanup->moveButton()->isEnabled() == false) << "a new scan clears the selection";

    box.hold();
    select();
    model->deleteSelected();
    expectBusy(MailModel::Phase::Kind::deleting);
    EXPECT_EQ(cleanup->statusLabel()->text(), QStringLiteral("Moving 2 e-mails to the Trash…"));
    box.release();
    ASSERT_TRUE(idle());

    model->loadTrash();
    ASSERT_TRUE(idle());
    box.hold();
    select();
    model->deleteTrashSelectedPermanently();
    expectBusy(MailModel::Phase::Kind::deletingPermanently);
    EXPECT_EQ(cleanup->statusLabel()->text(), QStringLiteral("Deleting 1 e-mail permanently…"));
    box.release();
    ASSERT_TRUE(idle());

    // Puts a message in the Trash again after the permanent delete, so that select() has something
    // to tick.
    box.trash = {mail(7, QStringLiteral("a@example.com"), {}, 10, false, QStringLiteral("Trash"))};
    model->loadTrash();
    ASSERT_TRUE(idle());
    box.hold();
    select();
    model->loadTrash();
    expectBusy(MailModel::Phase::Kind::loadingTrash);
    EXPECT_TRUE(cleanup->spinner()->isVisibleTo(cleanup));
    box.release();
    ASSERT_TRUE(idle());

    // Signing in from the form: its button, too.
    box.hold();
    model->signIn(MailProvider::gmail, account.email, QStringLiteral("pw"), QStringLiteral("imap.gmail.com"), 993);
    expectBusy(MailModel::Phase::Kind::signingIn);
    box.release();
    ASSERT_TRUE(idle());

    // The folder load of a page shown with no folders yet.
    box.hold();
    model->signOut();
    signedIn();
    // Signing out and in again gives the page a new cleanup view. The old pointer is compared but
    // not followed, as its view may be gone by then; expectBusy sees the new one because it
    // captures the variable by reference.
    ASSERT_TRUE(waitFor([&] { return page.cleanupView() != nullptr && page.cleanupView() != cleanup; }));
    cleanup = page.cleanupView();
    page.show();
    expectBusy(MailModel::Phase::Kind::loadingFolders);
    box.release();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(cleanup->folderButton()->isEnabled());
    EXPECT_EQ(cleanup->folderButton()->text(), QStringLiteral("Folders (1)"));
    ASSERT_EQ(cleanup->folderMenu()->actions().size(), 1) << "the Trash is not offered";
    EXPECT_TRUE(cleanup->folderMenu()->actions()[0]->isChecked());
}

TEST_F(MailViewsTest, TrashSelectAllSkipsStarredMail)
{
    signedIn();
    MailCleanupView page(*model, *f.model);
    // Uids 1 to 3 are starred, which leaves 7 messages of 100 bytes to select: the 700 bytes shown
    // in the label and in the delete button.
    for (quint32 uid = 1; uid <= 10; ++uid)
        box.trash.append(mail(uid, QStringLiteral("a@example.com"), {}, 100, uid <= 3, QStringLiteral("Trash")));
    // Switching to the Trash starts the first read by itself, so the test waits for idle without
    // calling loadTrash().
    page.setShowTrash(true);
    EXPECT_EQ(page.content(), MailCleanupView::Content::trash);
    ASSERT_TRUE(idle());
    MailTrashView* trash = page.trashView();
    EXPECT_FALSE(trash->showsPlaceholder());
    EXPECT_EQ(trash->list()->model()->rowCount(), 10);
    trash->selectAllButton()->click();
    EXPECT_EQ(model->trashSelected().size(), 7);
    EXPECT_EQ(trash->selectionLabel()->text(), QStringLiteral("7 selected · 700 bytes"));
    EXPECT_EQ(trash->tiles()[2]->valueLabel()->text(), QStringLiteral("7"));
    // A second click selects the same 7 again; the button does not toggle.
    trash->selectAllButton()->click();
    EXPECT_EQ(model->trashSelected().size(), 7);
    EXPECT_TRUE(trash->deleteButton()->isEnabled());

    // The confirmation counts the selection; Cancel changes nothing.
    trash->deleteButton()->click();
    MessageDialog* dialog = page.confirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Permanently delete 7 e-mails?"));
    ASSERT_NE(dialog->button(QStringLiteral("Delete Permanently (700 bytes)")), nullptr);
    dialog->button(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(model->trashSelected().size(), 7);
    EXPECT_TRUE(model->phase().isIdle());

    // Off and on again: the report held, no new read.
    page.setShowTrash(false);
    // Emptying the fake Trash makes a second read visible: it would leave 0 rows, while the list
    // already held still has 10.
    box.trash.clear();
    page.setShowTrash(true);
    EXPECT_TRUE(model->phase().isIdle());
    EXPECT_EQ(trash->list()->model()->rowCount(), 10);
    trash->selectNoneButton()->click();
    EXPECT_TRUE(model->trashSelected().isEmpty());
}

TEST_F(MailViewsTest, ThePreviewSheet)
{
    signedIn();
    MailView page(*model, *f.model);
    page.show();
    // The folder load begun by show() has to end first, so that the hold below catches the preview
    // alone.
    ASSERT_TRUE(idle());
    MailMessage message = mail(5, QStringLiteral("news@shop.example"), QStringLiteral("<b>x</b>"));
    // Subject and body contain markup on purpose. It has to appear as typed, since a message must
    // not be able to format the sheet.
    box.previewText = QStringLiteral("Hello <i>there</i>");
    box.hold();
    model->preview(message);
    // The sheet is there as soon as preview() returns, with subject and sender taken from the
    // message itself. Only the body has to wait for the mailbox.
    MailPreviewSheet* sheet = page.previewSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isLoading());
    EXPECT_EQ(sheet->loadingLabel()->text(), QStringLiteral("Loading…"));
    EXPECT_EQ(sheet->subjectLabel()->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(sheet->subjectLabel()->textFormat(), Qt::PlainText);
    // A sender without a display name: the address once.
    EXPECT_EQ(sheet->senderLabel()->text(), QStringLiteral("news@shop.example"));
    box.release();
    ASSERT_TRUE(waitFor([&] { return !sheet->isLoading(); }));
    EXPECT_EQ(sheet->textView()->toPlainText(), QStringLiteral("Hello <i>there</i>"));
    EXPECT_TRUE(sheet->textView()->isReadOnly());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so an event on the stack is fine
    // here. Escape clears the previewed message in the model right away; the sheet goes a little
    // later, which is why the page is asked again instead of using the old pointer.
    QApplication::sendEvent(sheet, &escape);
    EXPECT_FALSE(model->previewMessage().has_value());
    EXPECT_TRUE(waitFor([&] { return page.previewSheet() == nullptr; }));
}

// A sender's address shows once whether or not it has a display name.
TEST_F(MailViewsTest, ASenderWithoutADisplayNameShowsItsAddressOnce)
{
    signedIn();
    // The third sender's display name is its own address in other letter case. Comparing without
    // regard to case is what keeps the address from being shown twice.
    ASSERT_NO_FATAL_FAILURE(scan({mail(1, QStringLiteral("news@shop.example")),
                                  mail(2, QStringLiteral("\"Ann Lee\" <ann@example.com>")),
                                  mail(3, QStringLiteral("\"bob@example.com\" <Bob@Example.com>"))}));
    const struct {
        const char* email;
        const char* name;
        const char* detail;
        const char* withEmail;
    } senders[] = {
        {"news@shop.example", "news@shop.example", "", "news@shop.example"},
        {"ann@example.com", "Ann Lee", "ann@example.com", "Ann Lee <ann@example.com>"},
        {"bob@example.com", "bob@example.com", "", "bob@example.com"},
    };
    for (const auto& expected : senders) {
        SCOPED_TRACE(expected.email);
        const auto& groups = model->report()->senders();
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const SenderGroup& g) { return g.email == QLatin1String(expected.email); });
        // This must stop the test, because the lines below dereference the iterator.
        ASSERT_NE(group, groups.end());
        EXPECT_EQ(group->name, QString::fromUtf8(expected.name));
        EXPECT_EQ(MailRowDelegate::senderDetail(*group), QString::fromUtf8(expected.detail));
        EXPECT_EQ(group->messages.first().from.withEmail(), QString::fromUtf8(expected.withEmail));
    }
}

// Whatever order the server lists the folders in, the menu shows INBOX
// first and the rest in one order.
TEST_F(MailViewsTest, TheFolderMenuListsInboxFirst)
{
    // The server order is neither INBOX first nor alphabetical. The folder flagged \Trash is left
    // out of the menu, so three of the four remain.
    box.folders = {{QStringLiteral("Work"), QStringLiteral("Work"), {}},
                   {QStringLiteral("Projects"), QStringLiteral("Projects"), {}},
                   {QStringLiteral("Trash"), QStringLiteral("Trash"), {QStringLiteral("\\Trash")}},
                   {QStringLiteral("INBOX"), QStringLiteral("INBOX"), {}}};
    signedIn();
    MailView page(*model, *f.model);
    page.show();
    // The phase alone is not enough: it may be idle before the folders have been loaded, and the
    // menu would then still be empty.
    ASSERT_TRUE(waitFor([&] { return model->phase().isIdle() && !model->folders().isEmpty(); }));
    MailCleanupView* cleanup = page.cleanupView();
    ASSERT_NE(cleanup, nullptr);
    QStringList shown;
    for (const QAction* action : cleanup->folderMenu()->actions())
        shown.append(action->text());
    EXPECT_EQ(shown, (QStringList{"INBOX", "Projects", "Work"}));
}

TEST_F(MailViewsTest, UnsubscribeOpensWebAndMailLinksOnly)
{
    // Links come from the mail itself, so just http, https and mailto may open. "HTTPS" passes
    // because QUrl turns the scheme into lower case, and an empty link has no scheme to match.
    const struct {
        const char* link;
        bool opens;
    } rows[] = {{"https://shop.example/u/1", true}, {"http://shop.example/u", true}, {"mailto:off@shop.example", true},
                {"HTTPS://shop.example/u", true},   {"file:///etc/passwd", false},   {"javascript:alert(1)", false},
                {"ftp://shop.example/u", false},    {"", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.link);
        EXPECT_EQ(MailRowDelegate::mayOpen(QUrl(QString::fromLatin1(row.link))), row.opens);
    }
    EXPECT_EQ(MailRowDelegate::unsubscribeHelp(QUrl(QStringLiteral("https://shop.example/u/1"))),
              QStringLiteral("Opens the sender's unsubscribe page: shop.example"));
    // A mailto link has no host, so the help shows the whole link instead.
    EXPECT_EQ(MailRowDelegate::unsubscribeHelp(QUrl(QStringLiteral("mailto:off@shop.example"))),
              QStringLiteral("Opens the sender's unsubscribe page: mailto:off@shop.example"));
}

// The lists' dates speak the interface language.
TEST_F(MailViewsTest, ShortDatesFollowTheInterfaceLanguage)
{
    const QDateTime date(QDate(2026, 12, 5), QTime(12, 0));
    Localization::loadLanguage(QStringLiteral("bg"));
    EXPECT_EQ(MailRowDelegate::shortDate(date), QStringLiteral("5 дек 2026"));
    Localization::loadLanguage(QStringLiteral("en"));
    // For English the year must come last and the month must read "Dec", while the order of day
    // and month is left open.
    EXPECT_EQ(MailRowDelegate::shortDate(date).right(4), QStringLiteral("2026"));
    EXPECT_TRUE(MailRowDelegate::shortDate(date).contains(QStringLiteral("Dec")));
    // The preview's date in the list's style, with the time.
    EXPECT_EQ(MailRowDelegate::dateWithTime(date), MailRowDelegate::shortDate(date) + QStringLiteral(", 12:00 PM"));
    Localization::loadLanguage(QStringLiteral("bg"));
    EXPECT_EQ(MailRowDelegate::dateWithTime(date), QStringLiteral("5 дек 2026, 12:00 ч."));
    // The language is set for the whole process, so English is restored for the tests that run
    // afterwards.
    Localization::loadLanguage(QStringLiteral("en"));
}

TEST_F(MailViewsTest, ThePageFollowsTheAccountAndTheScreensRouteIt)
{
    // The screen is made without a parent, so the unique_ptr owns it. No account is set yet, which
    // is why the sign-in form is expected.
    std::unique_ptr<QWidget> routed(makeScreen(*f.tools, SidebarItem::mail, nullptr));
    auto* routedPage = qobject_cast<MailView*>(routed.get());
    ASSERT_NE(routedPage, nullptr);
    EXPECT_NE(routedPage->signInView(), nullptr);

    MailView page(*model, *f.model);
    EXPECT_NE(page.signInView(), nullptr);
    signedIn();
    ASSERT_NE(page.cleanupView(), nullptr);
    MailCleanupView* cleanup = page.cleanupView();
    EXPECT_EQ(cleanup->content(), MailCleanupView::Content::ready);
    EXPECT_EQ(cleanup->scanButton()->text(), QStringLiteral("Scan Mailbox"));
    EXPECT_EQ(cleanup->emailLabel()->text(), QStringLiteral("ann@example.com"));
    // 6000000 bytes give "6 MB", counted in decimal units, and put the message in the Large tab.
    // It is in the Old tab as well, so the date mail() gives it lies beyond the age limit.
    ASSERT_NO_FATAL_FAILURE(scan({mail(1, QStringLiteral("a@example.com"), {}, 6000000)}));
    EXPECT_EQ(cleanup->content(), MailCleanupView::Content::results);
    EXPECT_EQ(cleanup->scanButton()->text(), QStringLiteral("Scan Again"));
    EXPECT_EQ(cleanup->tabBar()->tabText(2), QStringLiteral("Large (1)"));
    EXPECT_EQ(cleanup->tabBar()->tabText(3), QStringLiteral("Old (1)"));
    cleanup->setTab(MailCleanupView::Tab::large);
    EXPECT_EQ(cleanup->listModel()->rowCount(), 1);

    // Move confirmation, then the result in the banner.
    model->setSelected(model->report()->messages(), true);
    EXPECT_EQ(cleanup->selectionLabel()->text(), QStringLiteral("1 selected · 6 MB"));
    cleanup->moveButton()->click();
    ASSERT_NE(cleanup->confirmation(), nullptr);
    EXPECT_EQ(cleanup->confirmation()->title(), QStringLiteral("Move 1 e-mail to the Trash?"));
    cleanup->confirmation()->button(QStringLiteral("Move to Trash (6 MB)"))->click();
    ASSERT_TRUE(idle());
    ASSERT_NE(cleanup->successBanner(), nullptr);
    EXPECT_EQ(cleanup->successBanner()->text(),
              QStringLiteral("Moved 1 e-mail to the Trash of your mailbox. You can restore it from there."));

    // Sign-out through its confirmation brings the form back.
    cleanup->signOutButton()->click();
    ASSERT_NE(cleanup->confirmation(), nullptr);
    cleanup->confirmation()->button(QStringLiteral("Sign Out"))->click();
    // The account leaves the settings during the click, but the form may appear later, so the page
    // is waited for.
    EXPECT_FALSE(f.model->settings().mailAccount.has_value());
    EXPECT_TRUE(waitFor([&] { return page.signInView() != nullptr; }));
}
