#include "System/ProcessMonitor.h"

#include "Platform/KernelFile.h"
#include "System/SystemInfo.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr qsizetype truncatedCommLength = 15; // TASK_COMM_LEN - 1
constexpr qsizetype statLimit = 4096;
constexpr qsizetype cmdlineLimit = 4096;
constexpr double percent = 100.0;
constexpr double smallestTimeStep = 0.001;
// Stat files kept open: at most this share of the descriptors the process
// may open, and never more than the ceiling.
constexpr rlim_t heldFilesShare = 4;
constexpr rlim_t heldFilesCeiling = 1024;
// Fields after the name, counted from 0 at the state (field 3 of proc(5)).
constexpr int userField = 11, systemField = 12, startField = 19, rssField = 21;

using Folder = std::unique_ptr<DIR, int (*)(DIR*)>;

using KernelFile::nextField;
using KernelFile::number;
using KernelFile::trimmed;

// One stat line's fields, the name still pointing into the line.
struct StatFields {
    qint32 pid = 0;
    std::string_view comm;
    std::uint64_t ticks = 0;
    std::uint64_t startTicks = 0;
    std::int64_t rssPages = 0;
};

std::optional<StatFields> statFields(std::string_view line)
{
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string_view::npos || open < 1 || close == std::string_view::npos || close < open)
        return std::nullopt;
    StatFields stat;
    const auto pid = number<qint32>(trimmed(line.substr(0, open)));
    if (!pid)
        return std::nullopt;
    stat.pid = *pid;
    stat.comm = line.substr(open + 1, close - open - 1);
    std::string_view fields[rssField + 1];
    std::string_view rest = line.substr(close + 1);
    for (std::string_view& field : fields) {
        field = nextField(rest);
        if (field.empty())
            return std::nullopt; // fewer fields than a stat line has
    }
    const auto user = number<std::uint64_t>(fields[userField]);
    const auto system = number<std::uint64_t>(fields[systemField]);
    const auto start = number<std::uint64_t>(fields[startField]);
    const auto rss = number<std::int64_t>(fields[rssField]);
    if (!user || !system || !start || !rss)
        return std::nullopt;
    stat.ticks = *user + *system;
    stat.startTicks = *start;
    stat.rssPages = *rss;
    return stat;
}

QByteArrayView view(std::string_view text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

std::size_t heldFilesLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return heldFilesCeiling;
    return std::size_t(std::min(limit.rlim_cur / heldFilesShare, heldFilesCeiling));
}

// "<pid>/<file>" into `path`.
void procPath(char (&path)[32], qint32 pid, const char* file)
{
    std::snprintf(path, sizeof path, "%d/%s", int(pid), file);
}

} // namespace

ProcessMonitor::ProcessMonitor(QString root)
    : m_root(std::move(root)), m_ticksPerSecond(std::max(1L, ::sysconf(_SC_CLK_TCK))),
      m_pageSize(std::max(1L, ::sysconf(_SC_PAGESIZE))), m_heldFilesLimit(heldFilesLimit())
{
}

std::optional<ProcessMonitor::Stat> ProcessMonitor::parseStat(QByteArrayView line)
{
    const auto fields = statFields(std::string_view(line.data(), size_t(line.size())));
    if (!fields)
        return std::nullopt;
    return Stat{fields->pid, QString::fromUtf8(view(fields->comm)), fields->ticks, fields->startTicks, fields->rssPages};
}

QString ProcessMonitor::displayName(const QString& comm, const QByteArray& cmdline)
{
    if (comm.size() != truncatedCommLength)
        return comm;
    const QByteArray first = cmdline.left(cmdline.indexOf('\0') < 0 ? cmdline.size() : cmdline.indexOf('\0'));
    const QString base = QFileInfo(QString::fromUtf8(first)).fileName();
    return base.startsWith(comm) ? base : comm;
}

QList<ProcessUsage> ProcessMonitor::sample()
{
    return sample(Clock::now());
}

