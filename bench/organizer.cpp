// Times the organizer on loose files: scanning a Downloads folder of
// generated files, planning their sort, applying it as the executor does
// (journal included) and undoing it, in a fresh home under the base folder,
// removed afterwards. Goal: plan and apply together at most 0.25 s (wall
// time). The process's CPU time of apply and undo is printed beside it: on a
// busy machine the renames wait on the file system's journal, and the CPU
// time tells what the executor itself costs.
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

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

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

// The one-minute load average, as uptime shows it.
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string first;
    file >> first;
    return first.empty() ? std::string("unknown") : first;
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

    std::vector<double> scans, plans, applies, undos, applyCpus, undoCpus;
    int status = 0;
    std::printf("%d loose files in %s (load average %s)\n", fileCount, qPrintable(downloads), loadAverage().c_str());
    for (int round = 0; round < rounds; ++round) {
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
    }
    const double planApply = bench::median(plans) + bench::median(applies);
    std::printf("median: scan %.3f s, plan %.3f s, apply %.3f s (CPU %.3f s), undo %.3f s (CPU %.3f s)\n",
                bench::median(scans), bench::median(plans), bench::median(applies), bench::median(applyCpus),
                bench::median(undos), bench::median(undoCpus));
    std::printf("plan and apply: %.3f s (goal: at most 0.25 s) %s\n", planApply, planApply <= 0.25 ? "met" : "NOT met");
    QDir(folder).removeRecursively();
    if (status != 0)
        std::fprintf(stderr, "bench_organizer: not every file was planned, moved and moved back\n");
    return status;
}
