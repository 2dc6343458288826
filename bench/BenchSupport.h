// What the file-tree benchmarks share: failing loudly, making and reading
// the generated tree's files, wall-clock figures, the option loop, and the
// peak memory a piece of work adds, measured in a fresh child process.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Set by each benchmark's main() so that messages name the program.
inline const char* programName = "bench";

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "%s: %s: %s\n", programName, what.c_str(), std::strerror(errno));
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

} // namespace bench
