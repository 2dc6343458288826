// Times FileScanner::scan on a warm cache against find walking the same
// entries (the scanner's prunes given to find) and printing the same list,
// and against plain find and du -s for scale: every contender a whole
// process (the scan in a child of this program that prints its list), as
// medians of interleaved rounds; compares the two lists and measures the
// scan's peak memory per recorded file. Run `bench_scan --help` for the
// options.

#include "BenchSupport.h"
#include "Files/FileScanner.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;

struct Settings {
    std::string base = "/home/quenfold-bench";
    long files = 300000;
    long folders = 3000;
    long dependencyFiles = 100000;
    unsigned seed = 42;
    int rounds = 5;
};

constexpr long kFilesPerPackage = 200;
constexpr long kProjectFiles = 40;
constexpr int kMaxDepth = 5;
constexpr long kMaxFileBytes = 1 << 20;
constexpr const char* kExtensions[] = {"jpg", "png", "heic", "pdf", "txt", "docx", "xlsx", "mp4", "mov", "mp3",
                                       "zip", "dmg", "cpp", "psd", "stl", "ttf", "epub", "csv", "md", "dat"};

// A file of the given size that takes no disk space (a hole).
void makeFile(const std::string& path, long size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("create " + path);
    if (size > 0 && ::ftruncate(fd, size) != 0)
        fail("truncate " + path);
    ::close(fd);
}

// Loose files spread over nested folders, one software project, a few
// hidden files, and a dependency folder (outside any project, so that only
// its name prunes it) holding `dependencyFiles` files.
void generate(const Settings& settings, const std::string& root)
{
    std::mt19937_64 random(settings.seed);
    const auto below = [&](long n) { return long(random() % std::uint64_t(std::max(1L, n))); };

    std::string command = "rm -rf '" + root + "'";
    if (std::system(command.c_str()) != 0)
        fail("remove " + root);
    makeFolder(settings.base);
    makeFolder(root);

    const long dependencyFolders = (settings.dependencyFiles + kFilesPerPackage - 1) / kFilesPerPackage;
    const long looseFolders = std::max(1L, settings.folders - dependencyFolders - 2);
    std::vector<std::string> folders{root};
    std::vector<int> depths{0};
    for (long i = 1; i < looseFolders; ++i) {
        long parent = below(long(folders.size()));
        while (depths[size_t(parent)] >= kMaxDepth)
            parent = below(long(folders.size()));
        char name[32];
        std::snprintf(name, sizeof name, "/Folder %04ld", i);
        folders.push_back(folders[size_t(parent)] + name);
        depths.push_back(depths[size_t(parent)] + 1);
        makeFolder(folders.back());
    }

    const std::string project = root + "/website";
    makeFolder(project);
    makeFile(project + "/package.json", 120);
    for (long i = 0; i < kProjectFiles; ++i)
        makeFile(project + "/page" + std::to_string(i) + ".html", 2000);

    const std::string dependencies = root + "/tools/node_modules";
    makeFolder(root + "/tools");
    makeFolder(dependencies);
    long left = settings.dependencyFiles;
    for (long p = 0; left > 0; ++p) {
        const std::string package = dependencies + "/package-" + std::to_string(p);
        makeFolder(package);
        for (long i = 0; i < kFilesPerPackage && left > 0; ++i, --left)
            makeFile(package + "/module" + std::to_string(i) + ".js", below(8000));
    }

    const long looseFiles = settings.files - settings.dependencyFiles - kProjectFiles - 1;
    for (long i = 0; i < looseFiles; ++i) {
        const std::string& folder = folders[size_t(below(long(folders.size())))];
        char name[48];
        const char* extension = kExtensions[below(std::size(kExtensions))];
        if (i % 1000 == 999)
            std::snprintf(name, sizeof name, "/.hidden-%07ld.%s", i, extension);
        else
            std::snprintf(name, sizeof name, "/IMG_%07ld.%s", i, extension);
        makeFile(folder + name, below(kMaxFileBytes));
    }
}

// What both sides print per recorded file: its size and its path.
constexpr const char* kListFormat = "%s %p\n";

