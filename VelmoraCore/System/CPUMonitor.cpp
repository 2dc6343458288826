/*
 * Works out how busy the processor cores were between two calls, from the running tick counters in
 * /proc/stat. sample parses the counters, has usage compare them with those kept from the call
 * before, and then keeps the new ones. The kept rows are the state that calls share, guarded by a
 * lock, while the parsing and the arithmetic use only their arguments.
 */
#include "System/CPUMonitor.h"

#include "Platform/KernelFile.h"

namespace velmora {

namespace {

// A wrapping difference this large is a counter that went backwards (per-CPU
// iowait may, proc(5)), not four billion ticks of progress.
constexpr std::uint32_t fallenCounterDelta = 1u << 31;

// Unsigned subtraction stays right across a 32-bit wrap: from 4294967290 to 5 is 11 ticks. A fall
// from 100 to 90 comes out as 4294967286, which is over the limit and counts as 0.
std::uint64_t tickDelta(std::uint32_t previous, std::uint32_t current)
{
    const std::uint32_t delta = current - previous;
    return delta >= fallenCounterDelta ? 0 : delta;
}

} // namespace

CPUMonitor::CPUMonitor(QString root) : m_root(std::move(root)) {}

QList<CPUMonitor::TickRow> CPUMonitor::parseStat(const QByteArray& text)
{
    QList<TickRow> rows;
    for (const QByteArray& line : text.split('\n')) {
        // Requiring a digit after "cpu" skips the summary line for all cores, and the length check
        // comes first so that line[3] exists.
        if (!line.startsWith("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        // cpuN user nice system idle iowait irq softirq steal [guest guest_nice]
        if (fields.size() < 5)
            continue;
        // Counters that the line does not have stay 0.
        std::uint64_t value[8] = {};
        bool valid = true;
        for (int i = 0; i < 8 && i + 1 < fields.size(); ++i) {
            bool ok = false;
            value[i] = fields[i + 1].toULongLong(&ok);
            valid = valid && ok;
        }
        if (!valid)
            continue;
        // Guest time is already inside user time.
        const auto low = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
        // usage relies on this order: user, system, idle, nice. Interrupt and steal time count as
        // system and iowait as idle. Sums are cut to 32 bits to suit the wrapping subtraction in
        // tickDelta.
        rows.append(TickRow{low(value[0]), low(value[2] + value[5] + value[6] + value[7]), low(value[3] + value[4]),
                            low(value[1])});
    }
    return rows;
}

LoadAverage CPUMonitor::parseLoadAverage(const QByteArray& text)
{
    const QList<QByteArray> fields = text.simplified().split(' ');
    if (fields.size() < 3)
        return {};
    return {fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble()};
}

CPUMonitor::Usage CPUMonitor::usage(const QList<TickRow>& previous, const QList<TickRow>& current)
{
    Usage result;
    const qsizetype cores = std::min(previous.size(), current.size());
    std::uint64_t userSum = 0, systemSum = 0, allSum = 0;
    for (qsizetype core = 0; core < cores; ++core) {
        std::uint64_t delta[4];
        for (int i = 0; i < 4; ++i)
            delta[i] = tickDelta(previous[core][i], current[core][i]);
        const std::uint64_t userTicks = delta[0] + delta[3];
        const std::uint64_t systemTicks = delta[1];
        const std::uint64_t allTicks = delta[0] + delta[1] + delta[2] + delta[3];
        // Deltas of 20 user, 10 system, 65 idle and 5 nice give 35 / 100 = 0.35. A core without
        // ticks gets 0 instead of a division by zero.
        result.perCore.append(allTicks ? double(userTicks + systemTicks) / double(allTicks) : 0.0);
        userSum += userTicks;
        systemSum += systemTicks;
        allSum += allTicks;
    }
    // Dividing the sums weighs each core by its ticks, which is not the same as averaging perCore.
    if (allSum > 0) {
        result.total = double(userSum + systemSum) / double(allSum);
        result.user = double(userSum) / double(allSum);
        result.system = double(systemSum) / double(allSum);
    }
    return result;
}

std::optional<CPUSample> CPUMonitor::sample()
{
    const std::optional<QByteArray> stat = KernelFile::read(KernelFile::under(m_root, "/proc/stat"), 1 << 20);
    const QList<TickRow> current = stat ? parseStat(*stat) : QList<TickRow>{};
    if (current.isEmpty())
        return std::nullopt;
    CPUSample sample;
    if (const auto loadText = KernelFile::read(KernelFile::under(m_root, "/proc/loadavg"), 256))
        sample.load = parseLoadAverage(*loadText);

    // Taken after the files are read, so a slow read does not hold up other callers.
    const std::lock_guard lock(m_lock);
    // Rows are paired by position, so when the number of cores has changed there is nothing sound
    // to compare, and each core reports 0 this time.
    if (current.size() == m_previous.size()) {
        const Usage u = usage(m_previous, current);
        sample.total = u.total;
        sample.user = u.user;
        sample.system = u.system;
        sample.perCore = u.perCore;
    } else {
        sample.perCore = QList<double>(current.size(), 0.0);
    }
    // Stored in both cases, so the next call has a starting point even after a change in the
    // number of cores.
    m_previous = current;
    return sample;
}

} // namespace velmora
