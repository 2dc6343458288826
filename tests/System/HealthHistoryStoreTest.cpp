/*
 * Checks the file that keeps the history of system snapshots: when a new snapshot is stored, how
 * long the list may grow, and what becomes of the file when something goes wrong. append() reads
 * the stored history, decides whether the new entry is far enough from the last one, writes the
 * result and returns it; load() reads it back. The failure tests pin the main promise, that
 * existing history is not lost when it is damaged, unreadable or the disk is full. The last test
 * has two threads share one store.
 */
#include "Platform/PlatformError.h"
#include "Support/SmallDisk.h"
#include "Support/TestEnv.h"
#include "System/HealthHistoryStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

const QDateTime kStart(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
const QDateTime kBoot = kStart.addDays(-1);

// The default boot time is the same for all snapshots, so the interval decides unless a test
// passes another boot.
SystemSnapshot at(qint64 seconds, std::optional<QDateTime> boot = kBoot)
{
    SystemSnapshot snapshot;
    snapshot.date = kStart.addSecs(seconds);
    snapshot.bootTime = boot;
    return snapshot;
}

QList<QDateTime> dates(const QList<SystemSnapshot>& history)
{
    QList<QDateTime> result;
    for (const SystemSnapshot& s : history)
        result.append(s.date);
    return result;
}

} // namespace

TEST(HealthHistoryStore, FirstAppendCreatesTheFolderAndFile)
{
    TestFolder folder;
    HealthHistoryStore store(folder.file("data/Velmora/health-history.json"));
    // A missing file is an empty history, not an error.
    EXPECT_TRUE(store.load().isEmpty());
    EXPECT_EQ(store.append(at(0), 3000).size(), 1);
    // Compares whole snapshots, so date and boot time have to survive the way through JSON.
    EXPECT_EQ(store.load(), QList<SystemSnapshot>{at(0)});
    EXPECT_EQ(test::contents(store.url()).left(1), "[");
    EXPECT_FALSE(test::contents(store.url()).contains('\n'));
    EXPECT_TRUE(HealthHistoryStore::defaultURL().endsWith("/Velmora/health-history.json"));
}

