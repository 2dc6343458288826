// Times FileScanner::scan on a warm cache against find walking the same
// entries (the scanner's prunes given to find), and against plain find and
// du -s for scale, as medians of interleaved rounds; measures the scan's peak
// memory per recorded file. Run `bench_scan --help` for the options.

#include "BenchSupport.h"
#include "Files/FileScanner.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

double cpuSeconds(const struct rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a command with its output thrown away (or counted) and returns its
// wall time. `lines`, when given, receives the number of output lines; `cpu`
// the command's CPU time (user and system).
double timeCommand(const std::vector<std::string>& argv, long* lines = nullptr, double* cpu = nullptr)
{
    int channel[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (lines != nullptr) {
        if (::pipe(channel) != 0)
            fail("pipe");
        posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
        posix_spawn_file_actions_addclose(&actions, channel[0]);
        posix_spawn_file_actions_addclose(&actions, channel[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        fail("spawn " + argv[0]);
    if (lines != nullptr) {
        ::close(channel[1]);
        *lines = 0;
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
            *lines += long(std::count(buffer, buffer + got, '\n'));
        ::close(channel[0]);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const auto end = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(argv[0] + " failed");
    if (cpu != nullptr)
        *cpu = cpuSeconds(usage);
    return seconds(end - start);
}

// find over the same entries the scanner walks: hidden names, dependency
// folders and the tree's one software project are pruned, regular files
// printed with size and modification time.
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
    for (const char* part : {")", "-prune", "-o", "-type", "f", "-printf", "%s %T@\n"})
        argv.emplace_back(part);
    return argv;
}

std::string shellText(const std::vector<std::string>& argv)
{
    std::string text;
    for (const std::string& arg : argv) {
        if (!text.empty())
            text += ' ';
        std::string shown;
        for (const char c : arg)
            shown += c == '\n' ? std::string("\\n") : std::string(1, c);
        const bool plain = arg.find_first_of(" ()*\\'\"%\n") == std::string::npos;
        text += plain ? shown : "'" + shown + "'";
    }
    return text;
}

double timeScan(const std::string& root, qint64* recorded, double* meanPathLength = nullptr, double* cpu = nullptr)
{
    struct rusage before {};
    ::getrusage(RUSAGE_THREAD, &before);
    // The tree stands for a home folder: its protected folders are checked on the way.
    const velmora::FileScanner scanner(QString::fromUtf8(root.c_str()));
    const auto start = Clock::now();
    const velmora::ScanResult result = scanner.scan({QString::fromUtf8(root.c_str())});
    const auto end = Clock::now();
    struct rusage after {};
    ::getrusage(RUSAGE_THREAD, &after);
    if (cpu != nullptr)
        *cpu = cpuSeconds(after) - cpuSeconds(before);
    *recorded = result.files.size();
    if (meanPathLength != nullptr && !result.files.isEmpty()) {
        qint64 characters = 0;
        for (const velmora::ScannedFile& file : result.files)
            characters += file.path().size();
        *meanPathLength = double(characters) / double(result.files.size());
    }
    return seconds(end - start);
}

void usage()
{
    std::printf("usage: bench_scan [--base DIR] [--files N] [--folders N] [--node-modules N] [--seed N] [--rounds N]\n"
                "  Generates (once per set of options) a tree under DIR (default /home/quenfold-bench),\n"
                "  then times FileScanner::scan on a warm cache against find with the same prunes\n"
                "  (the headline), plain find and du -s, as medians of interleaved rounds.\n");
}

} // namespace

int main(int argc, char** argv)
{
    programName = "bench_scan";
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

    // The scanner against find walking the same entries (the headline), and
    // for scale against plain find and du -s, which also walk node_modules,
    // the project and the hidden files.
    struct Contender {
        const char* label;
        std::vector<std::string> argv; // empty: the scanner
        std::vector<double> times;
        std::vector<double> cpu;
    };
    std::vector<Contender> contenders{
        {"scan", {}, {}, {}},
        {"find, same prunes", prunedFind(root), {}, {}},
        {"find, plain", {"find", root, "-printf", "%s %T@\n"}, {}, {}},
        {"du -s", {"du", "-s", root}, {}, {}},
    };

    // Warm the cache, check that the pruned find lists exactly the files the
    // scanner records, then take the memory figure from a child forked
    // before this process has scanned anything (memory a scan freed here
    // would stay resident and hide the child's growth).
    long findFiles = 0;
    timeCommand(contenders[1].argv, &findFiles);
    for (size_t i = 2; i < contenders.size(); ++i)
        timeCommand(contenders[i].argv);
    const MemoryFigure memory = measurePeakGrowth([&] {
        qint64 count = 0;
        timeScan(root, &count);
        return long(count);
    });
    const long peakBytes = memory.grownBytes;
    qint64 recorded = memory.count;
    double meanPathLength = 0;
    timeScan(root, &recorded, &meanPathLength);

    // Interleaved rounds, the order rotated each round so that no contender
    // always follows the same one.
    for (int round = 0; round < settings.rounds; ++round) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            Contender& contender = contenders[(k + size_t(round)) % contenders.size()];
            qint64 count = 0;
            double cpu = 0;
            contender.times.push_back(contender.argv.empty() ? timeScan(root, &count, nullptr, &cpu)
                                                             : timeCommand(contender.argv, nullptr, &cpu));
            contender.cpu.push_back(cpu);
        }
    }
    const double scan = median(contenders[0].times);
    const double sameWork = median(contenders[1].times);
    const double bytesPerFile = recorded > 0 ? double(peakBytes) / double(recorded) : 0.0;

    std::printf("tree           %s (%ld files, %ld folders, %ld in node_modules)\n", root.c_str(), settings.files,
                settings.folders, settings.dependencyFiles);
    std::printf("recorded       %lld files, mean path %.0f characters\n", static_cast<long long>(recorded),
                meanPathLength);
    std::printf("same files     find with the scanner's prunes lists %ld files: %s\n", findFiles,
                findFiles == recorded ? "the same count" : "A DIFFERENT COUNT");
    std::printf("               (%s)\n", shellText(contenders[1].argv).c_str());
    std::printf("\nmedians of %d interleaved rounds, order rotated each round:\n", settings.rounds);
    const double scanCpu = median(contenders[0].cpu);
    std::printf("  %-20s %9s %14s %9s %14s\n", "", "wall s", "scan / this", "CPU s", "scan / this");
    for (const Contender& contender : contenders) {
        const double time = median(contender.times);
        const double cpu = median(contender.cpu);
        std::printf("  %-20s %9.3f %13.2fx %9.3f %13.2fx\n", contender.label, time, scan / time, cpu,
                    scanCpu / std::max(cpu, 1e-6));
    }
    std::printf("\nscan vs find on the same files: %.2fx wall, %.2fx CPU (goal <= 1.00: %s)\n", scan / sameWork,
                scanCpu / std::max(median(contenders[1].cpu), 1e-6), scan <= sameWork ? "met" : "NOT met");
    std::printf("peak memory    %.1f MB, %.0f bytes per recorded file (goal <= 300: %s)\n", double(peakBytes) / 1e6,
                bytesPerFile, bytesPerFile <= 300 ? "met" : "NOT met");
    if (findFiles != recorded) {
        std::fprintf(stderr, "bench_scan: the scanner and the pruned find did not walk the same files\n");
        return 1;
    }
    return 0;
}
