/*
 * Checks how BrowserModel scans, keeps a choice and removes browser data, using small files laid
 * out like real browser profiles in the fixture's home folder. The trash and the test for a
 * running browser are replaced, so a test decides which paths fail and whether Chrome is open.
 * Work is started by scan() or clean() and finishes later, so the tests wait until the model is no
 * longer busy. Results are then read from the model and from what it leaves in the store, the log
 * and the savings ledger.
 */
#include "Cleaner/BrowserModel.h"

#include "Platform/FileTrashing.h"
#include "Store/ByteCountFormatter.h"
#include "Store/ConversationStore.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"
#include "Store/SavingsLedger.h"
#include "Store/ToolError.h"
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <system_error>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

namespace {

constexpr int patienceMs = 30000;

// Stands in for the real trash and moves nothing, so the files stay on disk even after a success.
// A listed path is refused, and "*" refuses whatever is asked.
class RefusingTrash final : public FileTrashing {
public:
    explicit RefusingTrash(QStringList refused) : m_refused(std::move(refused)) {}
    std::optional<QString> trash(const QString& path) const override
    {
        // The model turns this error code into the permission text that the user sees, which the
        // failure test compares.
        if (m_refused.contains(path) || m_refused.contains(QStringLiteral("*")))
            throw std::system_error(EACCES, std::generic_category());
        return std::nullopt;
    }

private:
    QStringList m_refused;
};

struct BrowserFixture : AppFixture {
    // Shared with the probe inside the cleaner, which holds its own pointer and so does not depend
    // on the fixture's lifetime. Atomic, so that the probe may run on another thread.
    std::shared_ptr<std::atomic<bool>> chromeRuns = std::make_shared<std::atomic<bool>>(false);

    // With false, Desktop alone is authorized, which does not cover the browser folders in the
    // home folder.
    BrowserFixture(bool homeAllowed = true)
    {
        AppSettings settings;
        settings.authorizedDirectories = {homeAllowed ? folder.home() : folder.home() + QStringLiteral("/Desktop")};
        storeSettings(settings);
        make();
    }

    QString file(const QString& relative, qsizetype bytes = 5000) const
    {
        return folder.write(QStringLiteral("home/") + relative, QByteArray(bytes, 'b'));
    }

    std::unique_ptr<BrowserModel> browserModel(QStringList refused = {})
    {
        auto runs = chromeRuns;
        BrowserCleaner cleaner(folder.home(), std::make_shared<RefusingTrash>(std::move(refused)),
                               [runs](const QStringList& names) { return names.contains("chrome") && runs->load(); },
                               BrowserTable::freedesktop());
        return std::make_unique<BrowserModel>(*model, std::move(cleaner));
    }

    QList<ToolInvocationRecord> records() const { return model->store()->invocations(std::nullopt, 10); }
};

// Returns when the model is idle. A scan that is refused never makes it busy, so that case passes
// here too; the caller has to check the report.
void scanAndWait(BrowserModel& model)
{
    model.scan();
    ASSERT_TRUE(waitFor([&] { return !model.isBusy(); }, patienceMs));
}

QSet<QString> set(std::initializer_list<const char*> ids)
{
    QSet<QString> result;
    for (const char* id : ids)
        result.insert(QString::fromUtf8(id));
    return result;
}

} // namespace

TEST(BrowserModelTest, FirstScanChoosesCachesLaterScansKeepTheChoice)
{
    BrowserFixture f;
    f.file(QStringLiteral(".cache/google-chrome/Default/Cache/a"));
    f.file(QStringLiteral(".config/google-chrome/Default/Cookies"));
    f.file(QStringLiteral(".cache/mozilla/firefox/p/cache2/b"));
    f.file(QStringLiteral(".mozilla/firefox/p/cookies.sqlite"));
    auto model = f.browserModel();
    EXPECT_TRUE(model->isAllowed());
    EXPECT_FALSE(model->report().has_value());

    scanAndWait(*model);
    ASSERT_TRUE(model->report().has_value());
    EXPECT_EQ(model->report()->browsers.size(), 2);
    // Cookies were found for both browsers as well, but personal data is not chosen by itself.
    EXPECT_EQ(model->selected(), set({"chrome:cache", "firefox:cache"}));
    EXPECT_FALSE(model->selectionHasPersonalData());
    EXPECT_TRUE(model->work().isFinished());

    model->setChosen(QStringLiteral("chrome:cache"), false);
    model->setChosen(QStringLiteral("chrome:cookies"), true);
    EXPECT_TRUE(model->selectionHasPersonalData());
    // Firefox goes away and Brave arrives.
    ASSERT_TRUE(QDir(f.folder.home() + QStringLiteral("/.mozilla")).removeRecursively());
    ASSERT_TRUE(QDir(f.folder.home() + QStringLiteral("/.cache/mozilla")).removeRecursively());
    f.file(QStringLiteral(".cache/BraveSoftware/Brave-Browser/c"));
    scanAndWait(*model);
    // Three rules meet here: chrome:cache stays off as the user left it, firefox:cache goes with
    // its browser, and Brave's new cache is not added, because caches are chosen by the first scan
    // alone.
    EXPECT_EQ(model->selected(), set({"chrome:cookies"}));
    EXPECT_EQ(model->selectedItems().size(), 1);
    EXPECT_EQ(model->selectedBytes(), model->selectedItems()[0].sizeBytes);
}