TEST(HealthHistoryStore, IntervalBootAndClockRules)
{
    // A snapshot is normally stored once the interval has passed, and reaching it exactly counts.
    // A later boot is stored at once, even after 1200 of 3000 seconds. A date before the newest
    // entry is refused even with interval 0, which keeps the history in order of time.
    struct Case {
        const char* name;
        SystemSnapshot next;
        double interval;
        bool stored;
    } cases[] = {
        {"20 minutes, same boot", at(1200), 3000, false},
        {"20 minutes, later boot", at(1200, kBoot.addSecs(3600)), 3000, true},
        {"interval passed", at(3000), 3000, true},
        {"clock set back, interval 0", at(-10), 0, false},
        {"same date, interval 0", at(0), 0, true},
        {"no boot times on both", at(100, std::nullopt), 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        HealthHistoryStore store(folder.file("h.json"));
        // The first snapshot must lack a boot time too in the last row. std::string makes this a
        // comparison of text; two char pointers would compare addresses.
        store.append(c.name == std::string("no boot times on both") ? at(0, std::nullopt) : at(0), 0);
        // append() returns the history as it now stands, so a refused snapshot gives back the one
        // entry from before.
        const QList<SystemSnapshot> history = store.append(c.next, c.interval);
        EXPECT_EQ(history.size(), c.stored ? 2 : 1);
        EXPECT_EQ(store.load(), history);
    }
}

TEST(HealthHistoryStore, KeepsTheNewest600)
{
    TestFolder folder;
    QJsonArray full;
    for (int i = 0; i < 600; ++i)
        full.append(at(i * 3600).toJson());
    // Writing the file directly gives 600 entries, exactly the limit, without 600 appends.
    HealthHistoryStore store(folder.write("h.json", QJsonDocument(full).toJson(QJsonDocument::Compact)));
    ASSERT_EQ(store.load().size(), 600);
    store.append(at(600 * 3600), 3000);
    const QList<SystemSnapshot> history = store.load();
    ASSERT_EQ(history.size(), 600);
    // The 601st entry pushes out the one for hour 0, so the list now starts at hour 1 and ends at
    // hour 600.
    EXPECT_EQ(history.first().date, kStart.addSecs(3600));
    EXPECT_EQ(history.last().date, kStart.addSecs(600 * 3600));
}

TEST(HealthHistoryStore, DamagedFileIsKeptBeforeItIsReplaced)
{
    TestFolder folder;
    // This is well-formed JSON that still does not load as a snapshot, so damage is more than
    // broken syntax.
    const QByteArray damaged = R"([{"date":"2026-03-01T12:00:00Z","autoStartItems":[],"crashesLast7Days":{}}])";
    const QString path = folder.write("h.json", damaged);
    HealthHistoryStore store(path);
    EXPECT_TRUE(store.load().isEmpty());
    EXPECT_EQ(store.append(at(0), 3000).size(), 1);
    // The old bytes are kept unchanged beside the new history, under the same name with .damaged
    // added.
    EXPECT_EQ(test::contents(path + ".damaged"), damaged);
    EXPECT_EQ(store.load().size(), 1);
}

TEST(HealthHistoryStore, AHistoryThatCannotBeReadOrWrittenIsKeptAndTheAppendThrows)
{
    // Unreadable: a file of the user's own that the user may not read (root
    // reads anything, so the check runs as another user that owns it).
    {
        TestFolder folder;
        const QString path = folder.file("data/h.json");
        HealthHistoryStore(path).append(at(0), 3000);
        const QByteArray before = test::contents(path);
        // The folder is open to others and the file has mode 0200, writable but not readable.
        // Nothing but the store's own care then keeps it from taking the history for empty and
        // writing over it.
        test::openForOthers(folder.file("data"));
        ::chmod(QFile::encodeName(folder.file("data")).constData(), 0777);
        ::chmod(QFile::encodeName(path).constData(), 0200);
        if (test::isRoot()) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
        // The outcome comes back as a number: 0 for the expected EACCES, 1 if load() returned
        // entries, 2 if append() did not throw, 3 for another error code.
        const int status = test::runAsUnprivileged([&path] {
            HealthHistoryStore store(path);
            if (!store.load().isEmpty())
                return 1;
            try {
                store.append(at(7200), 3000);
            } catch (const PlatformError& error) {
                return error.code() == EACCES ? 0 : 3;
            }
            return 2;
        });
        EXPECT_EQ(status, 0);
        ::chmod(QFile::encodeName(path).constData(), 0600);
        EXPECT_EQ(test::contents(path), before) << "nothing written over the history";
    }
    // A full disk: the history stays as it was.
    {
        TestFolder folder;
        const test::SmallDisk disk(folder.file("data"), 256 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a small file system needs root";
        HealthHistoryStore store(disk.path() + "/h.json");
        store.append(at(0), 3000);
        const QByteArray before = test::contents(store.url());
        disk.fill();
        // The failed write must leave the old file whole, so the file may not be emptied before
        // the new contents are safely stored.
        EXPECT_THROW(store.append(at(7200), 3000), PlatformError);
        EXPECT_EQ(test::contents(store.url()), before);
        EXPECT_EQ(store.load(), QList<SystemSnapshot>{at(0)});
        disk.empty();
        // The same store works again once there is room; the failure leaves nothing behind that
        // blocks it.
        EXPECT_EQ(store.append(at(7200), 3000).size(), 2);
    }
}

TEST(HealthHistoryStore, TwoThreadsAppending)
{
    TestFolder folder;
    HealthHistoryStore store(folder.file("h.json"));
    // One worker appends the even hours 0 to 38, the other the odd hours 1 to 39, so no date
    // occurs twice.
    auto worker = [&](int offset) {
        for (int i = 0; i < 20; ++i)
            store.append(at((i * 2 + offset) * 3600), 60);
    };
    std::thread a(worker, 0);
    std::thread b(worker, 1);
    a.join();
    b.join();
    // Each append reads and writes under the lock: none is lost. Dates that
    // arrive older than the newest one are refused by the interval rule.
    const QList<SystemSnapshot> history = store.load();
    // How many are refused depends on the timing. If the odd hours all come first, the even ones
    // are all too old and 20 remain. It cannot be fewer: each worker moves on by two hours, so the
    // newest date climbs to 39 in steps of at most two.
    EXPECT_GE(history.size(), 20);
    EXPECT_TRUE(std::is_sorted(history.begin(), history.end(),
                               [](const SystemSnapshot& x, const SystemSnapshot& y) { return x.date < y.date; }));
    // Hour 39 is newer than anything else, so it is stored whenever it arrives.
    EXPECT_EQ(dates(history).last(), kStart.addSecs(39 * 3600));
}
