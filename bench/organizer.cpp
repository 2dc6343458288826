// Times the organizer on loose files: scanning a Downloads folder of
// generated files, planning their sort, applying it as the executor does
// (journal included) and undoing it, in a fresh home under the base folder,
// removed afterwards. Its peer is the bare loop a program needs at least to
// carry out the same plan on the same files: one fstatat and one renameat2
// (RENAME_NOREPLACE) per file, run in this process as apply is, with the
// destination folders made beforehand (untimed). The two alternate in each
// round, the order rotated. Goals: apply at most 1.5 times the bare loop;
// plan and apply together at most 0.25 s for 10,000 files (wall time). The
// process's CPU time of apply, the loop and undo is printed beside them: on
// a busy machine the renames wait on the file system's journal, and the CPU
// time tells what the code itself costs.
//
//   bench_organizer [--files N] [--rounds N] [--base folder]

#include "BenchSupport.h"

#include "Files/FileScanner.h"
#include "Files/OrganizationPlanner.h"
#include "Organizer/OrganizerExecutor.h"
#include "Platform/SystemTrash.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace velmora;

namespace {

int fileCount = 10'000;
int rounds = 3;
std::string base = "/home/quenfold-bench-organizer-apply";

void usage()
{
    std::printf("usage: bench_organizer [--files N] [--rounds N] [--base folder]\n");
}

// Empty files with the extensions a Downloads folder holds.
void generate(const QString& folder)
{
    static const char* const extensions[] = {"pdf", "jpg", "png", "zip", "docx", "mp4", "txt", "dmg", "mp3", "csv"};
    QDir().mkpath(folder);
    for (int i = 0; i < fileCount; ++i) {
        const QString path = folder + QStringLiteral("/file-%1.%2").arg(i).arg(QLatin1String(extensions[i % 10]));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            bench::fail("create " + path.toStdString());
        ::close(fd);
    }
}

// CPU seconds this process has used so far, all threads.
double cpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The plan as native paths, each destination folder once (parents first).
struct NativePlan {
    std::vector<std::pair<std::string, std::string>> moves; // source, destination
    std::vector<std::string> folders;
};

NativePlan nativePlan(const QList<PlannedMove>& moves)
{
    NativePlan plan;
    std::set<std::string> folders;
    for (const PlannedMove& move : moves) {
        plan.moves.emplace_back(QFile::encodeName(move.source).toStdString(),
                                QFile::encodeName(move.destination).toStdString());
        for (QString folder = move.destinationFolder(); folder.size() > 1; folder = QFileInfo(folder).path())
            folders.insert(QFile::encodeName(folder).toStdString());
    }
    plan.folders.assign(folders.begin(), folders.end()); // sorted: a parent before its children
    return plan;
}

// The bare loop over the plan: one fstatat (the source is still a regular
// file, not a link) and one renameat2 that refuses to replace anything, per
// file. Returns the files moved.
long bareLoop(const std::vector<std::pair<std::string, std::string>>& moves)
{
    long moved = 0;
    for (const auto& [source, destination] : moves) {
        struct stat status {};
        if (::fstatat(AT_FDCWD, source.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
            ++moved;
    }
    return moved;
}

} // namespace

int main(int argc, char** argv)
{
    bench::programName = "bench_organizer";
    QCoreApplication app(argc, argv);
    const int stop = bench::parseOptions(argc, argv, usage, [](const std::string& option, const std::string& value) {
        if (option == "--files")
            fileCount = std::stoi(value);
        else if (option == "--rounds")
            rounds = std::stoi(value);
        else if (option == "--base")
            base = value;
        else
            return false;
        return true;
    });
    if (stop >= 0)
        return stop;

    const QString folder = QString::fromStdString(base) + QStringLiteral("/run-%1").arg(::getpid());
    const QString home = folder + QStringLiteral("/home");
    const QString downloads = home + QStringLiteral("/Downloads");
    generate(downloads);
    const QString canonicalDownloads = QDir(downloads).canonicalPath();
    DiagnosticsLog log;
    const FileScanner scanner(home);
    const OrganizationPlanner planner(home);
    OrganizerExecutor executor(DirectoryAuthorizer({canonicalDownloads}), FileScanner(home),
                               folder + QStringLiteral("/data/organizer-journal.json"), std::make_shared<SystemTrash>(), log);

    std::vector<double> scans, plans, applies, undos, applyCpus, undoCpus, loops, loopCpus;
    int status = 0;
    std::printf("%d loose files in %s (load average %s)\n", fileCount, qPrintable(downloads),
                bench::loadAverage().c_str());
    // Apply (with its scan and plan, then undo) and the bare loop over the
    // same plan (then its files put back, untimed), alternating.
    const auto organize = [&](int round) {
        auto start = bench::Clock::now();
        const ScanResult scan = scanner.scan({canonicalDownloads});
        scans.push_back(bench::seconds(bench::Clock::now() - start));

        start = bench::Clock::now();
        const QList<PlannedMove> moves = planner.plan(scan, {}, {}, QDateTime::currentDateTimeUtc());
        plans.push_back(bench::seconds(bench::Clock::now() - start));

        start = bench::Clock::now();
        double cpu = cpuSeconds();
        const OrganizerExecutor::ApplyResult applied = executor.applyMoves(moves);
        applies.push_back(bench::seconds(bench::Clock::now() - start));
        applyCpus.push_back(cpuSeconds() - cpu);
        const qsizetype moved = applied.batch ? applied.batch->entries.size() : 0;

        start = bench::Clock::now();
        cpu = cpuSeconds();
        qsizetype back = 0;
        if (applied.batch) {
            for (const OrganizerItemOutcome& outcome : executor.undo(*applied.batch))
                back += outcome.status.isDone() ? 1 : 0;
        }
        undos.push_back(bench::seconds(bench::Clock::now() - start));
        undoCpus.push_back(cpuSeconds() - cpu);

        std::printf("round %d: scan %.3f s, plan %.3f s (%lld moves), apply %.3f s, CPU %.3f s (%lld moved), "
                    "undo %.3f s, CPU %.3f s (%lld back)\n",
                    round + 1, scans.back(), plans.back(), static_cast<long long>(moves.size()), applies.back(),
                    applyCpus.back(), static_cast<long long>(moved), undos.back(), undoCpus.back(),
                    static_cast<long long>(back));
        if (moves.size() != fileCount || moved != fileCount || back != fileCount)
            status = 1;
    };
    // The plan the loop carries out: the organizer's own, for these files.
    const NativePlan plan = nativePlan(planner.plan(scanner.scan({canonicalDownloads}), {}, {},
                                                    QDateTime::currentDateTimeUtc()));
    const auto loop = [&](int round) {
        std::vector<std::string> made;
        for (const std::string& destination : plan.folders) {
            if (::mkdir(destination.c_str(), 0755) == 0)
                made.push_back(destination);
        }
        const auto start = bench::Clock::now();
        const double cpu = cpuSeconds();
        const long moved = bareLoop(plan.moves);
        loops.push_back(bench::seconds(bench::Clock::now() - start));
        loopCpus.push_back(cpuSeconds() - cpu);
        long back = 0;
        for (const auto& [source, destination] : plan.moves)
            back += ::renameat2(AT_FDCWD, destination.c_str(), AT_FDCWD, source.c_str(), RENAME_NOREPLACE) == 0 ? 1 : 0;
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ::rmdir(it->c_str());
        std::printf("round %d: bare loop %.3f s, CPU %.3f s (%ld moved, %ld put back)\n", round + 1, loops.back(),
                    loopCpus.back(), moved, back);
        if (moved != fileCount || back != fileCount)
            status = 1;
    };
    bench::interleavedRounds(rounds, 2, [&](size_t contender, int round) {
        if (contender == 0)
            organize(round);
        else
            loop(round);
    });
    const double planApply = bench::median(plans) + bench::median(applies);
    const double ratio = bench::median(applies) / bench::median(loops);
    std::printf("median of %d rounds (apply and the bare loop alternating, the order rotated): scan %.3f s, plan "
                "%.3f s, apply %.3f s (CPU %.3f s), bare loop %.3f s (CPU %.3f s), undo %.3f s (CPU %.3f s)\n",
                rounds, bench::median(scans), bench::median(plans), bench::median(applies), bench::median(applyCpus),
                bench::median(loops), bench::median(loopCpus), bench::median(undos), bench::median(undoCpus));
    std::printf("goal: apply at most 1.5x the bare loop: %.2fx (CPU %.2fx): %s\n", ratio,
                bench::median(applyCpus) / std::max(bench::median(loopCpus), 1e-6), ratio <= 1.5 ? "met" : "NOT met");
    std::printf("goal: plan and apply at most 0.25 s for 10,000 files: %.3f s for %d: %s\n", planApply, fileCount,
                fileCount != 10'000 ? "not judged at this count" : planApply <= 0.25 ? "met" : "NOT met");
    std::printf("load average %s\n", bench::loadAverage().c_str());
    QDir(folder).removeRecursively();
    if (status != 0)
        std::fprintf(stderr, "bench_organizer: not every file was planned, moved and moved back\n");
    return status;
}
