/*
 * Drives the diagnostics model over a real log and a real database file and reads the results from
 * its two tables and its texts. Entries logged before the model is built are there at once; later
 * ones arrive through the event loop, so those tests wait for the row count. The integrity check
 * also ends later, and its outcome goes both into the detail text and, as a new entry, into the
 * log.
 */
#include "Diagnostics/DiagnosticsModel.h"
#include "Diagnostics/LogEntryTableModel.h"

#include "Store/ConversationStore.h"

#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::TestFolder;
using velmora::test::waitFor;

namespace {

// Keeps the order of the table, which is newest first: first() is the latest entry and last() the
// oldest one shown.
QStringList messages(const LogEntryTableModel& table)
{
    QStringList result;
    for (const LogEntry& entry : table.entries())
        result.append(entry.message);
    return result;
}

class DiagnosticsModelTest : public ::testing::Test {
protected:
    // The order of these members matters: the store is opened inside the folder, and being
    // declared last it is destroyed first.
    TestFolder folder;
    // The log itself accepts debug entries, so whatever is hidden in a test is hidden by the
    // model's filter.
    DiagnosticsLog log{DiagnosticsLog::sharedCapacity, LogLevel::debug};
    std::unique_ptr<ConversationStore> store =
        ConversationStore::open(folder.file(QStringLiteral("Velmora/assistant.sqlite")));
};

} // namespace

TEST_F(DiagnosticsModelTest, ASoundDatabaseShowsItsSchemaIntegrityAndPath)
{
    DiagnosticsModel model(log, store.get(), std::nullopt);
    EXPECT_TRUE(model.databaseOk());
    EXPECT_EQ(model.databaseDetail(),
              QStringLiteral("Schema v3 · integrity at launch: ok\n") + folder.file(QStringLiteral("Velmora/assistant.sqlite")));
    EXPECT_TRUE(model.canCheckIntegrity());
    EXPECT_EQ(model.integrityButtonTitle(), QStringLiteral("Run Integrity Check"));
}

TEST_F(DiagnosticsModelTest, AnIntegrityCheckAddsItsResultAndALogLine)
{
    DiagnosticsModel model(log, store.get(), std::nullopt);
    model.runIntegrityCheck();
    // The check must still count as running when the call returns, which is what disables the
    // button against a second start.
    EXPECT_TRUE(model.isCheckingIntegrity());
    EXPECT_FALSE(model.canCheckIntegrity());
    EXPECT_EQ(model.integrityButtonTitle(), QStringLiteral("Checking…"));
    ASSERT_TRUE(waitFor([&] { return !model.isCheckingIntegrity(); }));

    EXPECT_EQ(model.latestIntegrity(), QStringLiteral("ok"));
    EXPECT_TRUE(model.databaseDetail().startsWith(
        QStringLiteral("Schema v3 · integrity at launch: ok · latest check: ok\n")));
    // The log entry reaches the table on its own path, perhaps after the check has ended, hence a
    // second wait.
    ASSERT_TRUE(waitFor([&] { return model.logRows()->rowCount() > 0; }));
    const LogEntry newest = model.logRows()->entries().first();
    EXPECT_EQ(newest.level, LogLevel::info);
    EXPECT_EQ(newest.category, QStringLiteral("database"));
    EXPECT_EQ(newest.message, QStringLiteral("Integrity check: ok"));
}

TEST_F(DiagnosticsModelTest, AFailedIntegrityCheckIsShownAndLoggedAsAnError)
{
    DiagnosticsModel model(log, store.get(), std::nullopt);
    // Closing the store makes the check fail while the pointer held by the model stays valid,
    // because the fixture still owns the object.
    store->close();
    model.runIntegrityCheck();
    ASSERT_TRUE(waitFor([&] { return !model.isCheckingIntegrity(); }));

    // Stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(model.latestIntegrity());
    EXPECT_TRUE(model.latestIntegrity()->startsWith(QStringLiteral("failed: Database error (21)")))
        << model.latestIntegrity()->toStdString();
    EXPECT_TRUE(model.databaseDetail().contains(QStringLiteral(" · latest check: failed: Database error (21)")));
    // A failure does not lock the check: it can be started again.
    EXPECT_TRUE(model.canCheckIntegrity());
    ASSERT_TRUE(waitFor([&] { return model.recentErrors()->rowCount() == 1; }));
    const LogEntry error = model.recentErrors()->entries().first();
    EXPECT_EQ(error.category, QStringLiteral("database"));
    EXPECT_TRUE(error.message.startsWith(QStringLiteral("Integrity check failed: Database error (21)")));
}

