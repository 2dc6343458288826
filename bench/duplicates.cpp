// Times the analysis' scan and exact-duplicate finder against jdupes and
// rmlint (and fdupes when present) on one generated tree, every tool a whole
// process, as medians of rounds with the tools' order rotated, warm and
// (with --cold, as root) cold; prints the goals with the ratios of the same
// rounds; checks that its groups equal jdupes' and rmlint's groups and that
// no offered file has more than one name. Fails when jdupes or rmlint is
// missing.
//
//   bench_duplicates [--files N] [--gigabytes G] [--seed S] [--dir PATH] [--regenerate] [--skip-others]
//                    [--rounds N] [--cold]
//
// The tree (copies, equal sizes with other contents, equal first 64 KiB with
// other tails, empty files, hard links, symbolic links) is made once under
// --dir and reused while its parameters stay the same. Warm rounds follow one
// untimed pass of each tool; a cold run follows sync and the emptying of the
// page cache, dentries and inodes.
#include "Files/ScannedFile.h"
#include "Files/FileScanner.h"
#include "Organizer/CleanupAnalyzer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace velmora;

namespace {

constexpr qint64 kHeadBytes = CleanupAnalyzer::kPartialHashBytes;
constexpr int kFilesPerFolder = 250;
constexpr qint64 kMinFileBytes = 512;

struct Settings {
    qint64 files = 100'000;
    double gigabytes = 5.0;
    quint64 seed = 20240611;
    QString dir = QStringLiteral("/home/quenfold-bench-dup");
    bool regenerate = false;
    bool skipOthers = false;
    int rounds = 3;
    bool cold = false;
};

// splitmix64: a fast seeded stream for file contents.
struct ByteStream {
    quint64 state;
    quint64 next()
    {
        quint64 z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    void fill(char* out, size_t bytes)
    {
        size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            const quint64 word = next();
            std::memcpy(out + i, &word, 8);
        }
        if (i < bytes) {
            const quint64 word = next();
            std::memcpy(out + i, &word, bytes - i);
        }
    }
};

enum class Kind { unique, copy, sameSize, sameHead, empty, hardLink, symLink };

struct Planned {
    Kind kind;
    qint64 size;
    quint64 content; // stream of the contents (head stream for sameHead)
    quint64 tail;    // stream of the bytes after the first 64 KiB when `split`
    int source;      // planned index of the file copied or linked
    bool split = false;
};

// Upper bound b of a log-uniform size on [a, b] with the given mean.
double logUniformUpper(double a, double mean)
{
    double b = mean * 4;
    for (int i = 0; i < 60; ++i)
        b = mean * std::log(b / a) + a;
    return b;
}

QString folderOf(const QString& root, qint64 index)
{
    const qint64 folder = index / kFilesPerFolder;
    return QStringLiteral("%1/tree/g%2/f%3").arg(root).arg(folder / 20, 3, 10, QChar(u'0')).arg(folder, 5, 10, QChar(u'0'));
}

QString pathOf(const QString& root, qint64 index)
{
    return QStringLiteral("%1/file%2.bin").arg(folderOf(root, index)).arg(index, 7, 10, QChar(u'0'));
}

void writeStream(int fd, ByteStream stream, qint64 bytes, std::vector<char>& buffer)
{
    while (bytes > 0) {
        const size_t chunk = size_t(std::min<qint64>(bytes, qint64(buffer.size())));
        stream.fill(buffer.data(), chunk);
        if (::write(fd, buffer.data(), chunk) != ssize_t(chunk)) {
            std::perror("write");
            std::exit(1);
        }
        bytes -= qint64(chunk);
    }
}

void writeFile(const QString& path, const Planned& file, std::vector<char>& buffer)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror("open");
        std::exit(1);
    }
    if (file.split) {
        writeStream(fd, ByteStream{file.content}, kHeadBytes, buffer);
        writeStream(fd, ByteStream{file.tail}, file.size - kHeadBytes, buffer);
    } else {
        writeStream(fd, ByteStream{file.content}, file.size, buffer);
    }
    ::close(fd);
}

