// Times TempFileCleaner::scan against one find walk printing the same files
// with their sizes (the scan's pruning, its name and age rules for the
// tree's files), both as whole processes (the scan in a child of this
// program that prints what it offers) on a warm cache, as medians of
// interleaved rounds; checks that each offered item holds exactly the bytes
// of the files find lists in it. Run `bench_tempfiles --help` for the
// options.

#include "BenchSupport.h"
#include "Cleaning/TempFileCleaner.h"
#include "Platform/FileTrashing.h"
#include "Store/DiagnosticsLog.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace {

using namespace bench;

struct Settings {
    std::string base = "/home/quenfold-bench-temp";
    long files = 300000;
    unsigned seed = 7;
    int rounds = 3;
};

constexpr long kNodeModulesFiles = 100000;
constexpr long kNodeCacheFiles = 2000;
constexpr long kGitFiles = 20000;
constexpr long kPycacheFolders = 2000;
constexpr long kFilesPerPycache = 5;
constexpr long kTempFiles = 8000;  // half old, half new
constexpr long kLogFiles = 8000;   // half old, half new
constexpr long kFilesPerFolder = 100;
constexpr time_t kOld = 60L * 86400;

class NoTrash final : public velmora::FileTrashing {
public:
    std::optional<QString> trash(const QString&) const override { return std::nullopt; }
};

// A file with `dataBytes` written (blocks on disk) and `holeBytes` more as a
// hole, modified `age` seconds ago.
void makeFile(const std::string& path, long dataBytes, long holeBytes, time_t age)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("create " + path);
    static const std::string data(64 * 1024, 'q');
    for (long left = dataBytes; left > 0;) {
        const long chunk = std::min<long>(left, long(data.size()));
        if (::write(fd, data.data(), size_t(chunk)) != chunk)
            fail("write " + path);
        left -= chunk;
    }
    if (holeBytes > 0 && ::ftruncate(fd, dataBytes + holeBytes) != 0)
        fail("truncate " + path);
    ::close(fd);
    if (age > 0) {
        const time_t when = ::time(nullptr) - age;
        const utimbuf times{when, when};
        ::utime(path.c_str(), &times);
    }
}

void generate(const Settings& settings, const std::string& root)
{
    if (std::system(("rm -rf '" + root + "'").c_str()) != 0)
        fail("remove old tree");
    makeFolder(root);
    std::mt19937 random(settings.seed);
    std::uniform_int_distribution<long> small(1, 8192);
    long made = 0;
    // The default tree holds the counts above; a smaller one holds each
    // part in proportion.
    const double scale = std::min(1.0, double(settings.files) / 300000.0);
    const auto part = [scale](long count) { return std::max(2L, long(double(count) * scale)); };
    const long nodeModulesFiles = part(kNodeModulesFiles);
    const long nodeCacheFiles = part(kNodeCacheFiles);
    const long gitFiles = part(kGitFiles);
    const long pycacheFolders = part(kPycacheFolders);
    const long tempFiles = part(kTempFiles);
    const long logFiles = part(kLogFiles);

    const std::string web = root + "/web";
    makeFolder(web);
    makeFolder(web + "/node_modules");
    makeFolder(web + "/node_modules/.cache");
    for (long i = 0; i < nodeCacheFiles; ++i, ++made)
        makeFile(web + "/node_modules/.cache/c" + std::to_string(i), small(random), 0, kOld);
    for (long i = 0; i < nodeModulesFiles - nodeCacheFiles; ++i, ++made) {
        const std::string folder = web + "/node_modules/p" + std::to_string(i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0)
            makeFolder(folder);
        makeFile(folder + "/f" + std::to_string(i) + ".tmp", 0, small(random), kOld);
    }

    makeFolder(root + "/repo");
    makeFolder(root + "/repo/.git");
    for (long i = 0; i < gitFiles; ++i, ++made) {
        const std::string folder = root + "/repo/.git/o" + std::to_string(i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0)
            makeFolder(folder);
        makeFile(folder + "/x" + std::to_string(i) + ".log", 0, small(random), kOld);
    }

    makeFolder(root + "/py");
    for (long i = 0; i < pycacheFolders; ++i) {
        const std::string project = root + "/py/m" + std::to_string(i);
        makeFolder(project);
        makeFolder(project + "/__pycache__");
        for (long j = 0; j < kFilesPerPycache; ++j, ++made)
            makeFile(project + "/__pycache__/f" + std::to_string(j) + ".pyc", small(random), 0, 0);
    }

    makeFolder(root + "/work");
    for (long i = 0; i < tempFiles + logFiles; ++i, ++made) {
        const std::string folder = root + "/work/d" + std::to_string(i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0)
            makeFolder(folder);
        const bool old = i % 2 == 0;
        const std::string name = i < tempFiles ? "t" + std::to_string(i) + ".tmp" : "l" + std::to_string(i) + ".log";
        makeFile(folder + "/" + name, small(random), 0, old ? kOld : 0);
    }

    makeFolder(root + "/docs");
    for (long i = 0; made < settings.files; ++i, ++made) {
        const std::string folder = root + "/docs/d" + std::to_string(i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0)
            makeFolder(folder);
        makeFile(folder + "/doc" + std::to_string(i) + ".dat", 0, small(random) * 16, kOld);
    }
}

