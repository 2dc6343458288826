// Times the exact-duplicate finder against jdupes, fdupes and rmlint on one
// generated tree, and checks that its groups equal jdupes' groups.
//
//   bench_duplicates [--files N] [--gigabytes G] [--seed S] [--dir PATH] [--regenerate] [--skip-others]
//
// The tree (copies, equal sizes with other contents, equal first 64 KiB with
// other tails, empty files, hard links, symbolic links) is made once under
// --dir and reused while its parameters stay the same. Every tool runs as its
// own process after one untimed warm-up pass, so the cache is warm for all.
#include "Files/ScannedFile.h"
#include "Files/FileScanner.h"
#include "Organizer/CleanupAnalyzer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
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

int runFinder(const QString& root, const QString& out)
{
    const auto start = std::chrono::steady_clock::now();
    // The analysis pipeline's own scan: regular files only, links never followed.
    const ScanResult scanned = FileScanner(QDir::homePath()).scan({root});
    const QList<ScannedFile>& files = scanned.files;
    const auto walked = std::chrono::steady_clock::now();
    const CleanupAnalyzer analyzer(QDir::homePath(), QDateTime::currentDateTimeUtc(), {});
    const QList<CleanupCandidate> candidates = analyzer.findDuplicates(files);
    const auto found = std::chrono::steady_clock::now();

    QMap<QString, QStringList> groups;
    for (const CleanupCandidate& candidate : candidates)
        groups[*candidate.duplicateOf].append(candidate.file.path);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    QTextStream stream(&file);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        stream << it.key() << '\n';
        for (const QString& path : it.value())
            stream << path << '\n';
        stream << '\n';
    }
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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--finder-only"))
        return runFinder(args[2], args[3]);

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
        {QStringLiteral("skip-others"), QStringLiteral("Time only this project's finder.")},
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
    };
    std::vector<Tool> tools{{"quenfold", {self, "--finder-only", tree, ours.toStdString()}, results + "/quenfold.log"}};
    if (!settings.skipOthers) {
        if (haveTool("jdupes"))
            tools.push_back({"jdupes -r", {"jdupes", "-r", "-q", tree}, jdupesOut});
        if (haveTool("fdupes"))
            tools.push_back({"fdupes -r", {"fdupes", "-r", "-q", tree}, results + "/fdupes.txt"});
        if (haveTool("rmlint"))
            tools.push_back({"rmlint", {"rmlint", "-T", "df", "-o", "fdupes:" + (results + "/rmlint.txt").toStdString(),
                                        tree},
                             results + "/rmlint.log"});
    }

    std::printf("Warm-up pass (untimed)...\n");
    std::fflush(stdout);
    run(tools.front().argv, tools.front().out);

    std::printf("\n%-12s %8s %10s %8s %12s %14s\n", "tool", "wall s", "vs jdupes", "CPU s", "peak RSS MB",
                "peak B/entry");
    std::vector<RunResult> timings;
    for (const Tool& tool : tools)
        timings.push_back(run(tool.argv, tool.out, results));
    const double jdupesSeconds = tools.size() > 1 && std::string(tools[1].name) == "jdupes -r" ? timings[1].seconds : 0;
    for (size_t i = 0; i < tools.size(); ++i) {
        const RunResult& r = timings[i];
        std::printf("%-12s %8.2f %10s %8.2f %12.1f %14.0f%s\n", tools[i].name, r.seconds,
                    jdupesSeconds > 0 ? qPrintable(QString::number(r.seconds / jdupesSeconds, 'f', 2) + u'x') : "-",
                    r.cpuSeconds, double(r.peakBytes) / 1e6, double(r.peakBytes) / double(settings.files), r.ok ? "" : "  (failed)");
    }
    // The finder's own memory: its peak less that of a run over an empty folder.
    const QString empty = results + QStringLiteral("/empty");
    QDir().mkpath(empty);
    const RunResult baseline = run({self, "--finder-only", empty.toStdString(), (results + "/empty.txt").toStdString()},
                                   results + "/empty.log");
    std::printf("quenfold peak above an empty run: %.1f MB, %.0f bytes per entry\n",
                double(timings[0].peakBytes - baseline.peakBytes) / 1e6,
                double(timings[0].peakBytes - baseline.peakBytes) / double(settings.files));
    QFile log(results + "/quenfold.log");
    if (log.open(QIODevice::ReadOnly))
        std::printf("quenfold: %s", log.readAll().constData());

    if (jdupesSeconds > 0) {
        const Groups mine = normalizedGroups(ours);
        const Groups theirs = normalizedGroups(jdupesOut);
        std::vector<std::vector<std::string>> onlyMine, onlyTheirs;
        std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(onlyMine));
        std::set_difference(theirs.begin(), theirs.end(), mine.begin(), mine.end(), std::back_inserter(onlyTheirs));
        std::printf("Groups: quenfold %zu, jdupes %zu; only quenfold %zu, only jdupes %zu: %s\n", mine.size(),
                    theirs.size(), onlyMine.size(), onlyTheirs.size(),
                    onlyMine.empty() && onlyTheirs.empty() ? "IDENTICAL" : "DIFFERENT");
        for (size_t i = 0; i < std::min<size_t>(3, onlyMine.size()); ++i)
            std::printf("  only quenfold: %s (+%zu)\n", onlyMine[i].front().c_str(), onlyMine[i].size() - 1);
        for (size_t i = 0; i < std::min<size_t>(3, onlyTheirs.size()); ++i)
            std::printf("  only jdupes:   %s (+%zu)\n", onlyTheirs[i].front().c_str(), onlyTheirs[i].size() - 1);
        return onlyMine.empty() && onlyTheirs.empty() ? 0 : 1;
    }
    return 0;
}
