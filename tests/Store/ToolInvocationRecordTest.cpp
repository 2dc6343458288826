/*
 * Checks how records of tool calls are stored in and read from the assistant's SQLite database,
 * and the names of their enums. Each store test gets a fresh database file in its own folder,
 * inserts records through the store and compares what the listing returns. Rows the store itself
 * would not write go in through a second, raw connection, to show how reading copes with them.
 * Listings come newest first by creation time, and many expectations rely on that order.
 */
#include "Store/ConversationStore.h"
#include "Store/DatabaseError.h"
#include "Store/Localization.h"
#include "Store/SQLiteDatabase.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

// The 123 milliseconds are there on purpose: a store that kept only whole seconds would fail the
// comparisons.
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);

// Builds a finished, approved call that ended 1.5 seconds after it was created, with no error.
// Each call makes a new random id, so two records with equal arguments are still different rows.
ToolInvocationRecord record(const QString& toolID, const QDateTime& createdAt,
                            std::optional<QUuid> conversationID = std::nullopt)
{
    return ToolInvocationRecord{
        .id = QUuid::createUuid(),
        .conversationID = conversationID,
        .toolID = toolID,
        .argumentsRedacted = QStringLiteral("{\"paths\":1}"),
        .accessLevel = toRaw(ToolAccessLevel::modifiesFiles),
        .requiresApproval = true,
        .status = ToolInvocationStatus::completed,
        .decision = ApprovalDecisionRecord::approved,
        .createdAt = createdAt,
        .startedAt = createdAt,
        .completedAt = createdAt.addMSecs(1500),
        .resultSummary = QStringLiteral("Moved 3 items"),
    };
}

class ToolInvocationStore : public ::testing::Test {
protected:
    TestFolder folder;
    // Declared after folder, so it is opened once the folder exists and closed before the folder
    // goes away.
    std::unique_ptr<ConversationStore> store = ConversationStore::open(folder.file(QStringLiteral("assistant.sqlite")));

    // Writes rows as another writer might have: through a raw connection
    // that does not check references.
    void insertRaw(const QString& valuesSQL)
    {
        // A second connection to the same file. The foreign key setting belongs to a connection,
        // so turning it off here leaves the store's own checks in force.
        SQLiteDatabase db(store->status().path);
        db.execute(QStringLiteral("PRAGMA foreign_keys = OFF;"));
        // The values have to follow the order of columnList, as nothing else ties them to their
        // columns.
        db.execute(QStringLiteral("INSERT INTO tool_invocations (") + ToolInvocationRecord::columnList()
                   + QStringLiteral(") VALUES ") + valuesSQL + u';');
    }
};

} // namespace

TEST_F(ToolInvocationStore, RecordComesBackAsWritten)
{
    const ToolInvocationRecord full = record(QStringLiteral("organizer_apply"), kBase);
    // Leaves the optional fields unset except the error, to show that missing values come back as
    // missing. It is a minute older than the full record and so comes second in the listing.
    ToolInvocationRecord sparse{.id = QUuid::createUuid(),
                                .toolID = QStringLiteral("mail_delete"),
                                .argumentsRedacted = QString(),
                                .accessLevel = toRaw(ToolAccessLevel::readOnly),
                                .status = ToolInvocationStatus::failed,
                                .createdAt = kBase.addSecs(-60),
                                .error = QStringLiteral("Server said no")};
    store->insertInvocation(full);
    store->insertInvocation(sparse);
    EXPECT_EQ(store->invocations(std::nullopt, 500), QList<ToolInvocationRecord>({full, sparse}));
}

TEST_F(ToolInvocationStore, ListingGivesTheNewestUpToTheLimit)
{
    QList<QDateTime> times;
    // 7 and 600 share no factor, so i * 7 % 600 takes each value from 0 to 599 once, but out of
    // order: i = 85 gives 595 and i = 86 gives 2. Insertion order therefore cannot pass for time
    // order.
    for (int i = 0; i < 600; ++i)
        times.append(kBase.addSecs(i * 7 % 600)); // distinct, not in insertion order
    for (const QDateTime& time : times)
        store->insertInvocation(record(QStringLiteral("t"), time));

    const auto newest = store->invocations(std::nullopt, 500);
    ASSERT_EQ(newest.size(), 500);
    // The newest is 599 seconds after the base and the last one listed is 100 seconds after it;
    // the 100 oldest are cut off.
    for (int i = 0; i < newest.size(); ++i)
        ASSERT_EQ(newest[i].createdAt, kBase.addSecs(599 - i)) << "at " << i;
    // A limit of 0 means no rows, not no limit.
    EXPECT_TRUE(store->invocations(std::nullopt, 0).isEmpty());
}

