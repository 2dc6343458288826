/*
 * Stores conversations, messages and facts through ConversationStore, reads them back and compares
 * whole records, so an unexpected change in a field shows as well. The fixture gives each of its
 * tests a fresh database, and storeErrorOf turns an expected refusal into a value to compare.
 * Where the store offers no way to reach or see a state, a second SQLiteDatabase connection to the
 * same file does it. The last test does without the fixture, because it must build a file of
 * schema version 1 before the store opens it.
 */
#include "Store/ConversationStore.h"
#include "Store/DatabaseError.h"
#include "Store/Migrations.h"
#include "Store/RecordCoding.h"
#include "Store/SQLiteDatabase.h"
#include "Store/StoreError.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

// The 250 ms are there so that a time cut to whole seconds on its way through the database would
// no longer compare equal.
const QDateTime kT0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC);

// Runs `body` and returns the StoreError it throws as a copy, which outlives the handler. When
// nothing is thrown it records a failure and returns an error that none of the callers expects, so
// the comparison fails too. Exceptions of other types pass through and fail the test.
template <typename Body>
StoreError storeErrorOf(Body&& body)
{
    try {
        body();
    } catch (const StoreError& error) {
        return error;
    }
    ADD_FAILURE() << "no StoreError thrown";
    return StoreError::invalidFact(QStringLiteral("<none>"));
}

class ConversationRecords : public ::testing::Test {
protected:
    // The folder must stay declared before the store: members are built in this order and
    // destroyed in reverse, so the path exists when the store opens and the store goes before its
    // folder.
    TestFolder folder;
    std::unique_ptr<ConversationStore> store = ConversationStore::open(folder.file(QStringLiteral("assistant.sqlite")));

    // Appends a complete user text message. Messages sent without a time all carry kT0, so their
    // order rests on their sequence numbers.
    StoredMessage say(const QUuid& conversation, const QString& text, std::optional<QString> model = std::nullopt,
                      const QDateTime& now = kT0)
    {
        return store->appendMessage(conversation, MessageRole::user, MessageKind::text, text, model,
                                    MessageStatus::complete, now);
    }
};

} // namespace

TEST_F(ConversationRecords, TitlesAreTrimmedAndLimitedByVisibleCharacters)
{
    const QString thumbsUp = QStringLiteral("👍🏽");               // two code points, one character
    const QString family = QStringLiteral("👨‍👩‍👧‍👦"); // joined sequence, one character
    struct Case {
        const char* name;
        QString title;
        std::optional<QString> stored; // none: refused with `reason`
        QString reason;
    };
    // The limit applies after trimming and counts what a reader sees, not UTF-16 units. The third
    // title has 203 units with its blanks but 200 once trimmed; the 200 emoji take 100 * 4 + 100 *
    // 11 = 1500 units and still pass. U+2028, the line separator, counts as blank.
    const Case cases[] = {
        {"two spaces", QStringLiteral("  "), std::nullopt, QStringLiteral("title cannot be empty")},
        {"line breaks and tabs", QStringLiteral("\n\t \u2028"), std::nullopt, QStringLiteral("title cannot be empty")},
        {"200 letters inside blanks", QStringLiteral("  ") + QString(200, u'a') + QStringLiteral("\n"),
         QString(200, u'a'), {}},
        {"201 letters", QString(201, u'a'), std::nullopt, QStringLiteral("title longer than 200 characters")},
        {"200 emoji", thumbsUp.repeated(100) + family.repeated(100), thumbsUp.repeated(100) + family.repeated(100), {}},
        {"201 emoji", family.repeated(201), std::nullopt, QStringLiteral("title longer than 200 characters")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            const Conversation created = store->createConversation(c.title, std::nullopt, kT0);
            EXPECT_EQ(created.title, *c.stored);
            // The returned record must equal the stored row, so callers need not read it again.
            EXPECT_EQ(store->conversation(created.id), created);
        } else {
            const StoreError error = storeErrorOf([&] { store->createConversation(c.title); });
            EXPECT_EQ(error, StoreError::invalidTitle(c.reason));
            EXPECT_EQ(error.errorDescription(), QStringLiteral("Invalid conversation title: ") + c.reason);
        }
    }
    // Two of the six titles are accepted; the refused ones must leave no row behind.
    EXPECT_EQ(store->listConversations().size(), 2);
}