void generate(const Settings& settings)
{
    std::mt19937_64 random(settings.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double mean = settings.gigabytes * 1e9 / double(settings.files);
    const double upper = logUniformUpper(double(kMinFileBytes), mean);
    auto randomSize = [&] {
        return qint64(std::exp(std::log(double(kMinFileBytes)) + unit(random) * std::log(upper / kMinFileBytes)));
    };

    std::vector<Planned> plan;
    plan.reserve(size_t(settings.files));
    std::vector<int> dataFiles; // indices of files with contents of their own
    for (qint64 i = 0; i < settings.files; ++i) {
        const double roll = unit(random);
        Planned file{Kind::unique, randomSize(), random(), random(), -1};
        if (!dataFiles.empty() && roll >= 0.62) {
            const int source = dataFiles[size_t(random() % dataFiles.size())];
            const Planned& from = plan[size_t(source)];
            if (roll < 0.77) {
                file = {Kind::copy, from.size, from.content, from.tail, source, from.split};
            } else if (roll < 0.85) {
                file = {Kind::sameSize, from.size, random(), 0, source};
            } else if (roll < 0.90) {
                if (from.size > kHeadBytes)
                    file = {Kind::sameHead, from.size, from.content, random(), source, true};
            } else if (roll < 0.93) {
                file = {Kind::empty, 0, 0, 0, -1};
            } else if (roll < 0.97) {
                file = {Kind::hardLink, from.size, from.content, from.tail, source};
            } else {
                file = {Kind::symLink, 0, 0, 0, source};
            }
        }
        if (file.kind == Kind::unique || file.kind == Kind::sameSize || file.kind == Kind::sameHead
            || file.kind == Kind::copy)
            dataFiles.push_back(int(i));
        plan.push_back(file);
    }

    QDir(settings.dir + QStringLiteral("/tree")).removeRecursively();
    std::vector<char> buffer(size_t(1) << 20);
    qint64 bytes = 0;
    for (qint64 i = 0; i < settings.files; ++i) {
        if (i % kFilesPerFolder == 0)
            QDir().mkpath(folderOf(settings.dir, i));
        const Planned& file = plan[size_t(i)];
        const QByteArray path = QFile::encodeName(pathOf(settings.dir, i));
        switch (file.kind) {
        case Kind::hardLink:
            if (::link(QFile::encodeName(pathOf(settings.dir, file.source)).constData(), path.constData()) != 0)
                std::perror("link");
            break;
        case Kind::symLink:
            if (::symlink(QFile::encodeName(pathOf(settings.dir, file.source)).constData(), path.constData()) != 0)
                std::perror("symlink");
            break;
        default:
            writeFile(pathOf(settings.dir, i), file, buffer);
            bytes += file.size;
        }
        if ((i + 1) % 10000 == 0)
            std::printf("  generated %lld files, %.2f GB\n", qlonglong(i + 1), double(bytes) / 1e9), std::fflush(stdout);
    }
    std::printf("Generated %lld entries, %.2f GB of data\n", qlonglong(settings.files), double(bytes) / 1e9);
}

QString paramsText(const Settings& settings)
{
    return QStringLiteral("files=%1 gigabytes=%2 seed=%3 layout=2\n").arg(settings.files).arg(settings.gigabytes).arg(settings.seed);
}

// ---- the project's finder, run in its own process -----------------------

int runFinder(const QStringList& roots, const QString& out)
{
    const auto start = std::chrono::steady_clock::now();
    // The analysis pipeline's own scan: regular files only, links never followed.
    const ScanResult scanned = FileScanner(QDir::homePath()).scan(roots);
    const QList<ScannedFile>& files = scanned.files;
    const auto walked = std::chrono::steady_clock::now();
    const CleanupAnalyzer analyzer(QDir::homePath(), QDateTime::currentDateTimeUtc(), {});
    const QList<CleanupCandidate> candidates = analyzer.findDuplicates(files);
    const auto found = std::chrono::steady_clock::now();

    // The listing is written from the candidates themselves, ordered by the
    // kept copy, so that the benchmark's own bookkeeping adds little to the
    // finder's peak memory.
    std::vector<qsizetype> order(size_t(candidates.size()));
    for (qsizetype i = 0; i < candidates.size(); ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return *candidates[a].duplicateOf < *candidates[b].duplicateOf;
    });
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    QTextStream stream(&file);
    for (size_t i = 0; i < order.size(); ++i) {
        const CleanupCandidate& candidate = candidates[order[i]];
        const bool first = i == 0 || *candidates[order[i - 1]].duplicateOf != *candidate.duplicateOf;
        if (first && i > 0)
            stream << '\n';
        if (first)
            stream << *candidate.duplicateOf << '\n';
        stream << candidate.file.path() << '\n';
    }
    if (!order.empty())
        stream << '\n';
    std::printf("scan %.3f s, find %.3f s, %lld files, %lld candidates\n",
                std::chrono::duration<double>(walked - start).count(),
                std::chrono::duration<double>(found - walked).count(), qlonglong(files.size()),
                qlonglong(candidates.size()));
    return 0;
}