TEST_F(ToolInvocationStore, ConversationListingHoldsOnlyItsRows)
{
    const Conversation first = store->createConversation(QStringLiteral("first"));
    const Conversation second = store->createConversation(QStringLiteral("second"));
    const auto a = record(QStringLiteral("a"), kBase, first.id);
    const auto b = record(QStringLiteral("b"), kBase.addSecs(1), second.id);
    // Belongs to no conversation, so it shows up only in the listing without a filter.
    const auto c = record(QStringLiteral("c"), kBase.addSecs(2));
    const auto d = record(QStringLiteral("d"), kBase.addSecs(3), first.id);
    for (const auto& r : {a, b, c, d})
        store->insertInvocation(r);
    // Newest first, so d at 3 seconds comes before a. With a limit of 1 it is d that stays.
    EXPECT_EQ(store->invocations(first.id, 10), QList<ToolInvocationRecord>({d, a}));
    EXPECT_EQ(store->invocations(first.id, 1), QList<ToolInvocationRecord>({d}));
    // No conversation id means no filter: all four rows come back, not just the one without a
    // conversation.
    EXPECT_EQ(store->invocations(std::nullopt, 10).size(), 4);
}

TEST_F(ToolInvocationStore, InsertRefusesDuplicatesAndUnknownConversations)
{
    const auto r = record(QStringLiteral("t"), kBase);
    store->insertInvocation(r);
    try {
        store->insertInvocation(r);
        FAIL() << "duplicate stored";
    } catch (const DatabaseError& error) {
        // 19 is SQLite's constraint error. The whole error is compared, including the message and
        // the step at which it arose.
        EXPECT_EQ(error, DatabaseError(19, QStringLiteral("UNIQUE constraint failed: tool_invocations.id"),
                                       QStringLiteral("step")));
    }
    try {
        // The random id belongs to no stored conversation, so the foreign key has to refuse the
        // row.
        store->insertInvocation(record(QStringLiteral("t"), kBase, QUuid::createUuid()));
        FAIL() << "orphan stored";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error, DatabaseError(19, QStringLiteral("FOREIGN KEY constraint failed"), QStringLiteral("step")));
    }
}

TEST_F(ToolInvocationStore, UpdateRewritesOnlyTheOutcome)
{
    const Conversation conversation = store->createConversation(QStringLiteral("c"));
    ToolInvocationRecord stored = record(QStringLiteral("organizer_apply"), kBase, conversation.id);
    // The usual start of an update: the call is stored while running and has no completion time
    // yet.
    stored.status = ToolInvocationStatus::running;
    stored.completedAt.reset();
    store->insertInvocation(stored);

    // Every field except the id is changed, so a column that is wrongly rewritten or wrongly left
    // alone shows up in the comparison.
    ToolInvocationRecord changed = stored;
    changed.conversationID.reset();
    changed.toolID = QStringLiteral("renamed");
    changed.argumentsRedacted = QStringLiteral("other");
    changed.accessLevel = toRaw(ToolAccessLevel::executesCommands);
    changed.requiresApproval = false;
    changed.createdAt = kBase.addSecs(99);
    changed.status = ToolInvocationStatus::cancelled;
    changed.decision = ApprovalDecisionRecord::cancelled;
    // The start time and the summary are cleared, so the update also has to write null over stored
    // values.
    changed.startedAt.reset();
    changed.completedAt = kBase.addSecs(5);
    changed.resultSummary.reset();
    changed.error = QStringLiteral("Stopped");
    store->updateInvocation(changed);

    // Only the status, decision, start and completion times, summary and error may come from the
    // changed record. What was called, with which arguments and for which conversation, stays as
    // inserted.
    ToolInvocationRecord expected = stored;
    expected.status = changed.status;
    expected.decision = changed.decision;
    expected.startedAt = changed.startedAt;
    expected.completedAt = changed.completedAt;
    expected.resultSummary = changed.resultSummary;
    expected.error = changed.error;
    EXPECT_EQ(store->invocations(std::nullopt, 10), QList<ToolInvocationRecord>({expected}));

    // An id that is not stored changes nothing and is no error.
    store->updateInvocation(record(QStringLiteral("ghost"), kBase));
    EXPECT_EQ(store->invocations(std::nullopt, 10), QList<ToolInvocationRecord>({expected}));
}