TEST_F(ConversationRecords, CreateListAndFind)
{
    // Creation times are 0, 10 and 5 seconds after kT0, so neither insertion order nor creation
    // order alone gives the list expected below.
    const Conversation older = store->createConversation(QStringLiteral("older"), QStringLiteral("m1"), kT0);
    const Conversation newer = store->createConversation(QStringLiteral("newer"), std::nullopt, kT0.addSecs(10));
    const Conversation tie = store->createConversation(QStringLiteral("tie"), std::nullopt, kT0.addSecs(5));
    EXPECT_EQ(older, (Conversation{older.id, QStringLiteral("older"), kT0, kT0, QStringLiteral("m1")}));

    // The tie gets the newest update, but was created before `newer`.
    say(tie.id, QStringLiteral("hi"), std::nullopt, kT0.addSecs(10));
    // Latest update comes first and equal updates are ordered by latest creation. As (updated,
    // created) in seconds after kT0: newer (10, 10), tie (10, 5), older (0, 0).
    const auto listed = store->listConversations();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0], newer);
    EXPECT_EQ(listed[1].id, tie.id);
    EXPECT_EQ(listed[1].updatedAt, kT0.addSecs(10));
    EXPECT_EQ(listed[2], older);
    // Looking up an unknown id gives no value, whereas renaming or deleting one throws.
    EXPECT_EQ(store->conversation(QUuid::createUuid()), std::nullopt);
}

TEST_F(ConversationRecords, RenameKeepsTheUpdateTime)
{
    const Conversation conversation = store->createConversation(QStringLiteral("before"), std::nullopt, kT0);
    store->renameConversation(conversation.id, QStringLiteral("  after "));
    // Only the title differs in this copy, so the comparison also proves that updatedAt stayed at
    // kT0.
    Conversation expected = conversation;
    expected.title = QStringLiteral("after");
    EXPECT_EQ(store->conversation(conversation.id), expected);

    const QUuid missing = QUuid::createUuid();
    EXPECT_EQ(storeErrorOf([&] { store->renameConversation(missing, QStringLiteral("x")); }),
              StoreError::conversationNotFound(missing));
    // The title is refused before the database is asked: a closed one is
    // never reached.
    store->close();
    EXPECT_EQ(storeErrorOf([&] { store->renameConversation(conversation.id, QStringLiteral(" ")); }),
              StoreError::invalidTitle(QStringLiteral("title cannot be empty")));
}

TEST_F(ConversationRecords, MessagesAreNumberedAndUpdateTheirConversation)
{
    const Conversation conversation = store->createConversation(QStringLiteral("chat"), QStringLiteral("first-model"), kT0);
    // A message may be empty, unlike a title or a fact, and the first one in a conversation gets
    // number 1.
    const StoredMessage one = say(conversation.id, QStringLiteral(""), std::nullopt, kT0.addSecs(1));
    EXPECT_EQ(one, (StoredMessage{one.id, conversation.id, 1, MessageRole::user, MessageKind::text, QString(),
                                  kT0.addSecs(1), std::nullopt, MessageStatus::complete}));
    // A message without a model leaves the conversation's model alone; the next one names a model
    // and replaces it.
    EXPECT_EQ(store->conversation(conversation.id)->model, QStringLiteral("first-model"));
    EXPECT_EQ(store->conversation(conversation.id)->updatedAt, kT0.addSecs(1));

    const StoredMessage two = store->appendMessage(conversation.id, MessageRole::tool, MessageKind::toolResult,
                                                   QStringLiteral("  raw  "), QStringLiteral("second-model"),
                                                   MessageStatus::failed, kT0.addSecs(2));
    EXPECT_EQ(two.seq, 2);
    // Content is kept to the letter: the blanks that a title or fact would lose stay.
    EXPECT_EQ(two.content, QStringLiteral("  raw  "));
    const auto updated = store->conversation(conversation.id);
    EXPECT_EQ(updated->model, QStringLiteral("second-model"));
    EXPECT_EQ(updated->updatedAt, kT0.addSecs(2));

    // Numbering continues from the highest stored number.
    SQLiteDatabase db(store->status().path);
    // The jump from 2 to 10 tells the two ways of numbering apart: highest plus one gives 11,
    // while count plus one would give 3.
    db.run(QStringLiteral("UPDATE messages SET seq = 10 WHERE id = ?;"), {RecordCoding::id(two.id)});
    EXPECT_EQ(say(conversation.id, QStringLiteral("next")).seq, 11);

    EXPECT_EQ(store->messages(conversation.id).size(), 3);
    // Messages come back by number, here 1, 10 and 11, so the changed one is in the middle.
    EXPECT_EQ(store->messages(conversation.id)[1], (StoredMessage{two.id, conversation.id, 10, MessageRole::tool,
                                                                 MessageKind::toolResult, QStringLiteral("  raw  "),
                                                                 kT0.addSecs(2), QStringLiteral("second-model"),
                                                                 MessageStatus::failed}));
    EXPECT_EQ(store->messageCount(conversation.id), 3);
    // Reading from an unknown conversation is no error: it has no messages.
    EXPECT_TRUE(store->messages(QUuid::createUuid()).isEmpty());
    EXPECT_EQ(store->messageCount(QUuid::createUuid()), 0);
}