// One find walk printing what the scan offers, file by file, with the
// bytes each takes on disk (blocks of 512): the regular files below each
// `__pycache__` and each `node_modules/.cache` (hidden ones included), and the
// temporary files and logs old enough for the scan's rules (the recent ones
// it skips are left out). It prunes what the scan never enters: the rest of
// `node_modules`, version-control and environment folders, hidden folders.
std::vector<std::string> referenceFind(const std::string& root)
{
    const velmora::TempFileCleaner::Options rules;
    const std::string temporaryMinutes = "+" + std::to_string(long(rules.recentAge / 60));
    const std::string logMinutes = "+" + std::to_string(long(rules.logAge / 60));
    std::vector<std::string> argv{"find", root,
        "(", "-path", "*/__pycache__/*", "-o", "-path", "*/node_modules/.cache/*", ")",
            "(", "-type", "f", "-printf", "%b %p\n", "-o", "-true", ")",
        "-o", "-path", "*/node_modules/.cache",
        "-o", "-path", "*/node_modules/*", "-prune",
        "-o", "-type", "d", "(", "-name", ".*"};
    for (const QString& name : velmora::TempFileCleaner::skippedFolderNames()) {
        if (name == QLatin1String("node_modules"))
            continue; // only its .cache is entered, above
        for (const char* part : {"-o", "-name"})
            argv.emplace_back(part);
        argv.push_back(name.toStdString());
    }
    for (const char* part : {")", "-prune",
                             "-o", "-type", "f", "(", "-iname", "*.tmp", "-mmin", temporaryMinutes.c_str(),
                             "-o", "-iname", "*.log", "-mmin", logMinutes.c_str(), ")", "-printf", "%b %p\n"})
        argv.emplace_back(part);
    return argv;
}

velmora::TempFileReport scan(const std::string& root, velmora::DiagnosticsLog& log)
{
    const QString path = QString::fromUtf8(root.c_str());
    const velmora::TempFileCleaner cleaner(velmora::DirectoryAuthorizer({path}), {}, path, std::nullopt,
                                           std::make_shared<NoTrash>(), log);
    return cleaner.scan(QDateTime::currentDateTimeUtc());
}

// The child the benchmark times as a whole process: the scan, then what it
// offers on standard output, one item a line with its bytes on disk.
int listScan(const std::string& root)
{
    velmora::DiagnosticsLog log(velmora::DiagnosticsLog::minimumCapacity, velmora::LogLevel::error, false);
    const velmora::TempFileReport report = scan(root, log);
    std::string out;
    for (const velmora::TempFileItem& item : report.items) {
        out += std::to_string(item.sizeBytes);
        out += ' ';
        out += item.path.toUtf8().toStdString();
        out += '\n';
    }
    out += "skipped-recent " + std::to_string(report.skippedRecent) + "\n";
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

struct Listing {
    std::map<std::string, long long> items; // offered path to its bytes
    long long skippedRecent = 0;
};

// Reads "bytes path" lines, bytes in `unit`s (and the scan's "skipped-recent N").
Listing readListing(const std::string& text, long long unit)
{
    Listing listing;
    for (const std::string& line : sortedLines(text)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        if (line.compare(0, space, "skipped-recent") == 0)
            listing.skippedRecent = std::strtoll(line.c_str() + space + 1, nullptr, 10);
        else
            listing.items[line.substr(space + 1)] += std::strtoll(line.c_str(), nullptr, 10) * unit;
    }
    return listing;
}

struct Comparison {
    long long findBytes = 0;
    std::vector<std::string> differences; // described, one per item or file
};

// Adds find's files up per offered item (a file below an offered folder
// counts for the folder) and compares each item's bytes.
Comparison compare(const Listing& offered, const Listing& found)
{
    Comparison comparison;
    std::map<std::string, long long> summed;
    for (const auto& [path, bytes] : found.items) {
        comparison.findBytes += bytes;
        auto item = offered.items.upper_bound(path);
        std::string owner;
        if (item != offered.items.begin()) {
            --item;
            if (path == item->first || path.compare(0, item->first.size() + 1, item->first + "/") == 0)
                owner = item->first;
        }
        if (owner.empty())
            comparison.differences.push_back("only find: " + path);
        else
            summed[owner] += bytes;
    }
    for (const auto& [path, bytes] : offered.items) {
        const auto sum = summed.find(path);
        const long long findBytes = sum == summed.end() ? 0 : sum->second;
        if (findBytes != bytes)
            comparison.differences.push_back(path + ": scan " + std::to_string(bytes) + " bytes, find "
                                             + std::to_string(findBytes));
    }
    return comparison;
}

void usage()
{
    std::printf("usage: bench_tempfiles [--base DIR] [--files N] [--seed N] [--rounds N]\n"
                "  Generates (once per set of options) a tree under DIR (default /home/quenfold-bench-temp),\n"
                "  then times TempFileCleaner::scan (in a child process that prints what it offers)\n"
                "  against one find walk printing the same files with their sizes, both whole processes,\n"
                "  as medians of interleaved rounds with the order rotated, and compares the two.\n");
}

} // namespace