TEST(BrowserModelTest, AnOpenBrowsersItemsAreNeverChosenForRemoval)
{
    BrowserFixture f;
    f.file(QStringLiteral(".cache/google-chrome/a"));
    f.chromeRuns->store(true);
    auto model = f.browserModel();
    scanAndWait(*model);
    // The id stays chosen while the browser is open, but selectedItems() leaves it out. clean()
    // works from the latter, finds nothing, and writes no record.
    EXPECT_EQ(model->selected(), set({"chrome:cache"}));
    EXPECT_TRUE(model->selectedItems().isEmpty());
    model->clean();
    EXPECT_FALSE(model->isBusy());
    EXPECT_TRUE(f.records().isEmpty());
}

TEST(BrowserModelTest, OneFailedPathKeepsTheItemAndItsFailureText)
{
    BrowserFixture f;
    const QString cache = f.folder.home() + QStringLiteral("/.cache/google-chrome");
    f.file(QStringLiteral(".cache/google-chrome/a"));
    f.file(QStringLiteral(".config/google-chrome/Default/GPUCache/b"));
    const QString refused = f.file(QStringLiteral(".config/google-chrome/Default/Code Cache/c"));
    // The refusal names the folder, not the file in it, because the cleaner hands whole folders to
    // the trash.
    const QString codeCache = QFileInfo(refused).path();
    auto model = f.browserModel({codeCache});
    scanAndWait(*model);
    ASSERT_EQ(model->selectedItems().size(), 1);
    // One item covers three folders: the main cache, GPUCache and Code Cache. The texts below
    // count items, while the logged arguments count these paths.
    ASSERT_EQ(model->selectedItems()[0].paths.size(), 3);

    // The removal may finish before its continuation is attached, and is
    // then published at once: the busy state is caught as it is announced.
    bool sawBusy = false;
    QObject::connect(model.get(), &BrowserModel::changed, [&] { sawBusy = sawBusy || model->isBusy(); });
    model->clean();
    EXPECT_TRUE(sawBusy);
    model->scan(); // ignored while the removal runs
    ASSERT_TRUE(waitFor([&] { return !model->isBusy() && f.records().size() == 1; }, patienceMs));

    // Two of the three paths succeed, yet the size is 0 and nothing is saved: an item counts as
    // moved when none of its paths failed.
    EXPECT_EQ(model->message(),
              L("Moved %@ to the Trash. Empty the Trash to free the space and remove the data for good.",
                {formatFileBytes(0)}));
    // The example names the last part of the path that failed, followed by the reason.
    EXPECT_EQ(model->errorMessage(),
              Ln("%@ item(s) could not be moved (e.g. %@: %@).", 1,
                 {1, QStringLiteral("Code Cache"), ToolError::permissionDenied(codeCache).errorDescription()}));
    EXPECT_TRUE(f.model->savings().load().isEmpty());
    EXPECT_EQ(f.logged(LogLevel::error, QStringLiteral("browsers")), QStringList{QStringLiteral("1 browser item(s) not moved")});
    const QList<ToolInvocationRecord> records = f.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toolID, QStringLiteral("browsers_trash"));
    EXPECT_EQ(records[0].argumentsRedacted, QStringLiteral("{\"items\":3}"));
    // A partial failure still counts as completed, with the shortfall in the error field. The
    // status is failed when nothing could be moved, as the next test shows.
    EXPECT_EQ(records[0].status, ToolInvocationStatus::completed);
    EXPECT_EQ(records[0].resultSummary, QStringLiteral("Moved 0 of 1 browser data item to the Trash"));
    EXPECT_EQ(records[0].error, QStringLiteral("1 item not processed"));
    EXPECT_EQ(f.model->activityVersion(), 1);

    // A scan the user starts clears the failure text.
    scanAndWait(*model);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST(BrowserModelTest, EverythingFailingIsAFailedRecordAndSuccessIsSaved)
{
    BrowserFixture f;
    f.file(QStringLiteral(".cache/google-chrome/a"));
    f.file(QStringLiteral(".cache/mozilla/firefox/b"));
    auto failing = f.browserModel({QStringLiteral("*")});
    scanAndWait(*failing);
    failing->clean();
    ASSERT_TRUE(waitFor([&] { return !failing->isBusy() && f.records().size() == 1; }, patienceMs));
    EXPECT_EQ(f.records()[0].status, ToolInvocationStatus::failed);
    // The failing model is gone before a second one works on the same store.
    failing.reset();

    auto model = f.browserModel();
    scanAndWait(*model);
    // Read before the removal, since the ledger entry is compared with what was chosen at that
    // time.
    const qint64 bytes = model->selectedBytes();
    ASSERT_GT(bytes, 0);
    model->clean();
    ASSERT_TRUE(waitFor([&] { return !model->isBusy() && f.records().size() == 2; }, patienceMs));
    ASSERT_TRUE(waitFor([&] { return !model->isBusy(); }, patienceMs));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    const QList<SavingsEntry> saved = f.model->savings().load();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].bytes, bytes);
    // Two items: the caches of Chrome and of Firefox.
    EXPECT_EQ(saved[0].items, 2);
    EXPECT_EQ(saved[0].source, SavingsSource::browsers);
    // The newest record comes first; the failed one from the first model is now at index 1.
    EXPECT_EQ(f.records()[0].status, ToolInvocationStatus::completed);
}

TEST(BrowserModelTest, NothingHappensWithoutTheHomeFolder)
{
    BrowserFixture f(false);
    f.file(QStringLiteral(".cache/google-chrome/a"));
    auto model = f.browserModel();
    EXPECT_FALSE(model->isAllowed());
    // The scan is dropped without an error text: being not allowed is a state to read from
    // isAllowed(), not a failure.
    model->scan();
    EXPECT_FALSE(model->isBusy());
    EXPECT_FALSE(model->report().has_value());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}
