// Times the undo journal when it is full: reading its newest batch in a
// process that has not seen it yet (what the organizer does at start, off the
// main thread, and what undo takes back), reading all of it, and adding one
// sort the way the executor does (the oldest batch goes).
// Everything lives in a fresh folder under the base, removed afterwards.
//
//   bench_undo_journal [--batches N] [--entries N] [--base folder]

#include "BenchSupport.h"

#include "Organizer/UndoJournal.h"
#include "Store/DiagnosticsLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace velmora;

namespace {

int batchCount = 20;
int entryCount = 100000;
std::string base;

void usage()
{
    std::printf("usage: bench_undo_journal [--batches N] [--entries N] [--base folder]\n");
}

// Paths of the length a sort of camera pictures from Downloads has.
MoveBatch makeBatch(int number, int entries)
{
    MoveBatch batch{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1'700'000'000 + number * 60LL, Qt::UTC), {}, {}};
    batch.entries.reserve(entries);
    const QString home = QStringLiteral("/home/someone/Downloads/");
    for (int i = 0; i < entries; ++i) {
        const QString name = QStringLiteral("IMG_2024%1_%2-%3.jpg").arg(number % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 240000, 6, 10, QLatin1Char('0')).arg(number);
        batch.entries.append({home + name, home + QStringLiteral("Images/2024/") + name});
    }
    batch.createdFolders = {home + QStringLiteral("Images"), home + QStringLiteral("Images/2024")};
    return batch;
}

// What the executor does once a sort has moved its files.
void addBatch(const UndoJournal& journal, const MoveBatch& batch)
{
    QList<MoveBatch> batches = journal.read();
    batches.append(batch);
    journal.save(batches);
}

// Makes the journal look like a file this process has not seen: the
// timestamp changes, so nothing the process keeps of the file is taken for it.
void touch(const UndoJournal& journal)
{
    const QByteArray path = journal.path().toLocal8Bit();
    if (::utimensat(AT_FDCWD, path.constData(), nullptr, 0) != 0)
        bench::fail("touch " + journal.path().toStdString());
}

// Reads the newest batch as a process that has not seen the journal would.
double coldNewest(const UndoJournal& journal, qsizetype& newestEntries)
{
    touch(journal);
    const auto start = bench::Clock::now();
    const std::optional<MoveBatch> newest = journal.newest();
    const double taken = bench::seconds(bench::Clock::now() - start);
    newestEntries = newest ? newest->entries.size() : 0;
    return taken;
}

// Reads the whole journal as a process that has not seen it would.
double coldRead(const UndoJournal& journal, qsizetype& newestEntries)
{
    touch(journal);
    const auto start = bench::Clock::now();
    const QList<MoveBatch> batches = journal.read();
    const double taken = bench::seconds(bench::Clock::now() - start);
    newestEntries = batches.isEmpty() ? 0 : batches.last().entries.size();
    return taken;
}

} // namespace

int main(int argc, char** argv)
{
    bench::programName = "bench_undo_journal";
    QCoreApplication app(argc, argv);
    base = QDir::homePath().toStdString() + "/quenfold-bench";
    const int stop = bench::parseOptions(argc, argv, usage, [](const std::string& option, const std::string& value) {
        if (option == "--batches")
            batchCount = std::stoi(value);
        else if (option == "--entries")
            entryCount = std::stoi(value);
        else if (option == "--base")
            base = value;
        else
            return false;
        return true;
    });
    if (stop >= 0)
        return stop;

    const QString folder = QString::fromStdString(base) + QStringLiteral("/undo-journal-%1").arg(::getpid());
    QDir().mkpath(folder);
    DiagnosticsLog log;
    const UndoJournal journal(folder + QStringLiteral("/organizer-journal.json"), log);

    std::printf("journal: %d batches of %d entries\n", batchCount, entryCount);
    auto start = bench::Clock::now();
    QList<MoveBatch> batches;
    for (int number = 0; number < batchCount; ++number)
        batches.append(makeBatch(number, entryCount));
    journal.save(batches);
    batches.clear();
    std::printf("written in %.2f s, %.0f MiB\n", bench::seconds(bench::Clock::now() - start),
                double(QFileInfo(journal.path()).size()) / (1024.0 * 1024.0));

    std::vector<double> newests;
    std::vector<double> reads;
    std::vector<double> adds;
    for (int round = 0; round < 3; ++round) {
        qsizetype newest = 0;
        newests.push_back(coldNewest(journal, newest));
        std::printf("newest batch (not seen before): %.3f s, %lld entries\n", newests.back(), static_cast<long long>(newest));
        reads.push_back(coldRead(journal, newest));
        std::printf("read (not seen before): %.2f s, newest batch %lld entries\n", reads.back(), static_cast<long long>(newest));
        const MoveBatch added = makeBatch(batchCount + round, entryCount);
        start = bench::Clock::now();
        addBatch(journal, added);
        adds.push_back(bench::seconds(bench::Clock::now() - start));
        std::printf("add one sort of %d entries: %.2f s, file %.0f MiB\n", entryCount, adds.back(),
                    double(QFileInfo(journal.path()).size()) / (1024.0 * 1024.0));
    }
    std::printf("median (full journal): newest batch %.3f s, read %.2f s, add %.2f s\n", bench::median(newests),
                bench::median(reads), bench::median(adds));

    // What a sort and an undo cost in a process that has not read the journal.
    touch(journal);
    start = bench::Clock::now();
    journal.add(makeBatch(batchCount + 5, entryCount));
    std::printf("add one sort to a full journal not seen before: %.2f s\n", bench::seconds(bench::Clock::now() - start));
    touch(journal);
    qsizetype entries = 0;
    coldNewest(journal, entries);
    const std::optional<MoveBatch> newestBatch = journal.newest();
    touch(journal);
    start = bench::Clock::now();
    journal.takeOut(newestBatch->id, std::nullopt);
    std::printf("newest batch taken out of a journal not seen before: %.2f s\n", bench::seconds(bench::Clock::now() - start));
    journal.add(*newestBatch);

    // One batch short of full: the added sort drops nothing.
    QList<MoveBatch> kept = journal.read();
    kept.removeLast();
    start = bench::Clock::now();
    journal.save(kept);
    std::printf("newest batch taken out (as undo does): %.2f s\n", bench::seconds(bench::Clock::now() - start));
    kept.clear();
    qsizetype newest = 0;
    std::printf("read (not seen before): %.2f s\n", coldRead(journal, newest));
    start = bench::Clock::now();
    addBatch(journal, makeBatch(batchCount + 10, entryCount));
    std::printf("add one sort of %d entries to %d batches: %.2f s\n", entryCount, batchCount - 1,
                bench::seconds(bench::Clock::now() - start));
    QDir(folder).removeRecursively();
    return 0;
}
