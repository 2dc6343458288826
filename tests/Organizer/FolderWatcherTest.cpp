#include "Organizer/FolderWatcher.h"

#include "ExecutorFixture.h"
#include "Files/PlannedMove.h"
#include "Organizer/OrganizerItemOutcome.h"
#include "Support/TestEnv.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <sys/stat.h>
#include <utime.h>

namespace velmora {
namespace {

// Short times, so that a check follows an event within a moment.
constexpr double debounce = 0.05;
constexpr double settle = 0.3;
constexpr double latency = 0.02;

// Collects the handler's reports, from the watcher's thread.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    QList<std::pair<QString, QStringList>> list;

    FolderWatcher::Handler handler()
    {
        return [this](const QString& folder, const QStringList& names) {
            const std::lock_guard lock(mutex);
            list.append({folder, names});
            changed.notify_all();
        };
    }
    // Waits until `count` reports arrived (or the limit passed); returns a copy.
    QList<std::pair<QString, QStringList>> waitFor(qsizetype count, int limitMs = 10'000)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return list.size() >= count; });
        return list;
    }
    // Waits until the reports name every path of `expected` (or the limit
    // passed); answers every path reported so far.
    QSet<QString> waitForPaths(const QSet<QString>& expected, int limitMs = 10'000)
    {
        std::unique_lock lock(mutex);
        const auto paths = [&] {
            QSet<QString> out;
            for (const auto& [folder, names] : list) {
                for (const QString& name : names)
                    out.insert(folder + u'/' + name);
            }
            return out;
        };
        changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return paths().contains(expected); });
        return paths();
    }
    QList<std::pair<QString, QStringList>> now()
    {
        const std::lock_guard lock(mutex);
        return list;
    }
};

class FolderWatcherTest : public ::testing::Test {
protected:
    test::TestFolder folder;
    QString downloads = folder.mkdir(QStringLiteral("home/Downloads"));
    QString desktop = folder.mkdir(QStringLiteral("home/Desktop"));

    // Writes a file whose modification time lies `age` seconds back.
    QString writeAged(const QString& dir, const QString& name, double age = 60)
    {
        const QString path = dir + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        if (age == 0)
            return path; // modified just now, to the nanosecond
        const time_t when = time(nullptr) - time_t(age);
        utimbuf times{when, when};
        ::utime(QFile::encodeName(path).constData(), &times);
        return path;
    }
};

TEST_F(FolderWatcherTest, ASettledFileIsAnnouncedOnce)
{
    writeAged(downloads, QStringLiteral("old.pdf"));
    Reports reports;
    FolderWatcher watcher({downloads, desktop}, debounce, settle, reports.handler(), latency);
    ASSERT_TRUE(watcher.start());
    EXPECT_TRUE(watcher.start()); // already running
    EXPECT_TRUE(watcher.isRunning());

    writeAged(downloads, QStringLiteral("a.pdf"));
    writeAged(downloads, QStringLiteral("b.pdf.part"));
    writeAged(downloads, QStringLiteral("c.crdownload"));
    writeAged(downloads, QStringLiteral("d.tmp"));
    auto got = reports.waitFor(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].first, downloads);
    EXPECT_EQ(got[0].second, QStringList{QStringLiteral("a.pdf")});

    // Touching the same files again announces nothing; a new one is announced alone.
    writeAged(downloads, QStringLiteral("a.pdf"));
    writeAged(downloads, QStringLiteral("old.pdf"));
    writeAged(desktop, QStringLiteral("e.txt"));
    got = reports.waitFor(2);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[1].first, desktop);
    EXPECT_EQ(got[1].second, QStringList{QStringLiteral("e.txt")});

    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
    // The thread has ended with stop(): nothing can arrive any more.
    writeAged(downloads, QStringLiteral("after-stop.pdf"));
    EXPECT_EQ(reports.now().size(), 2);
}

TEST_F(FolderWatcherTest, AFileStillBeingWrittenIsAnnouncedWhenSettledWithoutFurtherEvents)
{
    Reports reports;
    FolderWatcher watcher({downloads}, debounce, settle, reports.handler(), latency);
    ASSERT_TRUE(watcher.start());
    const QDateTime written = QDateTime::currentDateTimeUtc();
    writeAged(downloads, QStringLiteral("fresh.pdf"), 0);
    const auto got = reports.waitFor(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].second, QStringList{QStringLiteral("fresh.pdf")});
    // Not before it had settled.
    EXPECT_GE(written.msecsTo(QDateTime::currentDateTimeUtc()), qint64(settle * 1000) - 50);
}

TEST_F(FolderWatcherTest, RestartTakesAFreshBaseline)
{
    Reports reports;
    FolderWatcher watcher({downloads}, debounce, settle, reports.handler(), latency);
    ASSERT_TRUE(watcher.start());
    watcher.stop();
    writeAged(downloads, QStringLiteral("while-stopped.pdf"));
    ASSERT_TRUE(watcher.start());
    writeAged(downloads, QStringLiteral("after.pdf"));
    const auto got = reports.waitFor(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].second, QStringList{QStringLiteral("after.pdf")});
}

