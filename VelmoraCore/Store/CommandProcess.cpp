#include "Store/CommandProcess.h"

#include "Platform/PlatformError.h"
#include "Platform/UniqueFd.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::CommandProcess {

namespace {

using Clock = std::chrono::steady_clock;

// Longest wait accepted; larger (or infinite) time-outs are cut to it so the
// deadline stays representable.
constexpr double kMaximumTimeout = 365.0 * 24 * 3600;
// While the child runs, its exit is looked for at least this often: a
// grandchild may keep the pipes open after the child itself has ended.
constexpr auto kExitPollSlice = std::chrono::milliseconds(20);
constexpr size_t kReadChunk = 64 * 1024;

Clock::duration seconds(double value)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(value));
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// Both ends close on exec, so programs started at the same time by other
// threads never inherit them; the child gets its end through dup2.
bool openPipe(Pipe& pipe)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    // Only our end is non-blocking; the program writes as it always would.
    const int flags = ::fcntl(fds[0], F_GETFL);
    return flags >= 0 && ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK) == 0;
}

class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Returns 0 or the errno of the failing step.
int prepare(SpawnSetup& setup, int outputFd, int errorFd)
{
    int rc = ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (rc == 0)
        rc = ::posix_spawn_file_actions_adddup2(&setup.actions, outputFd, STDOUT_FILENO);
    if (rc == 0) {
        rc = errorFd >= 0 ? ::posix_spawn_file_actions_adddup2(&setup.actions, errorFd, STDERR_FILENO)
                          : ::posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors of the application opened without close-on-exec stay ours.
    if (rc == 0)
        rc = ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
#endif
    if (rc != 0)
        return rc;

    // Own process group, so the time-out reaches everything the program
    // started; signal mask and dispositions reset to the defaults, since the
    // application may ignore or block some (SIGPIPE, for one).
    sigset_t empty;
    sigset_t defaults;
    sigemptyset(&empty);
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    rc = ::posix_spawnattr_setflags(&setup.attributes,
                                    POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc == 0)
        rc = ::posix_spawnattr_setpgroup(&setup.attributes, 0);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigmask(&setup.attributes, &empty);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    return rc;
}

Outcome notStarted(const QString& program, const QString& reason)
{
    Outcome outcome;
    outcome.result.status = -1;
    outcome.result.errorOutput = L("Could not start %@: %@", {program, reason});
    return outcome;
}

// Whether the child has ended, without reaping it: as long as it is not
// reaped its process id, which is also the group id, cannot be reused, so
// signalling the group never reaches a stranger.
bool hasExited(pid_t pid)
{
    siginfo_t info {};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR)
            return true; // nothing left to wait for
    }
    return info.si_pid == pid;
}

void signalGroup(pid_t pid, int signal)
{
    ::kill(-pid, signal);
    // The program may have moved to another group; it is still our child.
    ::kill(pid, signal);
}

qint32 reap(pid_t pid)
{
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return WTERMSIG(status);
    return -1;
}

struct Stream {
    UniqueFd* fd;
    QByteArray* sink;
};

// Reads what is there now; closes the descriptor at end of file or on error.
void drain(Stream& stream)
{
    std::array<char, kReadChunk> buffer;
    for (;;) {
        const ssize_t count = ::read(stream.fd->get(), buffer.data(), buffer.size());
        if (count > 0) {
            stream.sink->append(buffer.data(), qsizetype(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        stream.fd->reset();
        return;
    }
}

int pollTimeoutMs(Clock::duration wait)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(wait, Clock::duration::zero()));
    return int(std::min<long long>(ms.count(), 1000 * 60 * 60));
}

} // namespace

Outcome run(const QString& program, const QStringList& arguments, double timeoutSeconds, ErrorOutput errorOutput)
{
    if (!program.startsWith(u'/'))
        return notStarted(program, L("the program path is not absolute"));

    std::vector<QByteArray> encoded;
    encoded.reserve(size_t(arguments.size()) + 1);
    encoded.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    // A NUL would silently cut the argument short and change what runs.
    for (const QByteArray& item : encoded) {
        if (item.contains('\0'))
            return notStarted(program, L("an argument contains a NUL character"));
    }
    std::vector<char*> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray& item : encoded)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    Pipe output;
    Pipe error;
    const bool capture = errorOutput == ErrorOutput::capture;
    if (!openPipe(output) || (capture && !openPipe(error)))
        return notStarted(program, reasonOfErrnoText(errno, program + u':'));

    pid_t pid = -1;
    {
        SpawnSetup setup;
        int rc = prepare(setup, output.write.get(), capture ? error.write.get() : -1);
        if (rc == 0)
            rc = ::posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
        if (rc != 0)
            return notStarted(program, reasonOfErrnoText(rc, program + u':'));
    }
    // Only the child may hold the writing ends, or end of file never comes.
    output.write.reset();
    error.write.reset();

    QByteArray outputBytes;
    QByteArray errorBytes;
    std::array<Stream, 2> streams {Stream {&output.read, &outputBytes}, Stream {&error.read, &errorBytes}};

    const double timeout = std::isnan(timeoutSeconds) ? 0 : std::clamp(timeoutSeconds, 0.0, kMaximumTimeout);
    const Clock::time_point deadline = Clock::now() + seconds(timeout);
    Clock::time_point killAt;
    Clock::time_point giveUpAt;
    bool terminated = false;
    bool killed = false;
    bool exited = false;

    for (;;) {
        if (!exited)
            exited = hasExited(pid);
        const bool anyOpen = output.read.isOpen() || error.read.isOpen();
        if (!anyOpen && exited)
            break;

        const Clock::time_point now = Clock::now();
        if (!terminated && now >= deadline) {
            signalGroup(pid, SIGTERM);
            terminated = true;
            killAt = now + seconds(kTerminationGrace);
        }
        if (terminated && !killed && now >= killAt) {
            signalGroup(pid, SIGKILL);
            killed = true;
            giveUpAt = now + seconds(kKillGrace);
        }
        if (killed && now >= giveUpAt)
            break;

        Clock::duration wait = (!terminated ? deadline : !killed ? killAt : giveUpAt) - now;
        if (!exited)
            wait = std::min<Clock::duration>(wait, kExitPollSlice);

        std::array<pollfd, 2> fds {};
        std::array<Stream*, 2> polled {};
        nfds_t count = 0;
        for (Stream& stream : streams) {
            if (stream.fd->isOpen()) {
                fds[count] = pollfd {stream.fd->get(), POLLIN, 0};
                polled[count++] = &stream;
            }
        }
        const int ready = ::poll(fds.data(), count, pollTimeoutMs(wait));
        if (ready <= 0)
            continue; // time passed or a signal came in; the checks above decide
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents != 0)
                drain(*polled[i]);
        }
    }

    output.read.reset();
    error.read.reset();
    // Here the child has ended or has been sent SIGKILL, so this wait is short.

    Outcome outcome;
    outcome.started = true;
    outcome.result.status = reap(pid);
    outcome.result.output = QString::fromUtf8(outputBytes);
    outcome.result.errorOutput = QString::fromUtf8(errorBytes);
    return outcome;
}

} // namespace velmora::CommandProcess