// ---- running tools -------------------------------------------------------

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    qint64 peakBytes = 0;
};

RunResult run(const std::vector<std::string>& argv, const QString& stdoutPath, const QString& workDir = {})
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(QFile::encodeName(stdoutPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::dup2(devNull, 2);
        if (!workDir.isEmpty() && ::chdir(QFile::encodeName(workDir).constData()) != 0)
            ::_exit(126);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    RunResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakBytes = qint64(usage.ru_maxrss) * 1024;
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.ok = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
    return result;
}

bool haveTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// The run of median wall time; CPU time and peak memory are their own medians.
RunResult medianRun(std::vector<RunResult> runs)
{
    const auto middle = [&](auto field) {
        std::sort(runs.begin(), runs.end(), [&](const RunResult& a, const RunResult& b) { return a.*field < b.*field; });
        return runs[runs.size() / 2].*field;
    };
    RunResult out;
    out.cpuSeconds = middle(&RunResult::cpuSeconds);
    out.peakBytes = middle(&RunResult::peakBytes);
    out.seconds = middle(&RunResult::seconds);
    out.ok = std::all_of(runs.begin(), runs.end(), [](const RunResult& r) { return r.ok; });
    return out;
}

// Empties the page cache and the dentry and inode caches of the whole
// machine, after writing out what is dirty (root only). Dropping a tree's
// pages file by file would leave its directories and inodes cached, which is
// most of what a cold walk pays for.
bool dropCaches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool dropped = ::write(fd, "3", 1) == 1;
    ::close(fd);
    return dropped;
}

// ---- comparing groups ----------------------------------------------------

using Groups = std::set<std::vector<std::string>>;

// Groups as this project counts them: only regular files with one name take
// part (a hard-linked file is never offered and symbolic links are not
// scanned), and a group needs two of them.
Groups normalizedGroups(const QString& listing)
{
    QFile file(listing);
    Groups groups;
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    std::vector<std::string> current;
    auto flush = [&] {
        std::sort(current.begin(), current.end());
        if (current.size() >= 2)
            groups.insert(current);
        current.clear();
    };
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.isEmpty()) {
            flush();
            continue;
        }
        struct stat info {};
        if (::lstat(line.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1)
            current.push_back(line.toStdString());
    }
    flush();
    return groups;
}

struct LinkCheck {
    long offered = 0;
    long offeredWithLinks = 0; // offered files that have more than one name
};