TEST_F(DiagnosticsModelTest, WithoutADatabaseTheRowSaysWhyAndTheCheckIsOff)
{
    struct Case {
        const char* name;
        std::optional<QString> error;
        const char* detail;
    };
    const Case cases[] = {
        {"failed to open", QStringLiteral("disk I/O error"), "Failed to open: disk I/O error"},
        {"no reason known", std::nullopt, "Unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticsModel model(log, nullptr, c.error);
        EXPECT_FALSE(model.databaseOk());
        EXPECT_EQ(model.databaseDetail(), QString::fromUtf8(c.detail));
        EXPECT_FALSE(model.canCheckIntegrity());
        // Without a store the call must do nothing, even if a caller has not asked
        // canCheckIntegrity first.
        model.runIntegrityCheck();
        EXPECT_FALSE(model.isCheckingIntegrity());
    }
}

TEST_F(DiagnosticsModelTest, RecentErrorsShowTheNewest20AndTheLogTheNewest200)
{
    for (int i = 0; i < 25; ++i)
        log.error(QStringLiteral("test"), QStringLiteral("error %1").arg(i));
    for (int i = 0; i < 300; ++i)
        log.info(QStringLiteral("test"), QStringLiteral("info %1").arg(i));
    DiagnosticsModel model(log, store.get(), std::nullopt);

    const QStringList errors = messages(*model.recentErrors());
    ASSERT_EQ(errors.size(), DiagnosticsModel::recentErrorLimit);
    EXPECT_EQ(errors.first(), QStringLiteral("error 24"));
    EXPECT_EQ(errors.last(), QStringLiteral("error 5"));
    const QStringList rows = messages(*model.logRows());
    ASSERT_EQ(rows.size(), DiagnosticsModel::logRowLimit);
    EXPECT_EQ(rows.first(), QStringLiteral("info 299"));
    EXPECT_EQ(rows.last(), QStringLiteral("info 100"));
}

TEST_F(DiagnosticsModelTest, TheFilterHidesLevelsBelowIt)
{
    log.debug(QStringLiteral("test"), QStringLiteral("detail"));
    log.info(QStringLiteral("test"), QStringLiteral("note"));
    log.warning(QStringLiteral("test"), QStringLiteral("careful"));
    log.error(QStringLiteral("test"), QStringLiteral("broken"));
    DiagnosticsModel model(log, store.get(), std::nullopt);
    ASSERT_EQ(model.filter(), LogLevel::info);

    struct Case {
        LogLevel filter;
        QStringList shown;
    };
    const Case cases[] = {
        {LogLevel::info, {"broken", "careful", "note"}},
        {LogLevel::debug, {"broken", "careful", "note", "detail"}},
        {LogLevel::warning, {"broken", "careful"}},
        {LogLevel::error, {"broken"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.filter));
        // The first case sets the filter that is already active, which must leave the rows as they
        // are. A change takes effect before the call returns, so no wait is needed.
        model.setFilter(c.filter);
        EXPECT_EQ(messages(*model.logRows()), c.shown);
        // The error table ignores the filter.
        EXPECT_EQ(messages(*model.recentErrors()), QStringList{"broken"});
    }
}

TEST_F(DiagnosticsModelTest, ClearEmptiesBothListsAndNewLinesShowUpAgain)
{
    log.error(QStringLiteral("test"), QStringLiteral("broken"));
    DiagnosticsModel model(log, store.get(), std::nullopt);
    // Empties the log itself as well as both tables, and does so before returning.
    model.clear();
    EXPECT_EQ(model.recentErrors()->rowCount(), 0);
    EXPECT_EQ(model.logRows()->rowCount(), 0);
    EXPECT_TRUE(log.entries().isEmpty());

    log.warning(QStringLiteral("watch"), QStringLiteral("later"));
    ASSERT_TRUE(waitFor([&] { return model.logRows()->rowCount() == 1; }));
    EXPECT_EQ(messages(*model.logRows()), QStringList{"later"});
}

TEST_F(DiagnosticsModelTest, ABurstOfEntriesCausesOneReload)
{
    DiagnosticsModel model(log, store.get(), std::nullopt);
    int reloads = 0;
    // Connected after construction, so the initial load is not counted.
    QObject::connect(&model, &DiagnosticsModel::entriesChanged, [&] { ++reloads; });
    for (int i = 0; i < 300; ++i)
        log.info(QStringLiteral("test"), QStringLiteral("line %1").arg(i));
    ASSERT_TRUE(waitFor([&] { return model.logRows()->rowCount() == DiagnosticsModel::logRowLimit; }));
    // Runs whatever is still queued, so that a surplus reload would be counted before the check.
    // The 300 calls above never return to the event loop, which lets them share a single reload.
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(messages(*model.logRows()).first(), QStringLiteral("line 299"));
}

TEST(DiagnosticsFacts, FolderCountAndVersionTexts)
{
    EXPECT_EQ(DiagnosticsModel::authorizedFoldersText(0), QStringLiteral("None"));
    EXPECT_EQ(DiagnosticsModel::authorizedFoldersText(3), QStringLiteral("3"));
    EXPECT_EQ(DiagnosticsModel::appVersionText(QStringLiteral("1.2"), QStringLiteral("34")), QStringLiteral("1.2 (34)"));
    // An empty part is replaced rather than left out: a missing second part becomes "-" and a
    // missing version becomes "dev".
    EXPECT_EQ(DiagnosticsModel::appVersionText(QStringLiteral("1.2"), QString()), QStringLiteral("1.2 (-)"));
    EXPECT_EQ(DiagnosticsModel::appVersionText(QString(), QString()), QStringLiteral("dev (-)"));
}
