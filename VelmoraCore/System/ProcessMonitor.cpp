#include "System/ProcessMonitor.h"

#include "Platform/KernelFile.h"
#include "System/SystemInfo.h"

#include <QFileInfo>

#include <unistd.h>

namespace velmora {

namespace {

constexpr qsizetype truncatedCommLength = 15; // TASK_COMM_LEN - 1
constexpr qint64 statLimit = 4096;
constexpr qint64 cmdlineLimit = 4096;
constexpr double percent = 100.0;
constexpr double smallestTimeStep = 0.001;

bool isPid(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

ProcessMonitor::ProcessMonitor(QString root)
    : m_root(std::move(root)), m_ticksPerSecond(std::max(1L, ::sysconf(_SC_CLK_TCK))),
      m_pageSize(std::max(1L, ::sysconf(_SC_PAGESIZE)))
{
}

std::optional<ProcessMonitor::Stat> ProcessMonitor::parseStat(const QByteArray& line)
{
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 1 || close < open)
        return std::nullopt;
    Stat stat;
    bool ok = false;
    stat.pid = line.left(open).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    stat.comm = QString::fromUtf8(line.mid(open + 1, close - open - 1));
    // Field 3 (state) is the first after ")"; utime 14, stime 15, starttime 22, rss 24.
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 22)
        return std::nullopt;
    bool okUser = false, okSystem = false, okStart = false, okRss = false;
    const std::uint64_t user = fields[11].toULongLong(&okUser);
    const std::uint64_t system = fields[12].toULongLong(&okSystem);
    stat.startTicks = fields[19].toULongLong(&okStart);
    stat.rssPages = fields[21].toLongLong(&okRss);
    if (!okUser || !okSystem || !okStart || !okRss)
        return std::nullopt;
    stat.ticks = user + system;
    return stat;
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
    const double uptime = SystemInfo::uptime(m_root);
    const QString proc = KernelFile::under(m_root, "/proc");
    QList<ProcessUsage> result;
    QHash<Key, std::uint64_t> current;
    const std::lock_guard lock(m_lock);
    const double elapsed =
        m_previousTime ? std::max(smallestTimeStep, std::chrono::duration<double>(now - *m_previousTime).count()) : 0;
    QList<QString> names = KernelFile::entries(proc);
    QList<qint32> pids;
    for (const QString& name : names)
        if (isPid(name))
            pids.append(name.toInt());
    std::sort(pids.begin(), pids.end());
    for (qint32 pid : pids) {
        const QString folder = proc + u'/' + QString::number(pid);
        const auto line = KernelFile::read(folder + QLatin1String("/stat"), statLimit);
        const std::optional<Stat> stat = line ? parseStat(*line) : std::nullopt;
        if (!stat) // gone since the listing
            continue;
        const Key key{stat->pid, stat->startTicks};
        current.insert(key, stat->ticks);
        ProcessUsage usage;
        usage.pid = stat->pid;
        usage.startTicks = stat->startTicks;
        usage.memoryBytes = std::uint64_t(std::max<std::int64_t>(0, stat->rssPages)) * std::uint64_t(m_pageSize);
        const double tick = double(m_ticksPerSecond);
        if (const auto it = m_previous.constFind(key); it != m_previous.cend() && elapsed > 0) {
            const std::uint64_t delta = stat->ticks >= *it ? stat->ticks - *it : 0;
            usage.cpu = double(delta) / tick / elapsed * percent;
        } else {
            const double age = uptime - double(stat->startTicks) / tick;
            usage.cpu = age > smallestTimeStep ? double(stat->ticks) / tick / age * percent : 0;
        }
        QString name = stat->comm;
        if (name.size() == truncatedCommLength)
            name = displayName(name, KernelFile::read(folder + QLatin1String("/cmdline"), cmdlineLimit).value_or(QByteArray()));
        usage.name = name;
        result.append(usage);
    }
    m_previous = current;
    m_previousTime = now;
    return result;
}

} // namespace velmora