TEST_F(ToolInvocationStore, RowsAreReadLeniently)
{
    // Blobs stand for non-text values in text columns, which would
    // otherwise turn numbers into text.
    const QString id = QStringLiteral("'0F8FAD5B-D9CB-469F-A165-70867728950E'");
    // Three rows cannot be used and are skipped: a status in the wrong case, an id that is no UUID
    // and a creation time that is text. The other two are kept, as their odd values are in fields
    // that can do without one.
    insertRaw(QStringLiteral(
        "('11111111-1111-1111-1111-111111111111', NULL, 'bad status', '', '', 1, 'Completed', NULL, 10, NULL, NULL, "
        "NULL, NULL),"
        "('not-a-uuid', NULL, 'bad id', '', '', 1, 'completed', NULL, 11, NULL, NULL, NULL, NULL),"
        "('22222222-2222-2222-2222-222222222222', NULL, 'text time', '', '', 1, 'completed', NULL, 'soon', NULL, "
        "NULL, NULL, NULL),"
        "(") + id + QStringLiteral(", 'junk', 'lenient', x'35', x'37', 2, 'running', 'maybe', 12, 'x', 13, x'31', "
        "x'32'),"
        "('33333333-3333-3333-3333-333333333333', NULL, 'zero', 'a', 'read_only', 0.9, 'failed', 'approved', 9, "
        "NULL, NULL, NULL, NULL)"));
    const auto records = store->invocations(std::nullopt, 10);
    // Stops the test on a wrong count, since the checks below read both positions.
    ASSERT_EQ(records.size(), 2);

    // The unreadable conversation id, decision, start time, summary and error become unset, and
    // the blobs in required text fields become empty text. The flag 2 reads as true, and the times
    // 12 and 13 are seconds since the epoch. The id is stored in capitals and still matches.
    const ToolInvocationRecord lenient{
        .id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")),
        .toolID = QStringLiteral("lenient"),
        .argumentsRedacted = QString(),
        .accessLevel = QString(),
        .requiresApproval = true,
        .status = ToolInvocationStatus::running,
        .createdAt = QDateTime::fromSecsSinceEpoch(12, Qt::UTC),
        .completedAt = QDateTime::fromSecsSinceEpoch(13, Qt::UTC),
    };
    // Created at 12, so it comes before the row created at 9.
    EXPECT_EQ(records[0], lenient);
    EXPECT_EQ(records[1].toolID, QStringLiteral("zero"));
    // The stored 0.9 counts as false, as it would when cut down to the whole number 0.
    EXPECT_FALSE(records[1].requiresApproval);
    EXPECT_EQ(records[1].decision, ApprovalDecisionRecord::approved);
}

TEST(ToolInvocationEnums, RawValuesAndLabels)
{
    struct Case {
        ToolInvocationStatus status;
        const char* raw;
        const char* label;
    };
    const Case cases[] = {
        {ToolInvocationStatus::invalid, "invalid", "Invalid"},
        {ToolInvocationStatus::awaitingApproval, "awaiting_approval", "Awaiting approval"},
        {ToolInvocationStatus::rejected, "rejected", "Rejected"},
        {ToolInvocationStatus::running, "running", "Running"},
        {ToolInvocationStatus::completed, "completed", "Completed"},
        {ToolInvocationStatus::failed, "failed", "Failed"},
        {ToolInvocationStatus::cancelled, "cancelled", "Cancelled"},
    };
    QList<ToolInvocationStatus> order;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        order.append(c.status);
        EXPECT_EQ(toRaw(c.status), QString::fromLatin1(c.raw));
        EXPECT_EQ(fromRaw<ToolInvocationStatus>(QString::fromLatin1(c.raw)), c.status);
        EXPECT_EQ(label(c.status), QString::fromLatin1(c.label));
        // A label is not a raw name, even where only a capital sets them apart, as with
        // "Completed" and "completed".
        EXPECT_EQ(fromRaw<ToolInvocationStatus>(QString::fromLatin1(c.label)), std::nullopt);
    }
    // The rows above were collected in table order, so the table has to list every status in the
    // order of the enum.
    EXPECT_EQ(allCases<ToolInvocationStatus>(), order);

    EXPECT_EQ(fromRaw<ToolAccessLevel>(QStringLiteral("modifies_files")), ToolAccessLevel::modifiesFiles);
    EXPECT_EQ(label(ToolAccessLevel::executesCommands), QStringLiteral("Executes commands"));
    EXPECT_EQ(fromRaw<ApprovalDecisionRecord>(QStringLiteral("not_required")), ApprovalDecisionRecord::notRequired);
    EXPECT_EQ(fromRaw<ApprovalDecisionRecord>(QStringLiteral("Approved")), std::nullopt);

    // Takes the two labels while Bulgarian is loaded and restores English before comparing,
    // because the language is shared with the other tests in the process.
    Localization::loadLanguage(QStringLiteral("bg"));
    const QString completed = label(ToolInvocationStatus::completed);
    const QString readOnly = label(ToolAccessLevel::readOnly);
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(completed, QStringLiteral("Завършено"));
    EXPECT_EQ(readOnly, QStringLiteral("Само четене"));
}
