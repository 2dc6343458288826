/*
 * Checks how disk health entries are put together from a disk list, the disks under home, past
 * snapshots and free space, and how a refresh publishes them. The first two tests call the static
 * functions previousSample() and assess() with a fixed time. The last one gives a model its own
 * sources and holds the disk read on a semaphore, so that the loading state can be looked at
 * before the result arrives.
 */
#include "Health/DiskHealthModel.h"

#include "Support/WaitFor.h"
#include "System/DiskHealthAssessment.h"

#include <QSemaphore>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

// A fixed time in UTC keeps ages exact to the second, which the one-day bound needs.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// The snapshot and its disk sample carry the same date, so secondsBefore is the age of both.
SystemSnapshot snapshotWith(const QString& key, qint64 secondsBefore, quint64 mediaErrors)
{
    SystemSnapshot snapshot;
    snapshot.date = kNow.addSecs(-secondsBefore);
    snapshot.disk = DiskHealthSample{snapshot.date, key, 3, mediaErrors, 40, 0};
    return snapshot;
}

// The log is calm apart from its five media errors: 35 °C, and 100 % spare against a threshold of
// 10. Findings about errors therefore come from comparing that 5 with the history.
DiskInfo disk(const char* name, const char* key, bool internal)
{
    DiskInfo info;
    info.bsdName = QString::fromLatin1(name);
    info.model = info.bsdName;
    info.key = QString::fromLatin1(key);
    info.isInternal = internal;
    info.sizeBytes = 1'000'000'000'000;
    info.smartStatus = QStringLiteral("Not Supported");
    NVMeHealthLog log;
    log.temperatureCelsius = 35;
    log.availableSpare = 100;
    log.availableSpareThreshold = 10;
    log.mediaErrors = 5;
    info.nvme = log;
    return info;
}

// Severity is compared too, because the same title can come as a warning on one disk and as
// critical on another.
bool hasFinding(const DiskHealthModel::Entry& entry, const QString& title, HealthSeverity severity)
{
    return std::any_of(entry.findings.cbegin(), entry.findings.cend(),
                       [&](const HealthFinding& f) { return f.title == title && f.severity == severity; });
}

} // namespace