// find over the same entries the scanner walks: hidden names, dependency
// folders and the tree's one software project are pruned, regular files
// printed as the scanner's child prints them.
std::vector<std::string> prunedFind(const std::string& root)
{
    std::vector<std::string> argv{"find", root, "-mindepth", "1", "(", "-name", ".*"};
    for (const QString& name : velmora::FileScanner::dependencyFolderNames()) {
        for (const char* part : {"-o", "-name"})
            argv.emplace_back(part);
        argv.push_back(name.toStdString());
    }
    for (const char* part : {"-o", "-path"})
        argv.emplace_back(part);
    argv.push_back(root + "/website");
    for (const char* part : {")", "-prune", "-o", "-type", "f", "-printf", kListFormat})
        argv.emplace_back(part);
    return argv;
}

long scanCount(const std::string& root)
{
    // The tree stands for a home folder: its protected folders are checked on the way.
    const velmora::FileScanner scanner(QString::fromUtf8(root.c_str()));
    return long(scanner.scan({QString::fromUtf8(root.c_str())}).files.size());
}

// The child the benchmark times as a whole process: the scan, then its list
// on standard output in find's form (size, path), as a user of the list
// would get it.
int listScan(const std::string& root)
{
    const velmora::FileScanner scanner(QString::fromUtf8(root.c_str()));
    const velmora::ScanResult result = scanner.scan({QString::fromUtf8(root.c_str())});
    std::string out;
    out.reserve(size_t(result.files.size()) * 80);
    for (const velmora::ScannedFile& file : result.files) {
        out += std::to_string(file.sizeBytes);
        out += ' ';
        out += file.path().toUtf8().toStdString();
        out += '\n';
    }
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

void usage()
{
    std::printf("usage: bench_scan [--base DIR] [--files N] [--folders N] [--node-modules N] [--seed N] [--rounds N]\n"
                "  Generates (once per set of options) a tree under DIR (default /home/quenfold-bench),\n"
                "  then times FileScanner::scan (in a child process that prints its list as find does)\n"
                "  on a warm cache against find with the same prunes (the headline), plain find and\n"
                "  du -s, all whole processes, as medians of interleaved rounds with the order rotated.\n");
}

} // namespace

