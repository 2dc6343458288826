// Times TempFileCleaner::scan against find with the same pruning plus
// `du -s -B1` of the folders it matched, over one generated tree on a warm
// cache, and checks the scan's byte total against the blocks find reports
// for the regular files under the offered paths. Run `bench_tempfiles --help`
// for the options.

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
#include <random>
#include <set>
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

    const std::string web = root + "/web";
    makeFolder(web);
    makeFolder(web + "/node_modules");
    makeFolder(web + "/node_modules/.cache");
    for (long i = 0; i < kNodeCacheFiles; ++i, ++made)
        makeFile(web + "/node_modules/.cache/c" + std::to_string(i), small(random), 0, kOld);
    for (long i = 0; i < kNodeModulesFiles - kNodeCacheFiles; ++i, ++made) {
        const std::string folder = web + "/node_modules/p" + std::to_string(i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0)
            makeFolder(folder);
        makeFile(folder + "/f" + std::to_string(i) + ".tmp", 0, small(random), kOld);
    }

    makeFolder(root + "/repo");
    makeFolder(root + "/repo/.git");
    for (long i = 0; i < kGitFiles; ++i, ++made) {
        const std::string folder = root + "/repo/.git/o" + std::to_string(i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0)
            makeFolder(folder);
        makeFile(folder + "/x" + std::to_string(i) + ".log", 0, small(random), kOld);
    }

    makeFolder(root + "/py");
    for (long i = 0; i < kPycacheFolders; ++i) {
        const std::string project = root + "/py/m" + std::to_string(i);
        makeFolder(project);
        makeFolder(project + "/__pycache__");
        for (long j = 0; j < kFilesPerPycache; ++j, ++made)
            makeFile(project + "/__pycache__/f" + std::to_string(j) + ".pyc", small(random), 0, 0);
    }

    makeFolder(root + "/work");
    for (long i = 0; i < kTempFiles + kLogFiles; ++i, ++made) {
        const std::string folder = root + "/work/d" + std::to_string(i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0)
            makeFolder(folder);
        const bool old = i % 2 == 0;
        const std::string name = i < kTempFiles ? "t" + std::to_string(i) + ".tmp" : "l" + std::to_string(i) + ".log";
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

std::string run(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        fail("run " + command);
    char buffer[65536];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    if (::pclose(pipe) != 0)
        fail("command failed: " + command);
    return output;
}

// find with the scan's pruning, printing matched cache folders and
// temporary-file names, then du over the matched folders.
double timeReference(const std::string& root)
{
    const std::string list = root + ".folders";
    const std::string find = "find '" + root
        + "' -type d \\( -name node_modules -o -name .git -o -name venv -o -name Pods -o -name DerivedData "
          "-o -name '.*' \\) -prune -o -type d -name __pycache__ -prune -print0 -o -type f \\( -iname '*.tmp' "
          "-o -iname '*.log' -o -name .DS_Store \\) -printf '%b %T@\\n' > /dev/null";
    const auto start = Clock::now();
    run(find);
    run("find '" + root + "' -type d \\( -name node_modules -o -name .git -o -name '.*' \\) -prune -o -type d -name "
        "__pycache__ -prune -print > '" + list + "'; ls -d '" + root + "/web/node_modules/.cache' >> '" + list + "'");
    run("tr '\\n' '\\0' < '" + list + "' | xargs -0 du -s -B1 > /dev/null");
    return seconds(Clock::now() - start);
}

velmora::TempFileReport scan(const std::string& root, velmora::DiagnosticsLog& log)
{
    const QString path = QString::fromUtf8(root.c_str());
    const velmora::TempFileCleaner cleaner(velmora::DirectoryAuthorizer({path}), {}, path, std::nullopt,
                                           std::make_shared<NoTrash>(), log);
    return cleaner.scan(QDateTime::currentDateTimeUtc());
}

// Allocated bytes of the regular files under the offered paths, each inode once.
long long referenceBytes(const std::string& root, const velmora::TempFileReport& report)
{
    const std::string list = root + ".offered";
    std::string paths;
    for (const velmora::TempFileItem& item : report.items) {
        paths += item.path.toStdString();
        paths.push_back('\0');
    }
    writeText(list, paths);
    const std::string output = run("find -files0-from '" + list + "' -type f -printf '%b %i\\n'");
    std::set<unsigned long long> seen;
    long long total = 0;
    const char* line = output.c_str();
    while (*line != '\0') {
        char* end = nullptr;
        const long long blocks = std::strtoll(line, &end, 10);
        const unsigned long long inode = std::strtoull(end, &end, 10);
        if (seen.insert(inode).second)
            total += blocks * 512;
        line = *end == '\n' ? end + 1 : end;
    }
    return total;
}

void usage()
{
    std::printf("usage: bench_tempfiles [--base DIR] [--files N] [--seed N] [--rounds N]\n"
                "  Generates (once per set of options) a tree under DIR (default /home/quenfold-bench-temp),\n"
                "  then times TempFileCleaner::scan against find with the same pruning plus du -s -B1.\n");
}

} // namespace

int main(int argc, char** argv)
{
    programName = "bench_tempfiles";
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

    velmora::DiagnosticsLog log(velmora::DiagnosticsLog::minimumCapacity, velmora::LogLevel::error, false);
    timeReference(root); // warm the cache
    const long peak = measurePeakGrowth([&] {
                          velmora::DiagnosticsLog childLog(velmora::DiagnosticsLog::minimumCapacity,
                                                           velmora::LogLevel::error, false);
                          return long(scan(root, childLog).items.size());
                      }).grownBytes;
    velmora::TempFileReport report = scan(root, log);

    std::vector<double> referenceTimes;
    std::vector<double> scanTimes;
    for (int round = 0; round < settings.rounds; ++round) {
        referenceTimes.push_back(timeReference(root));
        const auto start = Clock::now();
        report = scan(root, log);
        scanTimes.push_back(seconds(Clock::now() - start));
    }
    const double reference = median(referenceTimes);
    const double scanned = median(scanTimes);
    const long long expected = referenceBytes(root, report);

    std::printf("tree           %s (%ld files)\n", root.c_str(), settings.files);
    std::printf("offered        %lld items, %lld bytes (find: %lld)\n", static_cast<long long>(report.items.size()),
                static_cast<long long>(report.totalBytes()), expected);
    std::printf("skipped        %lld recent, %lld not owned\n", static_cast<long long>(report.skippedRecent),
                static_cast<long long>(report.skippedNotOwned));
    std::printf("find + du      %.3f s (median of %d)\n", reference, settings.rounds);
    std::printf("scan           %.3f s (median of %d)\n", scanned, settings.rounds);
    std::printf("ratio          %.2fx (goal <= 1.00)\n", scanned / reference);
    std::printf("peak memory    %.1f MB\n", double(peak) / 1e6);
    if (report.totalBytes() != expected) {
        std::fprintf(stderr, "bench_tempfiles: byte total differs from find's blocks\n");
        return 1;
    }
    return 0;
}