TEST_F(ConversationRecords, AppendingToAMissingConversationStoresNothing)
{
    const QUuid missing = QUuid::createUuid();
    EXPECT_EQ(storeErrorOf([&] { say(missing, QStringLiteral("lost")); }), StoreError::conversationNotFound(missing));
    SQLiteDatabase db(store->status().path);
    // Counts the whole table, so a row stored under whatever conversation id would show.
    EXPECT_EQ(db.query(QStringLiteral("SELECT COUNT(*) AS n FROM messages;")).first().intValue(QStringLiteral("n")), 0);
    // The transaction was rolled back: the next write goes through.
    const Conversation conversation = store->createConversation(QStringLiteral("ok"));
    EXPECT_EQ(say(conversation.id, QStringLiteral("kept")).seq, 1);
}

TEST_F(ConversationRecords, DeletingRemovesMessagesAndKeepsFactsWithoutSource)
{
    const Conversation doomed = store->createConversation(QStringLiteral("doomed"));
    const Conversation kept = store->createConversation(QStringLiteral("kept"));
    say(doomed.id, QStringLiteral("a"));
    say(doomed.id, QStringLiteral("b"));
    say(kept.id, QStringLiteral("c"));
    // The fact names the doomed conversation as its source, which is the link that deletion has to
    // undo.
    const UserFact fact = store->saveFact(QStringLiteral("likes tea"), doomed.id);

    store->deleteConversation(doomed.id);
    EXPECT_EQ(store->messageCount(doomed.id), 0);
    EXPECT_EQ(store->messageCount(kept.id), 1);
    EXPECT_EQ(store->conversation(doomed.id), std::nullopt);
    // The fact outlives its source: only the link is cleared, while id, text and time stay equal.
    UserFact orphan = fact;
    orphan.sourceConversationID.reset();
    EXPECT_EQ(store->listFacts(), QList<UserFact>({orphan}));

    // The second deletion finds no row and must say so.
    EXPECT_EQ(storeErrorOf([&] { store->deleteConversation(doomed.id); }), StoreError::conversationNotFound(doomed.id));
}

TEST_F(ConversationRecords, FactsAreTrimmedLimitedAndListedOldestFirst)
{
    struct Case {
        const char* name;
        QString content;
        std::optional<QString> stored;
        QString reason;
    };
    // As with titles, the limit applies after trimming: the second case has 2002 characters with
    // its blanks and is stored with 2000.
    const Case cases[] = {
        {"blanks only", QStringLiteral(" \n\t "), std::nullopt, QStringLiteral("empty")},
        {"2000 characters", QStringLiteral(" ") + QString(2000, u'f') + QStringLiteral(" "), QString(2000, u'f'), {}},
        {"2001 characters", QString(2001, u'f'), std::nullopt, QStringLiteral("longer than 2000 characters")},
        {"short", QStringLiteral("\tprefers metric units\n"), QStringLiteral("prefers metric units"), {}},
    };
    // Collects the accepted facts in the order they were saved, which is the order listFacts must
    // return.
    QList<UserFact> saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            const UserFact fact = store->saveFact(c.content);
            EXPECT_EQ(fact.content, *c.stored);
            EXPECT_EQ(fact.sourceConversationID, std::nullopt);
            saved.append(fact);
        } else {
            EXPECT_EQ(storeErrorOf([&] { store->saveFact(c.content); }), StoreError::invalidFact(c.reason));
        }
    }
    EXPECT_EQ(store->listFacts(), saved);

    store->deleteFact(saved.first().id);
    // Deleting an unknown fact passes silently, unlike deleting an unknown conversation.
    store->deleteFact(QUuid::createUuid());
    EXPECT_EQ(store->listFacts(), QList<UserFact>({saved.last()}));

    try {
        // An unknown source is caught by the foreign key in the database, so the error is a
        // DatabaseError with SQLite result 19 (constraint) and not a StoreError. SQLite does not
        // enforce foreign keys by default, so this also shows that the store's connection does.
        store->saveFact(QStringLiteral("from nowhere"), QUuid::createUuid());
        FAIL() << "a fact with an unknown source was stored";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error, DatabaseError(19, QStringLiteral("FOREIGN KEY constraint failed"), QStringLiteral("step")));
    }
}

