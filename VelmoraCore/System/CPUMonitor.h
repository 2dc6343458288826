#pragma once

#include "System/CPUSample.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

namespace velmora {

// Per-core processor load from the tick counters of /proc/stat, measured
// between two calls. Keeps the previous counters under its own lock, so
// sample() may run on any thread; the statistics model owns one.
class CPUMonitor {
public:
    // One core's counters, low 32 bits: user+nice … in the order user,
    // system (with irq, softirq, steal), idle (with iowait), nice.
    using TickRow = std::array<std::uint32_t, 4>;

    explicit CPUMonitor(QString root = QStringLiteral("/"));
    CPUMonitor(const CPUMonitor&) = delete;
    CPUMonitor& operator=(const CPUMonitor&) = delete;

    // Absent only when /proc/stat gives no per-core rows. The first call (and
    // the first after the core count changed) gives zeros and primes.
    std::optional<CPUSample> sample();

    // Share of each core and of all cores between two tables of rows. A
    // counter difference of 2^31 or more (in wrapping 32-bit arithmetic) is a
    // counter that fell and counts 0.
    struct Usage {
        double total = 0;
        double user = 0;
        double system = 0;
        QList<double> perCore;
    };
    static Usage usage(const QList<TickRow>& previous, const QList<TickRow>& current);

    // The cpuN rows of a /proc/stat text, in their order.
    static QList<TickRow> parseStat(const QByteArray& text);
    // The three averages of a /proc/loadavg text; zeros when unreadable.
    static LoadAverage parseLoadAverage(const QByteArray& text);

private:
    const QString m_root;
    std::mutex m_lock; // guards m_previous
    QList<TickRow> m_previous;
};

} // namespace velmora