int main(int argc, char** argv)
{
    programName = "bench_tempfiles";
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0)
        return listScan(argv[2]);
    Settings settings;
    const int stop = parseOptions(argc, argv, usage, [&](const std::string& option, const std::string& value) {
        if (option == "--base")
            settings.base = value;
        else if (option == "--files")
            settings.files = std::stol(value);
        else if (option == "--seed")
            settings.seed = unsigned(std::stoul(value));
        else if (option == "--rounds")
            settings.rounds = std::max(1, std::stoi(value));
        else
            return false;
        return true;
    });
    if (stop >= 0)
        return stop;
    makeFolder(settings.base);
    const std::string root = settings.base + "/tree";
    const std::string shape = std::to_string(settings.files) + " " + std::to_string(settings.seed) + "\n";
    generateOnce(root, shape, [&] { generate(settings, root); });

    const std::vector<std::string> scanArgv{selfPath(), "--list", root};
    const std::vector<std::string> findArgv = referenceFind(root);
    // Warm the cache and keep both outputs for the comparison.
    const Listing offered = readListing(runProcess(scanArgv).output, 1);
    const Listing found = readListing(runProcess(findArgv).output, 512);
    const long peak = measurePeakGrowth([&] {
                          velmora::DiagnosticsLog childLog(velmora::DiagnosticsLog::minimumCapacity,
                                                           velmora::LogLevel::error, false);
                          return long(scan(root, childLog).items.size());
                      }).grownBytes;

    std::vector<double> times[2], cpu[2];
    const std::vector<std::string>* argvs[2] = {&scanArgv, &findArgv};
    interleavedRounds(settings.rounds, 2, [&](size_t index, int) {
        const ProcessRun run = runProcess(*argvs[index]);
        times[index].push_back(run.wall);
        cpu[index].push_back(run.cpu);
    });
    const Comparison comparison = compare(offered, found);
    long long offeredBytes = 0;
    for (const auto& item : offered.items)
        offeredBytes += item.second;
    const double ratio = median(times[0]) / median(times[1]);

    std::printf("tree           %s (%ld files)\n", root.c_str(), settings.files);
    std::printf("offered        %zu items, %lld bytes; find lists %zu files, %lld bytes\n", offered.items.size(),
                offeredBytes, found.items.size(), comparison.findBytes);
    std::printf("skipped        %lld recent (find leaves them out too)\n", offered.skippedRecent);
    std::printf("compared       %s\n", comparison.differences.empty()
                                           ? "every offered item has the bytes of find's files in it, "
                                             "and every file find lists lies in an offered item"
                                           : "THE OUTPUTS DIFFER");
    for (size_t i = 0; i < std::min<size_t>(5, comparison.differences.size()); ++i)
        std::printf("               %s\n", comparison.differences[i].c_str());
    std::printf("               (%s)\n", shellText(findArgv).c_str());
    std::printf("\nwhole processes, output read; medians of %d interleaved rounds, order rotated each round:\n",
                settings.rounds);
    std::printf("  scan           %.3f s wall, %.3f s CPU\n", median(times[0]), median(cpu[0]));
    std::printf("  find           %.3f s wall, %.3f s CPU\n", median(times[1]), median(cpu[1]));
    std::printf("goal: scan at most 1.00x one find walk: %.2fx wall (%s), %.2fx CPU\n", ratio,
                ratio <= 1.0 ? "met" : "NOT met", median(cpu[0]) / std::max(median(cpu[1]), 1e-6));
    std::printf("peak memory    %.1f MB\n", double(peak) / 1e6);
    std::printf("load average   %s\n", loadAverage().c_str());
    if (!comparison.differences.empty()) {
        std::fprintf(stderr, "bench_tempfiles: the scan and find disagree on what is offered\n");
        return 1;
    }
    return 0;
}
