// What the file-tree benchmarks share: failing loudly, making and reading
// the generated tree's files, wall-clock figures, the option loop, the peak
// memory a piece of work adds, measured in a fresh child process, and timing
// whole processes (the project's work re-run in a child of the benchmark and
// the peers alike) in interleaved rounds.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

// Set by each benchmark's main() so that messages name the program.
inline const char* programName = "bench";

[[noreturn]] inline void fail(const std::string& what)
{
    if (errno != 0)
        std::fprintf(stderr, "%s: %s: %s\n", programName, what.c_str(), std::strerror(errno));
    else
        std::fprintf(stderr, "%s: %s\n", programName, what.c_str());
    std::exit(1);
}

inline void makeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        fail("mkdir " + path);
}

inline std::string readText(const std::string& path)
{
    std::string text;
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        char buffer[256];
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, in));
        std::fclose(in);
    }
    return text;
}

inline void writeText(const std::string& path, const std::string& text)
{
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0)
        fail("write " + path);
}

inline double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Generates the tree at `root` unless the stamp beside it says it was made
// with the same `shape` (the options that decide its contents).
inline void generateOnce(const std::string& root, const std::string& shape, const std::function<void()>& generate)
{
    const std::string stamp = root + ".options";
    if (readText(stamp) == shape)
        return;
    std::printf("generating %s ...\n", root.c_str());
    std::fflush(stdout);
    const auto start = Clock::now();
    ::unlink(stamp.c_str());
    generate();
    writeText(stamp, shape);
    std::printf("generated in %.1f s\n", seconds(Clock::now() - start));
}

// Walks "--name value" pairs. `take` answers whether it knows the option.
// Returns the exit code when main() should stop at once, or -1 to go on.
inline int parseOptions(int argc, char** argv, void (*usage)(),
                        const std::function<bool(const std::string&, const std::string&)>& take)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            usage();
            return 0;
        }
        if (i + 1 >= argc || !take(option, argv[i + 1])) {
            usage();
            return 2;
        }
        ++i;
    }
    return -1;
}

inline long statusKilobytes(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        fail("read /proc/self/status");
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            value = std::strtol(line + length + 1, nullptr, 10);
    }
    std::fclose(status);
    return value;
}

struct MemoryFigure {
    long grownBytes = 0;
    long count = 0; // what `work` returned
};

// Peak resident memory `work` adds, measured in a fresh child process: the
// peak is reset, the work runs, and the new peak minus the memory resident
// before it is the growth. Forking before the parent has done the work keeps
// memory the parent freed (but still holds) out of the figure.
inline MemoryFigure measurePeakGrowth(const std::function<long()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        fail("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        ::close(channel[0]);
        const int clear = ::open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0) {
            // "5" resets the peak resident size of the process.
            if (::write(clear, "5", 1) != 1)
                std::fprintf(stderr, "%s: cannot reset the peak; the figure includes the parent\n", programName);
            ::close(clear);
        }
        const long before = statusKilobytes("VmRSS");
        const long count = work();
        const long figures[2] = {(statusKilobytes("VmHWM") - before) * 1024, count};
        if (::write(channel[1], figures, sizeof figures) != sizeof figures)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(channel[1]);
    long figures[2] = {0, 0};
    if (::read(channel[0], figures, sizeof figures) != sizeof figures)
        fail("memory child gave no figures");
    ::close(channel[0]);
    ::waitpid(pid, nullptr, 0);
    return {figures[0], figures[1]};
}

inline double cpuSeconds(const struct rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// This benchmark's own executable, for re-running a piece of its work as a
// whole process.
inline std::string selfPath()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        fail("readlink /proc/self/exe");
    return std::string(path, size_t(length));
}

// This process's environment with `changes` ("NAME=value") put in, each
// in place of the variable of its name: the list to hand to a child.
inline std::vector<char*> environmentWith(const std::vector<std::string>& changes)
{
    std::vector<char*> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        const bool changed = std::any_of(changes.begin(), changes.end(), [&](const std::string& change) {
            const size_t name = change.find('=');
            return text.size() > name && text.compare(0, name + 1, change, 0, name + 1) == 0;
        });
        if (!changed)
            variables.push_back(*variable);
    }
    for (const std::string& change : changes)
        variables.push_back(const_cast<char*>(change.c_str()));
    variables.push_back(nullptr);
    return variables;
}

struct ProcessRun {
    double wall = 0;         // from the spawn until the process is reaped
    double cpu = 0;          // user and system time of the process
    long peakKilobytes = 0;  // its peak resident memory
    std::string output;      // everything it wrote to its standard output
};

// Runs `argv` (with `environment` added to this process's own) as a whole
// process and reads its standard output into memory, as a user of the
// listing would; fails unless it exits with 0 (or with a code in `alsoFine`).
inline ProcessRun runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                             const std::vector<int>& alsoFine = {})
{
    int channel[2] = {-1, -1};
    if (::pipe2(channel, O_CLOEXEC) != 0)
        fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> variables = environmentWith(environment);
    ProcessRun run;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), variables.data()) != 0)
        fail("spawn " + argv[0]);
    ::close(channel[1]);
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        run.output.append(buffer, size_t(std::max<ssize_t>(got, 0)));
    ::close(channel[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.wall = seconds(Clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0 && std::find(alsoFine.begin(), alsoFine.end(), code) == alsoFine.end()) {
        errno = 0;
        fail(argv[0] + " failed (exit " + std::to_string(code) + ")");
    }
    run.cpu = cpuSeconds(usage);
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

// `rounds` rounds over `count` contenders, the order rotated each round so
// that none always runs first or after the same one.
inline void interleavedRounds(int rounds, size_t count, const std::function<void(size_t contender, int round)>& run)
{
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < count; ++k)
            run((k + size_t(round)) % count, round);
    }
}

// The lines of a listing, sorted, for comparing two tools' outputs.
inline std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A command line as a shell would take it, for printing.
inline std::string shellText(const std::vector<std::string>& argv)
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

// The one-minute load average, for the closing note of a run.
inline std::string loadAverage()
{
    const std::string text = readText("/proc/loadavg");
    return text.empty() ? std::string("unknown") : text.substr(0, text.find(' '));
}

} // namespace bench
