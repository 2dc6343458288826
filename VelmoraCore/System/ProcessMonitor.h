#pragma once

#include "Platform/UniqueFd.h"
#include "System/ProcessUsage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velmora {

// The running processes from /proc/<pid>/stat under `root` (Debian's ps
// has no BSD-style "-Aceo"). Processor shares come from the change of each
// process's user and system time since the previous call; a process seen
// for the first time gets its lifetime average. Prior times are keyed by
// (pid, start time), so a reused pid starts afresh; so are the names shown,
// decoded once and kept while the kernel's name of the process stays the
// same. Keeps the stat files of the processes listed open between calls (at
// most a quarter of its descriptor limit, 1,024 at most). Keeps that table
// and those files under its own lock; sample() may run on any thread.
class ProcessMonitor {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProcessMonitor(QString root = QStringLiteral("/"));
    ProcessMonitor(const ProcessMonitor&) = delete;
    ProcessMonitor& operator=(const ProcessMonitor&) = delete;

    // Every process readable now, by pid; vanished ones are skipped.
    QList<ProcessUsage> sample();
    QList<ProcessUsage> sample(Clock::time_point now);

    // The fields of one stat line that matter; absent when malformed. The
    // name sits between the first "(" and the last ")", since it may hold
    // both.
    struct Stat {
        qint32 pid = 0;
        QString comm;
        std::uint64_t ticks = 0; // utime + stime
        std::uint64_t startTicks = 0;
        std::int64_t rssPages = 0;
        bool operator==(const Stat&) const = default;
    };
    static std::optional<Stat> parseStat(QByteArrayView line);

    // The name to show: comm, completed from the first argument of cmdline
    // when the kernel cut it at 15 characters.
    static QString displayName(const QString& comm, const QByteArray& cmdline);

private:
    struct Key {
        qint32 pid;
        std::uint64_t start;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.pid, key.start); }

    // What the previous call saw of one process.
    struct Known {
        std::uint64_t ticks = 0;
        QByteArray comm; // as the kernel gave it
        QString name;    // displayName() of comm
    };

    const QString m_root;
    const long m_ticksPerSecond;
    const long m_pageSize;
    std::mutex m_lock; // guards the previous call's table and time, and the pid buffer
    QHash<Key, Known> m_previous;
    std::vector<qint32> m_pids; // reused from call to call
    std::unordered_map<qint32, UniqueFd> m_statFiles; // by pid, kept open between calls
    const std::size_t m_heldFilesLimit;
    std::optional<Clock::time_point> m_previousTime;
};

} // namespace velmora