// Reads the finder's listing (the kept file, then the offered ones, a blank
// line after each group) and counts offered files with several names.
LinkCheck checkLinks(const QString& listing)
{
    LinkCheck check;
    QFile file(listing);
    if (!file.open(QIODevice::ReadOnly))
        return check;
    bool first = true;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.isEmpty()) {
            first = true;
            continue;
        }
        if (first) {
            first = false;
            continue;
        }
        ++check.offered;
        struct stat info {};
        if (::lstat(line.constData(), &info) != 0 || info.st_nlink != 1)
            ++check.offeredWithLinks;
    }
    return check;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--finder-only"))
        return runFinder(args.mid(3), args[2]);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the duplicate finder against jdupes, fdupes and rmlint."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("files"), QStringLiteral("Entries in the tree (100000)."), QStringLiteral("N")},
        {QStringLiteral("gigabytes"), QStringLiteral("About this much data (5)."), QStringLiteral("G")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the tree."), QStringLiteral("S")},
        {QStringLiteral("dir"), QStringLiteral("Where the tree is made (/home/quenfold-bench-dup)."),
         QStringLiteral("PATH")},
        {QStringLiteral("regenerate"), QStringLiteral("Make the tree again.")},
        {QStringLiteral("skip-others"), QStringLiteral("Leave fdupes out (jdupes and rmlint always run).")},
        {QStringLiteral("rounds"), QStringLiteral("Timed rounds per tool (3, at least 3)."), QStringLiteral("N")},
        {QStringLiteral("cold"), QStringLiteral("Also time each run after the page cache, dentries and inodes are "
                                                "dropped (as root only).")},
    });
    parser.process(app);
    Settings settings;
    if (parser.isSet(QStringLiteral("files")))
        settings.files = parser.value(QStringLiteral("files")).toLongLong();
    if (parser.isSet(QStringLiteral("gigabytes")))
        settings.gigabytes = parser.value(QStringLiteral("gigabytes")).toDouble();
    if (parser.isSet(QStringLiteral("seed")))
        settings.seed = parser.value(QStringLiteral("seed")).toULongLong();
    if (parser.isSet(QStringLiteral("dir")))
        settings.dir = parser.value(QStringLiteral("dir"));
    settings.regenerate = parser.isSet(QStringLiteral("regenerate"));
    settings.skipOthers = parser.isSet(QStringLiteral("skip-others"));
    if (parser.isSet(QStringLiteral("rounds")))
        settings.rounds = std::max(3, parser.value(QStringLiteral("rounds")).toInt());
    settings.cold = parser.isSet(QStringLiteral("cold"));
    if (settings.files <= 0 || settings.gigabytes <= 0)
        parser.showHelp(2);

    QDir().mkpath(settings.dir);
    const QString paramsPath = settings.dir + QStringLiteral("/params.txt");
    QFile params(paramsPath);
    const bool fresh = params.open(QIODevice::ReadOnly) && params.readAll() == paramsText(settings).toUtf8();
    params.close();
    if (!fresh || settings.regenerate) {
        std::printf("Generating %lld files, about %.2f GB, seed %llu under %s\n", qlonglong(settings.files),
                    settings.gigabytes, qulonglong(settings.seed), qPrintable(settings.dir));
        QFile::remove(paramsPath);
        generate(settings);
        QFile out(paramsPath);
        out.open(QIODevice::WriteOnly);
        out.write(paramsText(settings).toUtf8());
    } else {
        std::printf("Reusing the tree under %s\n", qPrintable(settings.dir));
    }

    const std::string tree = (settings.dir + QStringLiteral("/tree")).toStdString();
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const QString results = settings.dir + QStringLiteral("/results");
    QDir().mkpath(results);
    const QString ours = results + QStringLiteral("/quenfold.txt");
    const QString jdupesOut = results + QStringLiteral("/jdupes.txt");

    struct Tool {
        const char* name;
        std::vector<std::string> argv;
        QString out;
        QString written = {}; // a listing the tool writes itself; removed before each run (rmlint keeps an
                              // older one under a new name otherwise)
    };
    const QString rmlintOut = results + QStringLiteral("/rmlint.txt");
    if (!haveTool("jdupes") || !haveTool("rmlint")) {
        std::fprintf(stderr, "bench_duplicates: jdupes and rmlint are needed for the comparison (scripts/install-deps "
                             "installs them)\n");
        return 2;
    }
    std::vector<Tool> tools{
        {"quenfold", {self, "--finder-only", ours.toStdString(), tree}, results + "/quenfold.log"},
        {"jdupes -r", {"jdupes", "-r", "-q", tree}, jdupesOut},
        // rmlint reads each file's extents first where the disk says it is
        // rotational (virtual disks often do), syncing every file to do so;
        // that is not finding duplicates, so it is left out.
        {"rmlint", {"rmlint", "--without-fiemap", "-T", "df", "-o", "fdupes:" + rmlintOut.toStdString(), tree},
         results + "/rmlint.log", rmlintOut},
    };
    if (!settings.skipOthers && haveTool("fdupes"))
        tools.push_back({"fdupes -r", {"fdupes", "-r", "-q", tree}, results + "/fdupes.txt"});

    const auto runTool = [&](const Tool& tool) {
        if (!tool.written.isEmpty())
            QFile::remove(tool.written);
        return run(tool.argv, tool.out, results);
    };

    // The finder's own memory is its peak less that of a run over an empty
    // folder, at the whole tree's size and at 10,000 entries (the tree's
    // first 10,000: two top folders of 20 × 250), medians of three runs.
    const QString empty = results + QStringLiteral("/empty");
    QDir().mkpath(empty);
    const auto medianPeak = [&](const std::vector<std::string>& roots) {
        std::vector<RunResult> runs;
        std::vector<std::string> argv{self, "--finder-only", (results + "/subset.txt").toStdString()};
        argv.insert(argv.end(), roots.begin(), roots.end());
        for (int i = 0; i < 3; ++i)
            runs.push_back(run(argv, results + "/subset.log"));
        return medianRun(runs).peakBytes;
    };
    const qint64 baselinePeak = medianPeak({empty.toStdString()});
    constexpr qint64 kSmallEntries = 10'000;
    std::optional<qint64> smallPeak;
    if (settings.files > kSmallEntries)
        smallPeak = medianPeak({(settings.dir + QStringLiteral("/tree/g000")).toStdString(),
                                (settings.dir + QStringLiteral("/tree/g001")).toStdString()});

    // Cold runs need the dentry and inode caches emptied as well as the
    // pages, which only root can do.
    const bool asRoot = ::geteuid() == 0;
    if (settings.cold && !asRoot)
        std::printf("Cold runs SKIPPED: emptying the page cache, dentries and inodes "
                    "(echo 3 > /proc/sys/vm/drop_caches) needs root.\n");
    const bool timeCold = settings.cold && asRoot;

    // Rounds with the tools' order rotated each round; medians per tool. Warm:
    // after one untimed pass of each tool. Cold: each run after sync and
    // after the machine's page cache, dentries and inodes are dropped.
    const auto measure = [&](bool cold) {
        std::vector<std::vector<RunResult>> runs(tools.size());
        if (!cold) {
            for (const Tool& tool : tools)
                runTool(tool);
        }
        for (int round = 0; round < settings.rounds; ++round) {
            for (size_t k = 0; k < tools.size(); ++k) {
                const size_t index = (k + size_t(round)) % tools.size();
                if (cold && !dropCaches()) {
                    std::fprintf(stderr, "bench_duplicates: cannot write /proc/sys/vm/drop_caches\n");
                    std::exit(2);
                }
                runs[index].push_back(runTool(tools[index]));
            }
        }
        std::vector<RunResult> medians;
        for (const std::vector<RunResult>& toolRuns : runs)
            medians.push_back(medianRun(toolRuns));
        return medians;
    };
    const auto print = [&](const char* title, const std::vector<RunResult>& medians) {
        const RunResult& jdupes = medians[1];
        std::printf("\n%s, medians of %d rounds (order rotated each round):\n", title, settings.rounds);
        std::printf("%-12s %8s %9s %8s %9s %12s %9s\n", "tool", "wall s", "/ jdupes", "CPU s", "/ jdupes",
                    "peak RSS MB", "/ jdupes");
        for (size_t i = 0; i < tools.size(); ++i) {
            const RunResult& r = medians[i];
            std::printf("%-12s %8.2f %8.2fx %8.2f %8.2fx %12.1f %8.2fx%s\n", tools[i].name, r.seconds,
                        r.seconds / jdupes.seconds, r.cpuSeconds, r.cpuSeconds / std::max(jdupes.cpuSeconds, 1e-3),
                        double(r.peakBytes) / 1e6, double(r.peakBytes) / double(jdupes.peakBytes), r.ok ? "" : "  (failed)");
        }
        const double perEntry = double(medians[0].peakBytes - baselinePeak) / double(settings.files);
        std::printf("goal: at most 350 bytes per entry at %lld entries: %.0f (peak %.1f MB above an empty run): %s\n",
                    qlonglong(settings.files), perEntry, double(medians[0].peakBytes - baselinePeak) / 1e6,
                    perEntry <= 350 ? "met" : "NOT met");
        const double ratio = medians[0].seconds / jdupes.seconds;
        std::printf("goal: wall at most 0.60x jdupes': %.2fx: %s\n", ratio, ratio <= 0.6 ? "met" : "NOT met");
        const double cpuRatio = medians[0].cpuSeconds / std::max(jdupes.cpuSeconds, 1e-3);
        std::printf("goal: CPU at most 1.20x jdupes': %.2fx: %s\n", cpuRatio, cpuRatio <= 1.2 ? "met" : "NOT met");
    };
    std::printf("Timing (warm)...\n");
    std::fflush(stdout);
    print("warm cache", measure(false));
    if (timeCold)
        print("cold cache (sync, then page cache, dentries and inodes dropped before each run)", measure(true));
    if (smallPeak) {
        const double perEntry = double(*smallPeak - baselinePeak) / double(kSmallEntries);
        std::printf("\ngoal: at most 350 bytes per entry at %lld entries (the tree's first): %.0f (peak %.1f MB "
                    "above an empty run, median of 3): %s\n",
                    qlonglong(kSmallEntries), perEntry, double(*smallPeak - baselinePeak) / 1e6,
                    perEntry <= 350 ? "met" : "NOT met");
    }
    QFile log(results + "/quenfold.log");
    if (log.open(QIODevice::ReadOnly))
        std::printf("quenfold: %s", log.readAll().constData());

    const Groups mine = normalizedGroups(ours);
    bool sameGroups = true;
    for (const auto& [peer, listing] : {std::pair{"jdupes", jdupesOut}, std::pair{"rmlint", rmlintOut}}) {
        const Groups theirs = normalizedGroups(listing);
        std::vector<std::vector<std::string>> onlyMine, onlyTheirs;
        std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(onlyMine));
        std::set_difference(theirs.begin(), theirs.end(), mine.begin(), mine.end(), std::back_inserter(onlyTheirs));
        const bool same = onlyMine.empty() && onlyTheirs.empty() && !theirs.empty();
        sameGroups = sameGroups && same;
        std::printf("Groups: quenfold %zu, %s %zu; only quenfold %zu, only %s %zu: %s\n", mine.size(), peer,
                    theirs.size(), onlyMine.size(), peer, onlyTheirs.size(), same ? "IDENTICAL" : "DIFFERENT");
        for (size_t i = 0; i < std::min<size_t>(3, onlyMine.size()); ++i)
            std::printf("  only quenfold: %s (+%zu)\n", onlyMine[i].front().c_str(), onlyMine[i].size() - 1);
        for (size_t i = 0; i < std::min<size_t>(3, onlyTheirs.size()); ++i)
            std::printf("  only %s: %s (+%zu)\n", peer, onlyTheirs[i].front().c_str(), onlyTheirs[i].size() - 1);
    }

    // The project's rule: a file with more than one name (a hard link) is
    // never offered.
    const LinkCheck links = checkLinks(ours);
    std::printf("Offered files: %ld, of them with more than one name (or gone): %ld: %s\n", links.offered,
                links.offeredWithLinks, links.offeredWithLinks == 0 ? "OK" : "WRONG");
    double load[3] = {};
    if (::getloadavg(load, 3) == 3)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    const bool ok = sameGroups && links.offeredWithLinks == 0;
    return ok ? 0 : 1;
}