TEST_F(FolderWatcherTest, StopFromInsideTheHandlerDoesNotBlock)
{
    std::mutex mutex;
    std::condition_variable called;
    bool stopped = false;
    std::unique_ptr<FolderWatcher> watcher;
    watcher = std::make_unique<FolderWatcher>(
        QStringList{downloads}, debounce, settle,
        [&](const QString&, const QStringList&) {
            watcher->stop();
            const std::lock_guard lock(mutex);
            stopped = true;
            called.notify_all();
        },
        latency);
    ASSERT_TRUE(watcher->start());
    writeAged(downloads, QStringLiteral("a.pdf"));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(called.wait_for(lock, std::chrono::seconds(10), [&] { return stopped; }));
    }
    QDeadlineTimer deadline(5000);
    while (watcher->isRunning() && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_FALSE(watcher->isRunning());
    watcher.reset(); // released on this thread, as its owner does
}

// Sorting, undoing, and a move the program gave up on: only the files that
// others put into the folders are new.
TEST(FolderWatcherOwnChanges, TheProgramsOwnMovesAreNotNewFiles)
{
    test::ExecutorFixture fixture;
    const auto own = std::make_shared<OwnChanges>();
    fixture.executor.setOwnChanges(own);
    const QString desktop = fixture.path(QStringLiteral("Desktop"));
    const QString downloads = fixture.path(QStringLiteral("Downloads"));
    const auto aged = [&](const QString& path) {
        fixture.write(path.mid(fixture.root.size() + 1), "x");
        const time_t when = time(nullptr) - 600;
        const utimbuf times{when, when};
        ::utime(QFile::encodeName(path).constData(), &times);
        return path;
    };
    const QString a = aged(desktop + QStringLiteral("/a.pdf"));
    const QString b = aged(desktop + QStringLiteral("/b.pdf"));
    const QString c = aged(desktop + QStringLiteral("/c.pdf"));
    aged(downloads + QStringLiteral("/taken.pdf"));
    // Someone else takes the destination right before the program's move.
    const QString late = downloads + QStringLiteral("/late.pdf");
    fixture.executor.setBeforeChange([&](const QString&, const QString& destination) {
        if (destination == late)
            fixture.write(QStringLiteral("Downloads/late.pdf"), "theirs");
    });

    Reports reports;
    FolderWatcher watcher({desktop, downloads}, debounce, settle, reports.handler(), latency, own);
    ASSERT_TRUE(watcher.start());

    // The sort: into the other watched folder, into a subfolder, and refused.
    const auto applied = fixture.executor.applyMoves({test::plannedMove(a, downloads + QStringLiteral("/a.pdf")),
                                                      test::plannedMove(b, desktop + QStringLiteral("/Docs/b.pdf")),
                                                      test::plannedMove(c, late)});
    ASSERT_EQ(doneCount(applied.outcomes), 2);
    ASSERT_TRUE(applied.batch);
    const QString first = aged(desktop + QStringLiteral("/first.pdf"));
    EXPECT_EQ(reports.waitForPaths({first, late}), (QSet<QString>{first, late}));

    // The undo brings both files back to the Desktop.
    const QList<OrganizerItemOutcome> undone = fixture.executor.undo(*applied.batch);
    ASSERT_EQ(doneCount(undone), 2);
    ASSERT_TRUE(QFile::exists(a));
    ASSERT_TRUE(QFile::exists(b));
    const QString second = aged(desktop + QStringLiteral("/second.pdf"));
    EXPECT_EQ(reports.waitForPaths({first, late, second}), (QSet<QString>{first, late, second}));

    watcher.stop();
    // Every own arrival was seen and taken out: nothing is left to hide a
    // later file of the same name.
    EXPECT_TRUE(own->isEmpty());
}

TEST(FolderWatcherOwnChanges, ArrivalsAreTakenOncePerFolderAndName)
{
    OwnChanges own;
    own.add(QStringLiteral("/d/x/a.pdf"));
    own.add(QStringLiteral("/d/x/b.pdf"));
    own.add(QStringLiteral("/d/y/a.pdf"));
    own.remove(QStringLiteral("/d/y/a.pdf"));
    EXPECT_EQ(own.take(QStringLiteral("/d/x/"), {QStringLiteral("a.pdf"), QStringLiteral("c.pdf")}),
              QSet<QString>{QStringLiteral("a.pdf")});
    EXPECT_EQ(own.take(QStringLiteral("/d/x"), {QStringLiteral("a.pdf")}), QSet<QString>());
    EXPECT_EQ(own.take(QStringLiteral("/d/y"), {QStringLiteral("a.pdf")}), QSet<QString>());
    EXPECT_FALSE(own.isEmpty());
    EXPECT_EQ(own.take(QStringLiteral("/d/./x"), {QStringLiteral("b.pdf")}), QSet<QString>{QStringLiteral("b.pdf")});
    EXPECT_TRUE(own.isEmpty());
}

TEST_F(FolderWatcherTest, StartFailsWhenNoFolderCanBeWatched)
{
    Reports reports;
    FolderWatcher watcher({folder.file(QStringLiteral("home/Missing"))}, debounce, settle, reports.handler(), latency);
    EXPECT_FALSE(watcher.start());
    EXPECT_FALSE(watcher.isRunning());
}

} // namespace
} // namespace velmora