QList<ProcessUsage> ProcessMonitor::sample(Clock::time_point now)
{
    // This runs every second while a page with a process table is on show,
    // over a few hundred processes. Opening a stat file costs the kernel
    // twice what reading it does, so the files stay open from call to call
    // (up to a limit) and are read again from their start; a held file whose
    // process has gone fails to read, even when its pid is taken again, and
    // is opened anew. Each file is read into a stack buffer and parsed in
    // place, and a name is decoded only for a process not seen before under
    // that name.
    const double uptime = SystemInfo::uptime(m_root);
    const Folder proc(::opendir(QFile::encodeName(KernelFile::under(m_root, "/proc")).constData()), ::closedir);
    QList<ProcessUsage> result;
    const std::lock_guard lock(m_lock);
    const double elapsed =
        m_previousTime ? std::max(smallestTimeStep, std::chrono::duration<double>(now - *m_previousTime).count()) : 0;
    m_pids.clear();
    if (!proc) {
        m_statFiles.clear();
    } else {
        while (const dirent* entry = ::readdir(proc.get()))
            if (const auto pid = number<qint32>(entry->d_name))
                m_pids.push_back(*pid);
    }
    std::sort(m_pids.begin(), m_pids.end());
    result.reserve(qsizetype(m_pids.size()));
    QHash<Key, Known> current;
    current.reserve(qsizetype(m_pids.size()));
    std::unordered_map<qint32, UniqueFd> held;
    held.reserve(std::min(m_pids.size(), m_heldFilesLimit));
    const double tick = double(m_ticksPerSecond);
    char path[32];
    char line[statLimit];
    for (qint32 pid : m_pids) {
        std::optional<qsizetype> size;
        UniqueFd file;
        if (auto kept = m_statFiles.extract(pid)) {
            file = std::move(kept.mapped());
            size = KernelFile::readFrom(file.get(), line, statLimit);
        }
        if (!size) {
            procPath(path, pid, "stat");
            file.reset(::openat(::dirfd(proc.get()), path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
            if (file.isOpen())
                size = KernelFile::readFrom(file.get(), line, statLimit);
        }
        if (size && held.size() < m_heldFilesLimit)
            held.emplace(pid, std::move(file));
        const std::optional<StatFields> stat = size ? statFields(std::string_view(line, size_t(*size))) : std::nullopt;
        if (!stat) // gone since the listing
            continue;
        const Key key{stat->pid, stat->startTicks};
        const auto previous = m_previous.constFind(key);
        const bool seen = previous != m_previous.cend();
        Known known;
        known.ticks = stat->ticks;
        if (seen && std::string_view(previous->comm.constData(), size_t(previous->comm.size())) == stat->comm) {
            known.comm = previous->comm;
            known.name = previous->name;
        } else {
            // New, or renamed since (an exec keeps the pid and start time).
            known.comm = view(stat->comm).toByteArray();
            known.name = QString::fromUtf8(known.comm);
            if (known.name.size() == truncatedCommLength) {
                procPath(path, pid, "cmdline");
                char cmdline[cmdlineLimit];
                const auto length = KernelFile::readAt(::dirfd(proc.get()), path, cmdline, cmdlineLimit);
                known.name = displayName(known.name, QByteArray(cmdline, length.value_or(0)));
            }
        }
        ProcessUsage usage;
        usage.pid = stat->pid;
        usage.startTicks = stat->startTicks;
        usage.memoryBytes = std::uint64_t(std::max<std::int64_t>(0, stat->rssPages)) * std::uint64_t(m_pageSize);
        if (seen && elapsed > 0) {
            const std::uint64_t delta = stat->ticks >= previous->ticks ? stat->ticks - previous->ticks : 0;
            usage.cpu = double(delta) / tick / elapsed * percent;
        } else {
            const double age = uptime - double(stat->startTicks) / tick;
            usage.cpu = age > smallestTimeStep ? double(stat->ticks) / tick / age * percent : 0;
        }
        usage.name = known.name;
        result.append(std::move(usage));
        current.insert(key, std::move(known));
    }
    m_previous = std::move(current);
    m_statFiles = std::move(held); // closes those of processes no longer listed
    m_previousTime = now;
    return result;
}

} // namespace velmora