TEST_F(ConversationRecords, FactsServeThroughTheirInterface)
{
    // All calls go through the base reference, so code that knows only this interface is shown to
    // get the same behaviour.
    UserFactStoring& facts = *store;
    const UserFact fact = facts.saveFact(QStringLiteral("works nights"), std::nullopt);
    EXPECT_EQ(facts.listFacts(), QList<UserFact>({fact}));
    facts.deleteFact(fact.id);
    EXPECT_TRUE(facts.listFacts().isEmpty());
}

TEST(ConversationStoreRows, OlderAndOddMessageRowsReadLeniently)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("assistant.sqlite"));
    {
        SQLiteDatabase db(path);
        // Stops at version 1, whose messages table has no kind or status yet. The INSERTs below
        // name no columns, so their values must match that version's columns in number and order.
        Migrations::migrate(db, 1);
        db.execute(QStringLiteral(
            "INSERT INTO conversations VALUES ('AAAAAAAA-0000-0000-0000-000000000001', 'old', 1, 2, NULL);"
            "INSERT INTO messages VALUES ('BBBBBBBB-0000-0000-0000-000000000001', "
            "  'AAAAAAAA-0000-0000-0000-000000000001', 1, 'assistant', 'from before', 3.5, 'm');"));
    }
    auto store = ConversationStore::open(path);
    // Opening applies just the two missing migrations.
    EXPECT_EQ(store->status().appliedMigrations, QList<int>({2, 3}));
    {
        SQLiteDatabase db(path);
        // Written past the store to get values it would not write itself: a fractional number, an
        // unknown kind, an unknown status and an unknown role.
        db.execute(QStringLiteral(
            "INSERT INTO messages (id, conversation_id, seq, role, content, created_at, kind, status) VALUES "
            "  ('BBBBBBBB-0000-0000-0000-000000000002', 'AAAAAAAA-0000-0000-0000-000000000001', 2.7, 'user', 'odd', "
            "   4, 'video', 'lost'),"
            "  ('BBBBBBBB-0000-0000-0000-000000000003', 'AAAAAAAA-0000-0000-0000-000000000001', 3, 'system', 'x', 5, "
            "   'text', 'complete');"));
    }
    const QUuid conversation = QUuid::fromString(QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001"));
    const auto messages = store->messages(conversation);
    ASSERT_EQ(messages.size(), 2); // the "system" role is no role of ours
    // The old row reads as a complete text message although it was written without kind and
    // status, and its 3.5 seconds become 3500 ms.
    EXPECT_EQ(messages[0], (StoredMessage{QUuid::fromString(QStringLiteral("BBBBBBBB-0000-0000-0000-000000000001")),
                                          conversation, 1, MessageRole::assistant, MessageKind::text,
                                          QStringLiteral("from before"),
                                          QDateTime::fromMSecsSinceEpoch(3500, Qt::UTC), QStringLiteral("m"),
                                          MessageStatus::complete}));
    // The stored 2.7 is cut to 2, not rounded to 3; the unknown kind and status fall back to text
    // and complete.
    EXPECT_EQ(messages[1].seq, 2);
    EXPECT_EQ(messages[1].kind, MessageKind::text);
    EXPECT_EQ(messages[1].status, MessageStatus::complete);
    // The count takes in every row of the conversation, also the one messages() leaves out, so the
    // two may differ: 3 against 2.
    EXPECT_EQ(store->messageCount(conversation), 3);
}