int main(int argc, char** argv)
{
    programName = "bench_scan";
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0)
        return listScan(argv[2]);
    Settings settings;
    const int stop = parseOptions(argc, argv, usage, [&](const std::string& option, const std::string& value) {
        if (option == "--base")
            settings.base = value;
        else if (option == "--files")
            settings.files = std::stol(value);
        else if (option == "--folders")
            settings.folders = std::stol(value);
        else if (option == "--node-modules")
            settings.dependencyFiles = std::stol(value);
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
    if (settings.dependencyFiles + kProjectFiles + 1 >= settings.files) {
        std::fprintf(stderr, "bench_scan: --files must exceed --node-modules by more than %ld\n", kProjectFiles + 1);
        return 2;
    }

    // One tree, regenerated when the options that shape it change.
    const std::string root = settings.base + "/scan-tree";
    const std::string shape = std::to_string(settings.files) + " " + std::to_string(settings.folders) + " "
        + std::to_string(settings.dependencyFiles) + " " + std::to_string(settings.seed) + "\n";
    generateOnce(root, shape, [&] { generate(settings, root); });

    // The scanner (this program re-run as a child that scans and prints its
    // list) against find walking the same entries and printing the same
    // list (the headline), and for scale plain find and du -s, which also
    // walk node_modules, the project and the hidden files. All are whole
    // processes whose output is read into memory.
    struct Contender {
        const char* label;
        std::vector<std::string> argv;
        std::vector<double> times;
        std::vector<double> cpu;
        std::string output; // of the untimed pass
    };
    std::vector<Contender> contenders{
        {"scan", {selfPath(), "--list", root}, {}, {}, {}},
        {"find, same prunes", prunedFind(root), {}, {}, {}},
        {"find, plain", {"find", root, "-printf", kListFormat}, {}, {}, {}},
        {"du -s", {"du", "-s", root}, {}, {}, {}},
    };

    // Warm the cache and keep each list for the comparison, then take the
    // memory figure from a child forked before this process has scanned
    // anything (memory a scan freed here would stay resident and hide the
    // child's growth).
    for (Contender& contender : contenders)
        contender.output = runProcess(contender.argv).output;
    const std::vector<std::string> scanList = sortedLines(contenders[0].output);
    const std::vector<std::string> findList = sortedLines(contenders[1].output);
    const long recorded = long(scanList.size());
    const long findFiles = long(findList.size());
    std::vector<std::string> onlyScan, onlyFind;
    std::set_difference(scanList.begin(), scanList.end(), findList.begin(), findList.end(), std::back_inserter(onlyScan));
    std::set_difference(findList.begin(), findList.end(), scanList.begin(), scanList.end(), std::back_inserter(onlyFind));
    double meanPathLength = 0;
    for (const std::string& line : scanList)
        meanPathLength += double(line.size() - line.find(' ') - 1);
    meanPathLength /= double(std::max(1L, recorded));
    const MemoryFigure memory = measurePeakGrowth([&] { return scanCount(root); });
    const long peakBytes = memory.grownBytes;

    interleavedRounds(settings.rounds, contenders.size(), [&](size_t index, int) {
        const ProcessRun run = runProcess(contenders[index].argv);
        contenders[index].times.push_back(run.wall);
        contenders[index].cpu.push_back(run.cpu);
    });
    const double scan = median(contenders[0].times);
    const double sameWork = median(contenders[1].times);
    const double bytesPerFile = recorded > 0 ? double(peakBytes) / double(recorded) : 0.0;
    const bool sameList = onlyScan.empty() && onlyFind.empty() && memory.count == recorded;

    std::printf("tree           %s (%ld files, %ld folders, %ld in node_modules)\n", root.c_str(), settings.files,
                settings.folders, settings.dependencyFiles);
    std::printf("recorded       %ld files, mean path %.0f characters\n", recorded, meanPathLength);
    std::printf("same files     find with the scanner's prunes lists %ld files (size and path each); the lists "
                "are %s\n",
                findFiles, sameList ? "identical" : "DIFFERENT");
    for (size_t i = 0; i < std::min<size_t>(3, onlyScan.size()); ++i)
        std::printf("               only the scan: %s\n", onlyScan[i].c_str());
    for (size_t i = 0; i < std::min<size_t>(3, onlyFind.size()); ++i)
        std::printf("               only find:     %s\n", onlyFind[i].c_str());
    std::printf("               (%s)\n", shellText(contenders[1].argv).c_str());
    std::printf("\nwhole processes, output read; medians of %d interleaved rounds, order rotated each round:\n",
                settings.rounds);
    const double scanCpu = median(contenders[0].cpu);
    std::printf("  %-20s %9s %14s %9s %14s\n", "", "wall s", "scan / this", "CPU s", "scan / this");
    for (const Contender& contender : contenders) {
        const double time = median(contender.times);
        const double cpu = median(contender.cpu);
        std::printf("  %-20s %9.3f %13.2fx %9.3f %13.2fx\n", contender.label, time, scan / time, cpu,
                    scanCpu / std::max(cpu, 1e-6));
    }
    std::printf("\ngoal: scan at most 1.00x find on the same files: %.2fx wall (%s), %.2fx CPU\n", scan / sameWork,
                scan <= sameWork ? "met" : "NOT met", scanCpu / std::max(median(contenders[1].cpu), 1e-6));
    std::printf("goal: at most 300 bytes of peak memory per recorded file: %.1f MB, %.0f bytes (%s)\n",
                double(peakBytes) / 1e6, bytesPerFile, bytesPerFile <= 300 ? "met" : "NOT met");
    std::printf("load average   %s\n", loadAverage().c_str());
    if (!sameList) {
        std::fprintf(stderr, "bench_scan: the scanner and the pruned find did not list the same files\n");
        return 1;
    }
    return 0;
}