TEST(DiskHealthModel, PreviousSampleIsTheNewestOlderThanADay)
{
    // The bound is strict: 86'400 seconds is exactly a day and does not count, 86'401 does. In the
    // mixed case 100 is too recent, and of 90'000, 200'000 and 86'401 the last is newest, although
    // it stands third in the list, so list order must not decide.
    struct Case {
        const char* name;
        QList<SystemSnapshot> history;
        std::optional<qint64> expectedAge; // seconds before now
    } cases[] = {
        {"none", {}, std::nullopt},
        {"exactly a day", {snapshotWith("a", 86'400, 0)}, std::nullopt},
        {"a second more", {snapshotWith("a", 86'401, 0)}, 86'401},
        {"the newest of those over a day",
         {snapshotWith("a", 90'000, 0), snapshotWith("a", 200'000, 0), snapshotWith("a", 86'401, 0),
          snapshotWith("a", 100, 0)},
         86'401},
        {"another key never", {snapshotWith("b", 200'000, 0)}, std::nullopt},
        {"a snapshot without a disk", {SystemSnapshot{}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sample = DiskHealthModel::previousSample(c.history, QStringLiteral("a"), kNow);
        if (!c.expectedAge) {
            EXPECT_EQ(sample, std::nullopt);
            continue;
        }
        // Stops the case before an empty optional is dereferenced.
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->date.secsTo(kNow), *c.expectedAge);
    }
}

TEST(DiskHealthModel, FreeSpaceOnlyForInternalDisksUnderHome)
{
    const QList<DiskInfo> disks{disk("nvme0n1", "a", true), disk("nvme1n1", "b", true), disk("sda", "c", false)};
    // nvme0n1 holds home; sda (external) lies under it too, as part of an md set.
    const QStringList home{QStringLiteral("nvme0n1"), QStringLiteral("sda")};
    // The sample for "a" is one second over a day old, the one for "b" exactly a day.
    const QList<SystemSnapshot> history{snapshotWith("a", 86'401, 3), snapshotWith("b", 86'400, 3)};
    // 1 GB free on a disk of 1 TB is 0.1 %, low enough for the warning about space.
    const auto entries = DiskHealthModel::assess(disks, home, history, 1'000'000'000, kNow);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].id(), QStringLiteral("nvme0n1"));
    const QString full = QStringLiteral("The disk is almost full");
    // Both conditions are needed: the first disk is internal and under home, the second is
    // internal but not under home, the third is under home but external.
    EXPECT_TRUE(hasFinding(entries[0], full, HealthSeverity::warning));
    EXPECT_FALSE(hasFinding(entries[1], full, HealthSeverity::warning));
    EXPECT_FALSE(hasFinding(entries[2], full, HealthSeverity::warning));
    // New errors against a sample over a day old; a sample of exactly a day is no previous one.
    const QString errors = QStringLiteral("5 data integrity errors recorded");
    // Disk "a" went from 3 errors to 5 since its previous sample, which is critical. Disk "b" has
    // no previous sample, so its 5 errors are only a warning.
    EXPECT_TRUE(hasFinding(entries[0], errors, HealthSeverity::critical));
    EXPECT_TRUE(hasFinding(entries[1], errors, HealthSeverity::warning));
    EXPECT_EQ(entries[0].findings,
              DiskHealthAssessment::evaluate(disks[0], 1'000'000'000, history[0].disk, kNow));
}

TEST(DiskHealthModel, RefreshReadsInTheBackgroundOnceAtATime)
{
    QSemaphore release;
    // Atomic, because the disk read runs off the test's thread while the test reads the counter.
    std::atomic<int> reads = 0;
    DiskHealthModel::Sources sources;
    sources.readDisks = [&] {
        ++reads;
        release.acquire();
        return QList<DiskInfo>{disk("nvme0n1", "a", true)};
    };
    sources.homeDisks = [] { return QStringList{QStringLiteral("nvme0n1")}; };
    // A plain int is enough only because the history is read inside refresh() on the calling
    // thread, which the count right after the call relies on.
    int historyReads = 0;
    sources.history = [&] {
        ++historyReads;
        return QList<SystemSnapshot>();
    };
    sources.homeFreeBytes = [] { return std::optional<qint64>(); };
    sources.now = [] { return kNow; };
    // Declared after the semaphore and the counters its sources capture by reference, so it is
    // destroyed before them.
    DiskHealthModel model(sources);
    // A model that has never read counts as finished, so waiting for it would return at once.
    EXPECT_TRUE(model.work().isFinished());
    EXPECT_FALSE(model.isLoading());

    model.refresh();
    EXPECT_TRUE(model.isLoading());
    EXPECT_FALSE(model.work().isFinished());
    model.refresh(); // ignored while loading
    // Still one after two calls: the second refresh() stopped before it touched any source.
    EXPECT_EQ(historyReads, 1);
    EXPECT_TRUE(model.entries().isEmpty());
    // One permit lets exactly one read through.
    release.release();
    ASSERT_TRUE(test::waitFor([&] { return model.work().isFinished(); }));
    EXPECT_EQ(reads.load(), 1);
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.updatedAt(), kNow);
    ASSERT_EQ(model.entries().size(), 1);
    EXPECT_EQ(model.entries()[0].disk.bsdName, QStringLiteral("nvme0n1"));

    // A second read keeps the entries on show until it is published.
    model.refresh();
    // The second read is blocked without a permit, so this entry can only come from the first.
    EXPECT_EQ(model.entries().size(), 1);
    release.release();
    ASSERT_TRUE(test::waitFor([&] { return model.work().isFinished(); }));
    EXPECT_EQ(reads.load(), 2);
}
