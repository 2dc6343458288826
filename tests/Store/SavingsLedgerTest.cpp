/*
 * Exercises a ledger of savings entries kept as one JSON array in a file. Most tests build a
 * ledger on a path inside a temporary folder, record entries or plant a prepared file, then look
 * at the result both through load and as raw bytes. The failure tests share one pattern: take the
 * bytes before, provoke the error, and expect the same bytes after. The last test shares one
 * ledger between threads and checks that no entry is lost.
 */
#include "Store/SavingsLedger.h"

#include "Store/JsonCoding.h"
#include "Store/JsonFileStore.h"
#include "Platform/PlatformError.h"
#include "Support/SmallDisk.h"
#include "Support/TestEnv.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <thread>

using namespace velmora;
using velmora::test::contents;
using velmora::test::TestFolder;

namespace {

// Gives a UTC time in March 2025, by default at 09:30:00, so at(1) is stored as
// 2025-03-01T09:30:00Z. Whole seconds matter: the stored form has no fraction, so a time with
// milliseconds could not compare equal after a round trip.
QDateTime at(int day, int hour = 9, int minute = 30, int second = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

TEST(SavingsSource, RawValuesAndTitles)
{
    // The order is part of the check, and the raw names and titles below are collected in this
    // same order.
    EXPECT_EQ(allCases<SavingsSource>(), (QList<SavingsSource> {SavingsSource::cleaner, SavingsSource::browsers,
                                                                SavingsSource::uninstaller, SavingsSource::duplicates}));
    QStringList raws;
    QStringList titles;
    for (SavingsSource source : allCases<SavingsSource>()) {
        raws << toRaw(source);
        titles << title(source);
    }
    EXPECT_EQ(raws, (QStringList {"cleaner", "browsers", "uninstaller", "duplicates"}));
    EXPECT_EQ(titles, (QStringList {"Junk and caches", "Browsers", "Removed apps", "Files and duplicates"}));
    // Raw names match by exact case: "browsers" is a source, "Browsers" is only its title.
    EXPECT_EQ(fromRaw<SavingsSource>(QStringLiteral("Browsers")), std::nullopt);
}

TEST(SavingsLedger, FirstRecordCreatesTheFolderAndAOneElementFile)
{
    TestFolder folder;
    // The default path has to resolve inside the test folder's home, because the record call below
    // really writes there.
    EXPECT_EQ(SavingsLedger::defaultPath(), folder.home() + QStringLiteral("/.local/share/Velmora/savings.json"));
    SavingsLedger ledger(SavingsLedger::defaultPath());

    // A ledger without a file loads as an empty list, and reading must not create the folder as a
    // side effect.
    EXPECT_EQ(ledger.load(), QList<SavingsEntry> {});
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(ledger.path()).absolutePath()));

    // The byte count is far beyond 32 bits. The stored text is compared exactly, so keys in
    // alphabetical order, compact form and a plain integer instead of an exponent are all part of
    // the format.
    const SavingsEntry entry {at(1), 1'500'000'000'000, 12, SavingsSource::browsers};
    ledger.record(entry);
    EXPECT_EQ(contents(ledger.path()),
              QByteArray(R"([{"bytes":1500000000000,"date":"2025-03-01T09:30:00Z","items":12,"source":"browsers"}])"));
    EXPECT_EQ(ledger.load(), QList<SavingsEntry> {entry});
}

TEST(SavingsLedger, ReadsStoredFormsAndIgnoresUnknownKeys)
{
    TestFolder folder;
    // The first date has an offset: 11:30 at +02:00 is 09:30 UTC, which is at(1). Its byte count
    // is 2^53 + 1, which a double cannot hold, so a reader going through double would give
    // 9007199254740992. The second entry has its keys in another order and a negative count: load
    // accepts such values even though record does not write them.
    const QString path = folder.write(
        QStringLiteral("savings.json"),
        R"([{"date":"2025-03-01T11:30:00+02:00","bytes":9007199254740993,"items":0,"source":"cleaner","note":"x"},)"
        R"({"source":"duplicates","items":3,"bytes":-4,"date":"2025-03-02T00:00:00Z"}])");
    SavingsLedger ledger(path);
    EXPECT_EQ(ledger.load(), (QList<SavingsEntry> {{at(1), 9007199254740993, 0, SavingsSource::cleaner},
                                                   {at(2, 0, 0), -4, 3, SavingsSource::duplicates}}));
}

