#include "FullCheck/FullCheckModel.h"

#include "Cleaner/BrowserModel.h"
#include "Cleaner/CleanerModel.h"
#include "Cleaner/StartupModel.h"
#include "Cleaning/CleaningSupport.h"
#include "Files/PauseGate.h"
#include "Health/AlertsFixture.h"
#include "Organizer/JunkScanner.h"
#include "Organizer/OrganizerModel.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSemaphore>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;
using Step = FullCheckModel::Step;

namespace {

constexpr int patienceMs = 60000;
constexpr qsizetype duplicateSize = 20'000;
constexpr qsizetype appCacheSize = 1'500'000; // past the junk scan's smallest size

// A Trash that holds every call until released: a removal that stays busy.
class HoldingTrash final : public FileTrashing {
public:
    std::optional<QString> trash(const QString&) const override
    {
        m_gate.acquire();
        m_gate.release();
        return std::nullopt;
    }
    void release() const { m_gate.release(); }

private:
    mutable QSemaphore m_gate;
};

// Size and modification time of every entry under a folder, by path.
QMap<QString, QPair<qint64, qint64>> treeOf(const QString& folder)
{
    QMap<QString, QPair<qint64, qint64>> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        tree.insert(info.filePath(), {info.isDir() ? 0 : info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    return tree;
}

class FullCheckModelTest : public ::testing::Test {
protected:
    AppFixture f;
    FixtureProbe probe;
    QDateTime now = QDateTime::currentDateTimeUtc();
    QString home = f.folder.home();
    QString documents = home + QStringLiteral("/Documents");
    // The browser cache folder the Free Up Space scan finds as junk, and
    // the profile cache it does not.
    QString junkCache = home + QStringLiteral("/.cache/google-chrome");
    QString profileCache = home + QStringLiteral("/.config/google-chrome/Default/Code Cache");
    // Every value of `current` the run published, in order.
    QList<Step> visited;

    void SetUp() override
    {
        f.health.alerts = probe.probe();
        // Alerts off: the health step checks but posts nothing.
        f.defaults->setValue(QString::fromLatin1(AlertsModel::enabledKey), false);
        probe.set({alert("disk-low", HealthSeverity::warning)});

        const QByteArray same(duplicateSize, 'd');
        f.folder.write(QStringLiteral("home/Documents/report.pdf"), same);
        f.folder.write(QStringLiteral("home/Documents/old/report copy.pdf"), same);
        // Each with its own contents: no duplicates among them.
        for (const char* name : {"a.tmp", "b.tmp", ".DS_Store"})
            setAge(f.folder.write(QStringLiteral("home/Documents/") + QString::fromLatin1(name), name), now, 30 * kDay);
        f.folder.write(QStringLiteral("home/.cache/google-chrome/Default/Cache/data_1"), QByteArray(1'200'000, 'c'));
        // An app's own cache: found, but to check first.
        f.folder.write(QStringLiteral("home/.cache/example-player/offline/track_1"), QByteArray(appCacheSize, 'a'));
        f.folder.write(QStringLiteral("home/.config/google-chrome/Default/Code Cache/js/index"),
                       QByteArray(50'000, 'j'));
        f.folder.write(QStringLiteral("home/.config/google-chrome/Default/History"), "h");
        for (const char* name : {"notes", "chat"}) {
            f.folder.write(QStringLiteral("home/.config/autostart/%1.desktop").arg(QString::fromLatin1(name)),
                           "[Desktop Entry]\nType=Application\nName=" + QByteArray(name) + "\nExec=/usr/bin/" +
                               QByteArray(name) + "\n");
        }
    }

    FullCheckModel& make(const QStringList& folders)
    {
        AppSettings settings;
        settings.authorizedDirectories = folders;
        f.storeSettings(settings);
        f.make();
        FullCheckModel& check = f.tools->fullCheck();
        QObject::connect(&check, &FullCheckModel::changed, [this, &check] {
            if (check.current() && (visited.isEmpty() || visited.last() != *check.current()))
                visited.append(*check.current());
        });
        return check;
    }

    static void finish(FullCheckModel& check)
    {
        ASSERT_TRUE(waitFor([&] { return !check.isRunning(); }, patienceMs));
        ASSERT_TRUE(check.work().isFinished());
        ASSERT_TRUE(check.result().has_value());
        EXPECT_FALSE(check.current().has_value());
    }

    // Cancels the run once `step` becomes current.
    void cancelAt(FullCheckModel& check, Step step)
    {
        QObject::connect(&check, &FullCheckModel::changed, &check, [&check, step] {
            if (check.current() == step && !check.isCancelled())
                check.cancel();
        });
    }

    // Pauses every analysis of the organizer as it starts.
    void pauseAnalyses()
    {
        OrganizerModel& organizer = f.tools->organizer();
        QObject::connect(&organizer, &OrganizerModel::phaseChanged, &organizer, [&organizer] {
            if (organizer.phase() == OrganizerModel::Phase::analyzing)
                organizer.pause();
        });
    }

    // What each tool shows after the run, in the check's terms.
    FullCheckModel::Result fromTools(bool files, bool browsers)
    {
        FullCheckModel::Result r;
        r.skippedFolders = !files;
        if (files) {
            const CleanerModel& cleaner = f.tools->cleaner();
            r.junkBytes = cleaner.selectedBytes();
            r.junkCount = cleaner.selectedItems().size() + cleaner.selectedJunk().size();
            const auto notSelected = [&](const QString& path, qint64 size) {
                if (!cleaner.selected().contains(path)) {
                    ++r.checkFirstCount;
                    r.checkFirstBytes += size;
                }
            };
            if (cleaner.report()) {
                for (const TempFileItem& item : cleaner.report()->items)
                    notSelected(item.path, item.sizeBytes);
            }
            // The junk of the home folder's caches only when the home folder is allowed.
            if (cleaner.junk()) {
                for (const JunkItem& item : cleaner.junk()->items)
                    notSelected(item.path, item.sizeBytes);
            }
            // The organizer counts the space its files take on disk.
            for (const CleanupCandidate& candidate : f.tools->organizer().report()->candidates) {
                if (candidate.reason == CleanupReason::duplicate) {
                    r.duplicateBytes += candidate.space().allocatedBytes;
                    ++r.duplicateCount;
                }
            }
        }
        if (browsers)
            r.browserBytes = JunkScanner::allocatedSize(profileCache);
        const StartupReport& startup = *f.tools->startup().report();
        r.startupOn = startup.enabledCount();
        // This machine's own services may not be readable here.
        if (startup.loginItemsProblem)
            r.problems.append(QStringLiteral("Startup programs: ") + startup.loginItemsProblem->errorDescription());
        r.alerts = f.tools->alerts().current();
        return r;
    }
};

} // namespace

// The steps that run follow the authorised folders; every number is what
// its tool shows, and the home folder is the same afterwards.
TEST_F(FullCheckModelTest, StepsFollowTheFoldersAndNumbersMatchTheTools)
{
    struct Case {
        const char* name;
        QStringList folders;
        QList<Step> steps;
    };
    const QList<Case> cases = {
        {"home", {QStringLiteral("~")}, FullCheckModel::allSteps()},
        {"documents only",
         {QStringLiteral("~/Documents")},
         {Step::junk, Step::duplicates, Step::startup, Step::health}},
        {"none", {}, {Step::startup, Step::health}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        visited.clear();
        FullCheckModel& check = make(c.folders);
        const auto before = treeOf(home);
        check.start();
        finish(check);
        EXPECT_EQ(treeOf(home), before);

        EXPECT_EQ(visited, c.steps);
        EXPECT_EQ(check.done(), std::set<Step>(c.steps.begin(), c.steps.end()));
        const FullCheckModel::Result& r = *check.result();
        const bool files = c.steps.contains(Step::junk);
        EXPECT_EQ(r, fromTools(files, c.steps.contains(Step::browsers)));
        EXPECT_GE(r.startupOn, 2);
        EXPECT_EQ(r.alerts, QList<HealthAlert>{alert("disk-low", HealthSeverity::warning)});
        if (files) {
            EXPECT_EQ(r.duplicateCount, 1);
            EXPECT_EQ(r.duplicateBytes, JunkScanner::allocatedSize(f.folder.file(QStringLiteral("home/Documents/report.pdf"))));
            EXPECT_GE(r.duplicateBytes, duplicateSize);
            EXPECT_GE(r.junkCount, 2);
            EXPECT_GT(r.junkBytes, 0);
        }
        if (c.steps.contains(Step::browsers)) {
            // The cache folder the cleaner found counts there, not here.
            ASSERT_TRUE(f.tools->cleaner().junk().has_value());
            EXPECT_TRUE(std::any_of(f.tools->cleaner().junk()->items.begin(), f.tools->cleaner().junk()->items.end(),
                                    [&](const JunkItem& item) { return item.path == junkCache; }));
            EXPECT_GT(r.browserBytes, 0);
            // The app cache the junk scan found is there, outside the safe total.
            EXPECT_GE(r.checkFirstCount, 1);
            EXPECT_GE(r.checkFirstBytes, appCacheSize);
            EXPECT_FALSE(f.tools->cleaner().selected().contains(home + QStringLiteral("/.cache/example-player")));
        }
    }
}

TEST_F(FullCheckModelTest, StartWhileRunningChangesNothingAndANewRunStartsClean)
{
    FullCheckModel& check = make({});
    probe.hold();
    check.start();
    // The probe counts its call on the pool, once the check has started it.
    ASSERT_TRUE(waitFor([&] { return check.current() == Step::health && probe.calls() == 1; }, patienceMs));
    int changes = 0;
    QObject::connect(&check, &FullCheckModel::changed, [&] { ++changes; });
    const QFuture<void> work = check.work();
    check.start();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(check.current(), Step::health);
    EXPECT_EQ(check.done(), std::set<Step>{Step::startup});
    EXPECT_EQ(probe.calls(), 1);
    probe.release();
    finish(check);
    EXPECT_TRUE(work.isFinished());
    EXPECT_EQ(check.done(), (std::set<Step>{Step::startup, Step::health}));

    // The first change of the next run already shows it empty.
    std::optional<std::pair<size_t, bool>> first;
    QObject::connect(&check, &FullCheckModel::changed, [&] {
        if (!first)
            first = std::pair(check.done().size(), check.result().has_value());
    });
    check.start();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, std::pair(size_t(0), false));
    EXPECT_FALSE(check.work().isFinished());
    finish(check);
}

// A cancellation ends the step under way as its tool ends it and skips the
// rest; it adds no problem line.
TEST_F(FullCheckModelTest, CancelSkipsTheStepsAfterTheOneUnderWay)
{
    for (int i = 0; i < 300; ++i)
        setAge(f.folder.write(QStringLiteral("home/Documents/many/%1.tmp").arg(i), QByteArray::number(i)), now,
               30 * kDay);
    struct Case {
        const char* name;
        Step at;
        QList<Step> visited;
        std::set<Step> done;
    };
    const QList<Case> cases = {
        {"junk", Step::junk, {Step::junk}, {}},
        {"duplicates", Step::duplicates, {Step::junk, Step::duplicates}, {Step::junk}},
        {"browsers", Step::browsers, {Step::junk, Step::duplicates, Step::browsers}, {Step::junk, Step::duplicates}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        visited.clear();
        FullCheckModel& check = make({QStringLiteral("~")});
        if (c.at == Step::junk) {
            // The scan runs once start() returns.
            check.start();
            check.cancel();
        } else if (c.at == Step::duplicates) {
            // Held at the pause gate until the cancellation resumes it.
            pauseAnalyses();
            check.start();
            ASSERT_TRUE(waitFor([&] {
                return check.current() == Step::duplicates && f.tools->organizer().progress().isPaused;
            }, patienceMs));
            check.cancel();
        } else {
            // Before the browser scan starts: the step still runs in full.
            cancelAt(check, c.at);
            check.start();
        }
        finish(check);

        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(check.done(), c.done);
        const FullCheckModel::Result& r = *check.result();
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.problems, QStringList());
        EXPECT_EQ(r.startupOn, 0);
        EXPECT_EQ(r.alerts, QList<HealthAlert>());
        EXPECT_EQ(probe.calls(), 0);
        if (c.at == Step::junk) {
            EXPECT_EQ(f.tools->cleaner().message(), std::optional<QString>(QStringLiteral("Scan cancelled.")));
            EXPECT_EQ(r.junkBytes, 0);
        }
        if (c.at == Step::duplicates) {
            EXPECT_EQ(f.tools->organizer().message(), std::optional<QString>(QStringLiteral("Analysis cancelled.")));
            EXPECT_FALSE(f.tools->organizer().report().has_value());
            EXPECT_GT(r.junkBytes, 0);
        }
        if (c.at == Step::browsers) {
            // The browser scan and the measurement finish; their bytes count.
            EXPECT_EQ(r.browserBytes, JunkScanner::allocatedSize(profileCache));
            EXPECT_EQ(r.duplicateCount, 1);
        }
    }
}

// Cancel leaves an analysis the user started alone: the check only waits
// for it.
TEST_F(FullCheckModelTest, CancelLeavesTheUsersOwnAnalysisRunning)
{
    FullCheckModel& check = make({QStringLiteral("~/Documents")});
    OrganizerModel& organizer = f.tools->organizer();
    pauseAnalyses();
    organizer.analyze();
    ASSERT_EQ(organizer.phase(), OrganizerModel::Phase::analyzing);
    const QFuture<void> users = organizer.task();

    check.start();
    ASSERT_TRUE(waitFor([&] { return check.current() == Step::duplicates; }, patienceMs));
    check.cancel();
    EXPECT_EQ(organizer.phase(), OrganizerModel::Phase::analyzing);
    ASSERT_NE(organizer.pauseGate(), nullptr);
    EXPECT_TRUE(organizer.pauseGate()->isPaused());
    EXPECT_FALSE(users.isFinished());

    organizer.resume();
    finish(check);
    EXPECT_FALSE(organizer.message().has_value());
    ASSERT_TRUE(organizer.report().has_value());
    EXPECT_EQ(check.done(), std::set<Step>{Step::junk});
    EXPECT_TRUE(check.result()->cancelled);
    EXPECT_EQ(check.result()->duplicateCount, 1);
}

// The organizer's own choice of roots narrows the analysis; with no chosen
// root still authorised the step reports the organizer's error.
TEST_F(FullCheckModelTest, DuplicatesFollowTheOrganizersChosenRoots)
{
    f.folder.write(QStringLiteral("home/Music/song.mp3"), QByteArray(duplicateSize, 'd'));
    struct Case {
        const char* name;
        QSet<QString> chosen;
        QStringList problems;
        qint64 duplicates;
    };
    const QList<Case> cases = {
        {"one chosen", {documents, QStringLiteral("/nowhere")}, {}, 1},
        {"none left",
         {QStringLiteral("/nowhere")},
         {QStringLiteral("Duplicate files: Allow at least one folder in Settings › Folders first.")},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullCheckModel& check = make({documents, home + QStringLiteral("/Music")});
        f.tools->organizer().setSelectedRoots(c.chosen);
        check.start();
        finish(check);
        EXPECT_EQ(check.result()->problems, c.problems);
        EXPECT_EQ(check.result()->duplicateCount, c.duplicates);
        EXPECT_TRUE(check.isDone(Step::duplicates));
        if (c.duplicates > 0) {
            // Only Documents was read: the song, a third copy, is not there.
            EXPECT_FALSE(f.tools->organizer().scannedFile(home + QStringLiteral("/Music/song.mp3")).has_value());
            EXPECT_TRUE(f.tools->organizer().scannedFile(documents + QStringLiteral("/report.pdf")).has_value());
        }
    }
}

// A removal of the Free Up Space tool and an alerts check that run already
// are waited for, not started again.
TEST_F(FullCheckModelTest, BusyToolsAreWaitedForNotRestarted)
{
    FullCheckModel& check = make({documents});
    CleanerModel& cleaner = f.tools->cleaner();
    cleaner.scan();
    ASSERT_TRUE(waitFor([&] { return cleaner.work().isFinished(); }, patienceMs));
    ASSERT_GT(cleaner.selected().size(), 0);
    auto trash = std::make_shared<HoldingTrash>();
    cleaner.setTrasher(trash);
    cleaner.removeSelected();
    ASSERT_EQ(cleaner.phase().kind(), CleanerModel::Phase::Kind::removing);
    probe.hold();
    f.tools->alerts().check();

    check.start();
    EXPECT_EQ(check.current(), Step::junk);
    EXPECT_EQ(cleaner.phase().kind(), CleanerModel::Phase::Kind::removing);
    trash->release();
    ASSERT_TRUE(waitFor([&] { return check.current() == Step::health && probe.calls() == 1; }, patienceMs));
    probe.release();
    finish(check);

    EXPECT_EQ(probe.calls(), 1);
    EXPECT_EQ(check.result()->alerts, QList<HealthAlert>{alert("disk-low", HealthSeverity::warning)});
    // The removal's own result stands: no scan followed it.
    ASSERT_TRUE(cleaner.message().has_value());
    EXPECT_TRUE(cleaner.message()->startsWith(QStringLiteral("Moved ")));
    EXPECT_EQ(check.result()->junkBytes, cleaner.selectedBytes());
    EXPECT_TRUE(check.done().count(Step::junk));
}