TEST(SavingsLedger, EntriesOfLessThanOneByteWriteNothing)
{
    TestFolder folder;
    // The parent folder "new" does not exist, so its absence later shows that record gave up
    // before preparing the path.
    SavingsLedger missing(folder.file(QStringLiteral("new/savings.json")));
    const QString existingPath = folder.write(
        QStringLiteral("savings.json"), R"([{"bytes":5,"date":"2025-03-01T09:30:00Z","items":1,"source":"cleaner"}])");
    const QByteArray before = contents(existingPath);
    SavingsLedger existing(existingPath);

    // Zero and a negative count are both tried, against a ledger with no file and one with an
    // entry. Neither may create a folder or change a byte.
    for (qint64 bytes : {qint64(0), qint64(-7)}) {
        SCOPED_TRACE(bytes);
        missing.record({at(3), bytes, 4, SavingsSource::cleaner});
        existing.record({at(3), bytes, 4, SavingsSource::cleaner});
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("new"))));
        EXPECT_EQ(contents(existingPath), before);
    }
}

TEST(SavingsLedger, KeepsTheNewestEntriesByPosition)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("savings.json"));
    // Positions, not dates, decide: the stored dates run backwards.
    QJsonArray full;
    // Fills the list exactly to its limit. The entry at position index holds index + 1 bytes, so a
    // byte count tells which position an entry came from.
    for (int index = 0; index < SavingsLedger::kMaximumEntries; ++index)
        full.append(SavingsEntry {at(28).addSecs(-index), index + 1, 1, SavingsSource::cleaner}.toJson());
    // The full file is written in one go, which avoids a read and rewrite of the list for each
    // entry.
    JsonFileStore::write(path, QJsonDocument(full).toJson(QJsonDocument::Compact));

    SavingsLedger ledger(path);
    const SavingsEntry newest {at(1), 42, 2, SavingsSource::uninstaller};
    // One entry more than the limit, so exactly one old entry has to go.
    ledger.record(newest);

    const QList<SavingsEntry> entries = ledger.load();
    // Has to stop the test on failure, because the checks below index into the list.
    ASSERT_EQ(entries.size(), SavingsLedger::kMaximumEntries);
    EXPECT_EQ(entries.first().bytes, 2); // the first recorded (1 byte) is gone
    // The old last entry, holding kMaximumEntries bytes, now comes just before the new one, so
    // nothing was dropped from that end.
    EXPECT_EQ(entries.at(entries.size() - 2).bytes, SavingsLedger::kMaximumEntries);
    EXPECT_EQ(entries.last(), newest);
}

// For each damaged file, record has to fail with the same error as load: it cannot append to a
// list it cannot read, and starting afresh would destroy the stored entries.
TEST(SavingsLedger, DamagedFileFailsLoadAndRecordAndIsNeverRewritten)
{
    TestFolder folder;
    struct Case {
        const char* name;
        QByteArray contents;
        QString error;
    };
    // The expected text names the place of the damage: [1].source is the source of the second
    // entry, [0] a whole element, and no place at all means the top-level value itself.
    const Case cases[] = {
        {"fractional seconds",
         R"([{"bytes":5,"date":"2025-03-01T09:30:00.250Z","items":1,"source":"cleaner"}])",
         "dataCorrupted at [0].date: Expected date string to be ISO8601-formatted."},
        {"unknown source",
         R"([{"bytes":5,"date":"2025-03-01T09:30:00Z","items":1,"source":"cleaner"},)"
         R"({"bytes":5,"date":"2025-03-01T09:30:00Z","items":1,"source":"trash"}])",
         "dataCorrupted at [1].source: Cannot initialize SavingsSource from invalid String value trash"},
        {"missing items", R"([{"bytes":5,"date":"2025-03-01T09:30:00Z","source":"cleaner"}])",
         R"(keyNotFound at [0].items: No value associated with key "items".)"},
        {"bytes as text", R"([{"bytes":"5","date":"2025-03-01T09:30:00Z","items":1,"source":"cleaner"}])",
         "typeMismatch at [0].bytes: Expected to decode Int64 but found a string instead."},
        {"fractional count", R"([{"bytes":5,"date":"2025-03-01T09:30:00Z","items":1.5,"source":"cleaner"}])",
         "dataCorrupted at [0].items: Parsed JSON number <1.5> does not fit in Int64."},
        {"not a list", R"({"bytes":5})", "typeMismatch: Expected to decode an array but found a dictionary instead."},
        {"not an object in the list", "[5]",
         "typeMismatch at [0]: Expected to decode a dictionary but found a number instead."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.write(QStringLiteral("savings.json"), c.contents);
        SavingsLedger ledger(path);
        try {
            ledger.load();
            // Records the failure without leaving the test, so that record is still tried on the
            // same file.
            ADD_FAILURE() << "load succeeded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.errorDescription(), c.error);
        }
        try {
            ledger.record({at(5), 100, 1, SavingsSource::browsers});
            ADD_FAILURE() << "record succeeded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.errorDescription(), c.error);
        }
        EXPECT_EQ(contents(path), c.contents);
        // The failed record must not leave the ledger in a state where a later load hides the
        // damage.
        EXPECT_THROW(ledger.load(), DecodingError);
    }
}

TEST(SavingsLedger, AFullDiskFailsTheRecordAndKeepsTheLedger)
{
    TestFolder folder;
    // A file system of 256 KiB, small enough to fill quickly. Mounting it needs root, so the test
    // is skipped otherwise.
    const test::SmallDisk disk(folder.file(QStringLiteral("data")), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    SavingsLedger ledger(disk.path() + QStringLiteral("/savings.json"));
    const SavingsEntry first {at(1), 1000, 1, SavingsSource::cleaner};
    // Has to come before the disk is filled, so that there is a stored ledger to lose.
    ledger.record(first);
    const QByteArray before = contents(ledger.path());
    disk.fill();
    // The old contents must survive the failed write, which rules out truncating the ledger in
    // place before the new bytes are stored.
    EXPECT_THROW(ledger.record(SavingsEntry {at(2), 2000, 2, SavingsSource::browsers}), PlatformError);
    EXPECT_EQ(contents(ledger.path()), before);
    EXPECT_EQ(ledger.load(), QList<SavingsEntry> {first});
}

TEST(SavingsLedger, RefusesADateTheFileCannotHold)
{
    TestFolder folder;
    SavingsLedger ledger(folder.file(QStringLiteral("savings.json")));
    ledger.record({at(1), 10, 1, SavingsSource::cleaner});
    const QByteArray before = contents(ledger.path());
    try {
        // A default QDateTime is invalid and has no ISO 8601 form. The error names [1] because the
        // entry recorded above holds position 0 and the new one would follow it.
        ledger.record({QDateTime(), 10, 1, SavingsSource::cleaner});
        ADD_FAILURE() << "record succeeded";
    } catch (const EncodingError& error) {
        EXPECT_EQ(error.errorDescription(), "invalidValue at [1].date: Unable to encode the date in ISO 8601 form.");
    }
    EXPECT_EQ(contents(ledger.path()), before);
}

TEST(SavingsLedger, ConcurrentRecordsAreAllKept)
{
    TestFolder folder;
    SavingsLedger ledger(folder.file(QStringLiteral("savings.json")));
    constexpr int kThreads = 4;
    constexpr int kPerThread = 20;
    {
        // A jthread joins when it is destroyed, so the end of this block waits for every record
        // before load runs.
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            // The thread number is captured by value because the loop variable changes while the
            // threads run; the ledger is shared by reference on purpose.
            threads.emplace_back([&ledger, thread] {
                for (int index = 0; index < kPerThread; ++index)
                    ledger.record({at(thread + 1).addSecs(index), 1 + index, thread, SavingsSource::cleaner});
            });
        }
    }
    const QList<SavingsEntry> entries = ledger.load();
    // 4 threads with 20 entries make 80. Two overlapping read and write steps would lose entries
    // and give fewer. The total also has to stay within kMaximumEntries, or the oldest would be
    // dropped.
    ASSERT_EQ(entries.size(), kThreads * kPerThread);
    // Threads may interleave in any order, but each thread's own entries must keep theirs. The
    // items field carries the thread number, so filtering on it should give the bytes 1 to 20 in
    // sequence.
    for (int thread = 0; thread < kThreads; ++thread) {
        QList<qint64> ofThread;
        for (const SavingsEntry& entry : entries) {
            if (entry.items == thread)
                ofThread << entry.bytes;
        }
        QList<qint64> expected;
        for (int index = 0; index < kPerThread; ++index)
            expected << 1 + index;
        EXPECT_EQ(ofThread, expected) << "thread " << thread;
    }
}
